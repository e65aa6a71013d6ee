#include "codec/encode/alaw.h"

#include <algorithm>
#include <cmath>

namespace orvane::codec::encode {

uint8_t LinearToAlaw(int16_t sample) {
  // G.711 works on 13-bit values; the magnitude of a negative value is taken one less, so
  // that -1 (just below zero) and 0 (just above) fall into the two smallest intervals.
  int v = sample >> 3;
  uint8_t sign = 0x80;
  if (v < 0) {
    sign = 0;
    v = -v - 1;
  }
  // Eight segments: 0..31 and 32..63 in steps of 2, then each segment doubles its range
  // and its step; 16 steps per segment.
  int segment = 0;
  int mantissa = v >> 1;
  if (v >= 32) {
    segment = 1;
    while (segment < 7 && v >= (32 << segment)) ++segment;
    mantissa = std::min(v >> segment, 31) & 0x0F;
  }
  // Even bits are inverted on the line.
  return static_cast<uint8_t>((sign | segment << 4 | mantissa) ^ 0x55);
}

int16_t AlawToLinear(uint8_t code) {
  const int a = code ^ 0x55;
  const int segment = (a >> 4) & 7;
  int v = (a & 0x0F) << 4;
  if (segment == 0) {
    v += 8;
  } else {
    v = (v + 0x108) << (segment - 1);
  }
  return static_cast<int16_t>((a & 0x80) ? v : -v);
}

void MakeAlawTone(double frequency, double amplitude, int rate, uint64_t first, size_t count, uint8_t* out) {
  const double w = 2 * std::acos(-1.0) * frequency / rate;
  for (size_t i = 0; i < count; ++i) {
    const double s = amplitude * std::sin(w * static_cast<double>(first + i));
    out[i] = LinearToAlaw(static_cast<int16_t>(std::lround(std::clamp(s, -32768.0, 32767.0))));
  }
}

size_t AppendAudioFrame(int kind, const uint8_t* samples, size_t count, std::vector<uint8_t>* out) {
  out->insert(out->end(), {0x00, 0x00, 0x01, static_cast<uint8_t>(0xFA + (kind & 3))});
  // The two bytes readers skip: the sample count, big-endian (a 16-bit field; recorders put
  // various things here and nothing reads it).
  const size_t body = out->size();
  out->push_back(static_cast<uint8_t>(count >> 8 & 0xFF));
  out->push_back(static_cast<uint8_t>(count & 0xFF));
  size_t changed = 0;
  for (size_t i = 0; i < count; ++i) {
    uint8_t s = samples[i];
    const size_t n = out->size();
    if (s == 0x01 && n - body >= 2 && (*out)[n - 1] == 0 && (*out)[n - 2] == 0) {
      s = 0x06;
      ++changed;
    }
    out->push_back(s);
  }
  return changed;
}

}  // namespace orvane::codec::encode
