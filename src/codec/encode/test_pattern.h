// Moving test pictures, one look per channel: a tinted background, colour bars, a box that
// travels across the picture, the channel number and a running clock, drawn with a small
// built-in bitmap font. Still areas stay still from picture to picture, so conditional
// replenishment has something to leave out.
#pragma once

#include <cstdint>
#include <string_view>

namespace orvane::codec::encode {

// Draws channel `channel` (0-15, shown as CH01-CH16) at `seconds` after the start into a
// planar 4:2:0 picture of width x height (both multiples of 16).
void DrawTestPattern(int channel, double seconds, int width, int height, uint8_t* out);

// Draws `text` (digits, 'C', 'H', ':', '.', ' ') into a luma plane of line stride `stride`
// with its top-left corner at (x, y), each font pixel `scale` x `scale` samples; characters
// outside the font are left blank. Returns the width drawn.
int DrawText(std::string_view text, int x, int y, int scale, uint8_t value, uint8_t* luma, int stride,
             int width, int height);

}  // namespace orvane::codec::encode
