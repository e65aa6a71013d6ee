// The portable inverse DCT: the integer Chen-Wang transform with a clip to 0..255.
//
// The arithmetic wraps in 32 bits and the row pass keeps 16-bit values, as the recorder's
// own decoder does; legal streams reach those limits, so the wrap is part of the result. It
// is written in unsigned arithmetic so that wrapping is defined.
#include <array>
#include <cstring>

#include "codec/idct.h"

namespace orvane::codec {
namespace {

constexpr uint32_t W1 = 2841, W2 = 2676, W3 = 2408, W5 = 1609, W6 = 1108, W7 = 565;

// Arithmetic right shift of a wrapped 32-bit value.
inline uint32_t Sar(uint32_t v, int s) { return static_cast<uint32_t>(static_cast<int32_t>(v) >> s); }
inline uint32_t U(int16_t v) { return static_cast<uint32_t>(static_cast<int32_t>(v)); }
inline int16_t Store16(uint32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

// A compile-time table: nothing to build when the transform is chosen, and no first-use guard
// on every lookup in the column pass.
constexpr std::array<int16_t, 1024> kClip = [] {
  std::array<int16_t, 1024> t{};
  for (int i = -512; i < 512; ++i) t[static_cast<size_t>(i + 512)] = static_cast<int16_t>(i < 0 ? 0 : i > 255 ? 255 : i);
  return t;
}();

inline int16_t Clip(uint32_t v) {
  const int32_t s = static_cast<int32_t>(v);
  if (s < -512 || s > 511) return static_cast<int16_t>(s < 0 ? 0 : 255);
  return kClip[static_cast<size_t>(s + 512)];
}

void Row(int16_t* b) {
  if ((b[1] | b[2] | b[3] | b[4] | b[5] | b[6] | b[7]) == 0) {
    const int16_t v = Store16(U(b[0]) << 3);
    for (int i = 0; i < 8; ++i) b[i] = v;
    return;
  }
  uint32_t x0 = (U(b[0]) << 11) + 128, x1 = U(b[4]) << 11, x2 = U(b[6]), x3 = U(b[2]), x4 = U(b[1]),
           x5 = U(b[7]), x6 = U(b[5]), x7 = U(b[3]), x8;
  x8 = W7 * (x4 + x5);
  x4 = x8 + (W1 - W7) * x4;
  x5 = x8 - (W1 + W7) * x5;
  x8 = W3 * (x6 + x7);
  x6 = x8 - (W3 - W5) * x6;
  x7 = x8 - (W3 + W5) * x7;
  x8 = x0 + x1;
  x0 -= x1;
  x1 = W6 * (x3 + x2);
  x2 = x1 - (W2 + W6) * x2;
  x3 = x1 + (W2 - W6) * x3;
  x1 = x4 + x6;
  x4 -= x6;
  x6 = x5 + x7;
  x5 -= x7;
  x7 = x8 + x3;
  x8 -= x3;
  x3 = x0 + x2;
  x0 -= x2;
  x2 = Sar(181 * (x4 + x5) + 128, 8);
  x4 = Sar(181 * (x4 - x5) + 128, 8);
  b[0] = Store16(Sar(x7 + x1, 8));
  b[1] = Store16(Sar(x3 + x2, 8));
  b[2] = Store16(Sar(x0 + x4, 8));
  b[3] = Store16(Sar(x8 + x6, 8));
  b[4] = Store16(Sar(x8 - x6, 8));
  b[5] = Store16(Sar(x0 - x4, 8));
  b[6] = Store16(Sar(x3 - x2, 8));
  b[7] = Store16(Sar(x7 - x1, 8));
}

void Column(int16_t* c) {
  if ((c[8] | c[16] | c[24] | c[32] | c[40] | c[48] | c[56]) == 0) {
    const int16_t v = Clip(Sar(U(c[0]) + 32, 6));
    for (int i = 0; i < 8; ++i) c[8 * i] = v;
    return;
  }
  uint32_t x0 = (U(c[0]) << 8) + 8192, x1 = U(c[32]) << 8, x2 = U(c[48]), x3 = U(c[16]), x4 = U(c[8]),
           x5 = U(c[56]), x6 = U(c[40]), x7 = U(c[24]), x8;
  x8 = W7 * (x4 + x5) + 4;
  x4 = Sar(x8 + (W1 - W7) * x4, 3);
  x5 = Sar(x8 - (W1 + W7) * x5, 3);
  x8 = W3 * (x6 + x7) + 4;
  x6 = Sar(x8 - (W3 - W5) * x6, 3);
  x7 = Sar(x8 - (W3 + W5) * x7, 3);
  x8 = x0 + x1;
  x0 -= x1;
  x1 = W6 * (x3 + x2) + 4;
  x2 = Sar(x1 - (W2 + W6) * x2, 3);
  x3 = Sar(x1 + (W2 - W6) * x3, 3);
  x1 = x4 + x6;
  x4 -= x6;
  x6 = x5 + x7;
  x5 -= x7;
  x7 = x8 + x3;
  x8 -= x3;
  x3 = x0 + x2;
  x0 -= x2;
  x2 = Sar(181 * (x4 + x5) + 128, 8);
  x4 = Sar(181 * (x4 - x5) + 128, 8);
  c[0] = Clip(Sar(x7 + x1, 14));
  c[8] = Clip(Sar(x3 + x2, 14));
  c[16] = Clip(Sar(x0 + x4, 14));
  c[24] = Clip(Sar(x8 + x6, 14));
  c[32] = Clip(Sar(x8 - x6, 14));
  c[40] = Clip(Sar(x0 - x4, 14));
  c[48] = Clip(Sar(x3 - x2, 14));
  c[56] = Clip(Sar(x7 - x1, 14));
}

}  // namespace

void IdctPortable(int16_t* block) {
  for (int r = 0; r < 8; ++r) Row(block + 8 * r);
  for (int c = 0; c < 8; ++c) Column(block + c);
}

void IdctPortablePut(int16_t* block, uint8_t* dst, ptrdiff_t stride) {
  IdctPortable(block);
  for (int y = 0; y < 8; ++y, dst += stride)
    for (int x = 0; x < 8; ++x) dst[x] = static_cast<uint8_t>(block[8 * y + x]);  // already 0..255
  std::memset(block, 0, 64 * sizeof(int16_t));
}

// With rows 1-7 empty the row pass leaves them zero (their shortcut gives 0 x 8), so every
// column takes its own shortcut: all eight lines are clip((row value + 32) >> 6), line 0's
// values repeated.
void IdctPortablePutFirstRow(int16_t* block, uint8_t* dst, ptrdiff_t stride) {
  Row(block);
  uint8_t line[8];
  for (int x = 0; x < 8; ++x) line[x] = static_cast<uint8_t>(Clip(Sar(U(block[x]) + 32, 6)));
  for (int y = 0; y < 8; ++y, dst += stride) std::memcpy(dst, line, 8);
  std::memset(block, 0, 8 * sizeof(int16_t));
}

const int16_t* IdctClipTable() { return kClip.data() + 512; }

}  // namespace orvane::codec
