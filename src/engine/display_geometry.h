// The two plain values the engine and the video window share: a cell's rectangle and a
// label colour. Kept apart so that drawing code needs nothing else of the engine.
#pragma once

#include <cstdint>

namespace orvane::engine {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct Colour {
  uint8_t red = 0, green = 0, blue = 0;
};

}  // namespace orvane::engine
