// Where the main window's controls go: a fixed table of 40 rows measured against a reference
// window of 608 x 300 pixels, with anchors to the right and bottom edges, and which of the two
// modes shows each control. Plain arithmetic: the main window applies the result.
#pragma once

#include <array>
#include <vector>

namespace orvane::ui {

// How a row's position follows the window's size.
enum Anchor : int {
  kFixed = 0,        // at (x, y)
  kFromRight = 2,    // x measured from the right edge
  kFromBottom = 3,   // y measured from the bottom edge
  kStretched = 4,    // the status strip and the position slider: as wide as the window allows
  kBottomRight = 5,  // both; hidden in a window too narrow for it
};

// Which modes show a row: bit 0 Player, bit 1 Client (the engine's mode values).
enum ModeMask : int { kInPlayer = 1, kInClient = 2, kInBoth = 3 };

struct LayoutRow {
  int id;
  Anchor anchor;
  int x, y;
  ModeMask modes;
};

extern const std::array<LayoutRow, 40> kLayoutTable;

struct Size {
  int width = 0, height = 0;
};

struct Placement {
  int id = 0;
  bool visible = false;
  int x = 0, y = 0, width = 0, height = 0;
};

// Places every row for a window of `windowWidth` x `windowHeight` in `mode` (1 Player,
// 2 Client). `sizeOf(id)` gives a control's current size, which is kept except where a
// stretched control takes a new one.
template <typename SizeOf>
std::vector<Placement> PlaceControls(int mode, int windowWidth, int windowHeight, SizeOf sizeOf);

// The window for a video area of `videoWidth` x `videoHeight`, and back.
inline Size WindowForVideo(int videoWidth, int videoHeight) { return {videoWidth + 5, videoHeight + 100}; }
inline Size VideoForWindow(int windowWidth, int windowHeight) { return {windowWidth - 5, windowHeight - 100}; }
// Where the video window sits in the main window.
inline constexpr int kVideoLeft = 2;
inline constexpr int kVideoTop = 25;
// The smallest window the resize corner allows, and the corner's size.
inline constexpr Size kMinimumWindow{578, 486};
inline constexpr int kResizeCorner = 16;

Placement PlaceRow(const LayoutRow& row, int mode, int windowWidth, int windowHeight, Size size);

template <typename SizeOf>
std::vector<Placement> PlaceControls(int mode, int windowWidth, int windowHeight, SizeOf sizeOf) {
  std::vector<Placement> out;
  out.reserve(kLayoutTable.size());
  for (const LayoutRow& row : kLayoutTable) out.push_back(PlaceRow(row, mode, windowWidth, windowHeight, sizeOf(row.id)));
  return out;
}

}  // namespace orvane::ui
