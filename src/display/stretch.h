// Nearest-neighbour stretching of a converted picture into a cell, as the raster path draws:
// each destination pixel takes the source pixel under its centre, with no smoothing.
#pragma once

#include <cstdint>

#include "engine/display_geometry.h"

namespace orvane::display {

// The source picture: 24-bit blue, green, red rows of 3 x width bytes, bottom-up (the picture's
// top line is the last row), as the raster path's RGB buffer holds it.
struct BottomUpBgr24 {
  const uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
};

// A top-down destination image.
struct DestinationImage {
  uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes per row
};

// Stretches the whole source onto `cell` of a 32-bit 0xffRRGGBB image / a 24-bit blue, green,
// red image. The part of the cell outside the image is skipped.
void StretchToXrgb32(const BottomUpBgr24& source, const DestinationImage& destination,
                     const engine::Rect& cell);
void StretchToBgr24(const BottomUpBgr24& source, const DestinationImage& destination,
                    const engine::Rect& cell);

// The source index sampled by destination index d of n when n destination pixels cover
// `sourceLength` source pixels: the source pixel under the centre of d.
inline int NearestSource(int d, int n, int sourceLength) {
  return static_cast<int>((static_cast<int64_t>(2 * d + 1) * sourceLength) / (2 * static_cast<int64_t>(n)));
}

}  // namespace orvane::display
