// Where the pieces of a window frame bitmap go: four corners at natural size and four edges
// stretched from thin strips of the bitmap, for a frame bitmap of W x H and a client area of
// CW x CH. The centre is left to whatever covers it (the video window in the main window).
// All halves and tenths are integer divisions.
#pragma once

#include <array>

namespace orvane::skin {

struct PixelRect {
  int x, y, width, height;
  bool operator==(const PixelRect&) const = default;
};

struct FramePiece {
  PixelRect source;  // in the frame bitmap
  PixelRect target;  // in the client area; the source is stretched to it
};

// Corners top-left, top-right, bottom-left, bottom-right, then edges top, bottom, left, right.
std::array<FramePiece, 8> FramePieces(int bitmapWidth, int bitmapHeight, int clientWidth, int clientHeight);

}  // namespace orvane::skin
