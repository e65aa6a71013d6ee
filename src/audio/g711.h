// G.711 expansion: A-law and µ-law code bytes to 16-bit linear samples.
#pragma once

#include <array>
#include <cstdint>

namespace orvane::audio {

namespace g711_detail {

constexpr int16_t ExpandAlaw(uint8_t code) {
  // Even bits are inverted on the line; segment 0 is linear, each higher one doubles the step.
  const int a = code ^ 0x55;
  int magnitude = (a & 0x0F) << 4;
  const int segment = (a >> 4) & 0x07;
  if (segment == 0) {
    magnitude += 8;
  } else {
    magnitude = (magnitude + 0x108) << (segment - 1);
  }
  return static_cast<int16_t>((a & 0x80) ? magnitude : -magnitude);
}

constexpr int16_t ExpandMulaw(uint8_t code) {
  // All bits are inverted on the line; the bias of 0x84 is removed after the shift.
  const int u = static_cast<uint8_t>(~code);
  const int biased = (((u & 0x0F) << 3) + 0x84) << ((u >> 4) & 0x07);
  return static_cast<int16_t>((u & 0x80) ? 0x84 - biased : biased - 0x84);
}

template <int16_t (*Expand)(uint8_t)>
constexpr std::array<int16_t, 256> MakeTable() {
  std::array<int16_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = Expand(static_cast<uint8_t>(i));
  return t;
}

}  // namespace g711_detail

// Indexed by the code byte.
inline constexpr std::array<int16_t, 256> kAlawTable = g711_detail::MakeTable<g711_detail::ExpandAlaw>();
inline constexpr std::array<int16_t, 256> kMulawTable = g711_detail::MakeTable<g711_detail::ExpandMulaw>();

static_assert(kAlawTable[0x00] == -5504 && kAlawTable[0x80] == 5504);
static_assert(kMulawTable[0x00] == -32124 && kMulawTable[0xFF] == 0);

}  // namespace orvane::audio
