/*
 * Converts the 4:2:0 picture to 24-bit colour at its own size in scratch, copies each destination
 * pixel from the nearest scratch pixel into every other row of the bottom-up frame, then calls
 * FillAviFrameBetweenRows on the frame.
 */
#include "codec/picture_stretch.h"

#include <cstring>

#include "codec/colour_convert.h"

namespace orvane::codec {

void MakeStretchedAviFrame(uint8_t* destination, int width, int height, const uint8_t* picture, int pictureWidth,
                           int pictureHeight, uint8_t* scratch) {
  // A zero or negative size returns before scratch or destination is written.
  if (width <= 0 || height <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return;
  YuvToBgr24(scratch, picture, pictureWidth, pictureHeight);
  const size_t stride = 3 * static_cast<size_t>(width), sourceStride = 3 * static_cast<size_t>(pictureWidth);
  for (int line = 0; line < height; ++line) {
    // Picture line k goes to row 2H - 2 - 2k of the bottom-up frame.
    uint8_t* row = destination + static_cast<size_t>(2 * height - 2 - 2 * line) * stride;
    const uint8_t* source = scratch + static_cast<size_t>(NearestSourceIndex(line, height, pictureHeight)) * sourceStride;
    for (int x = 0; x < width; ++x)
      std::memcpy(row + 3 * static_cast<size_t>(x), source + 3 * static_cast<size_t>(NearestSourceIndex(x, width, pictureWidth)), 3);
  }
  FillAviFrameBetweenRows(destination, width, height);
}

}  // namespace orvane::codec
