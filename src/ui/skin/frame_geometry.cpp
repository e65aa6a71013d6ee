#include "ui/skin/frame_geometry.h"

namespace orvane::skin {

std::array<FramePiece, 8> FramePieces(int w, int h, int cw, int ch) {
  const int hw = w / 2, hh = h / 2;
  const int stripW = w / 10, stripH = h / 10;
  // The far corners sit one pixel in from the client edge; the last column and row belong to
  // the window's rounded outline.
  const int right = cw - hw - 1, bottom = ch - hh - 1;
  return {{
      {{0, 0, hw, hh}, {0, 0, hw, hh}},
      {{hw, 0, hw, hh}, {right, 0, hw, hh}},
      {{0, hh, hw, hh}, {0, bottom, hw, hh}},
      {{hw, hh, hw, hh}, {right, bottom, hw, hh}},
      {{hw, 0, stripW, hh}, {hw, 0, cw - w, hh}},
      {{hw, hh, stripW, hh}, {hw, bottom, cw - w, hh}},
      {{0, hh, hw, stripH}, {0, hh, hw, ch - h}},
      {{hw, hh, hw, stripH}, {right, hh, hw, ch - h}},
  }};
}

}  // namespace orvane::skin
