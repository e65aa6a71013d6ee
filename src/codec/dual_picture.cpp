/*
 * Copies the left and right halves of a planar 4:2:0 picture into two buffers, one memcpy per row:
 * the luma rows first, then the chroma rows placed straight after each half's luma.
 */
#include "codec/dual_picture.h"

#include <cstring>

namespace orvane::codec {

void SplitDualPicture(const uint8_t* picture, int width, int height, uint8_t* halfA, uint8_t* halfB) {
  if (width <= 0 || height <= 0) return;
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  const size_t half = w / 2;
  for (size_t y = 0; y < h; ++y) {
    std::memcpy(halfA + y * half, picture + y * w, half);
    std::memcpy(halfB + y * half, picture + y * w + half, half);
  }
  // The two chroma planes: W/2 x H/2 each, split into W/4 x H/2.
  const size_t cw = w / 2, ch = h / 2, quarter = w / 4;
  const uint8_t* chroma = picture + w * h;
  uint8_t* a = halfA + half * h;
  uint8_t* b = halfB + half * h;
  // Cb and Cr lie back to back with the same width, so one loop over 2 x H/2 rows copies both. For
  // W = 640 and H = 272 that is 272 rows of 320, each split into two runs of 160.
  for (size_t row = 0; row < 2 * ch; ++row) {
    std::memcpy(a + row * quarter, chroma + row * cw, quarter);
    std::memcpy(b + row * quarter, chroma + row * cw + quarter, quarter);
  }
}

}  // namespace orvane::codec
