// Inside the colour converters: the table-driven conversion of one pair of picture lines, shared by
// the portable converters and by the tails of the processor-specific ones, and the declarations of
// those variants. Not part of the codec's interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/colour_convert.h"

namespace orvane::codec::detail {

// The planes of a W x H picture and the geometry every converter walks.
struct PicturePlanes {
  const uint8_t* y;
  const uint8_t* cb;
  const uint8_t* cr;
  size_t width;        // luma samples per line
  size_t chromaWidth;  // W / 2: chroma samples per line, and 2 x 2 squares per line pair
  size_t linePairs;    // H / 2
};

inline PicturePlanes PlanesOf(const uint8_t* picture, int width, int height) {
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  return {picture, picture + w * h, picture + w * h * 5 / 4, w, w / 2, h / 2};
}

struct ChromaTables {
  const int32_t* crToR;
  const int32_t* cbToG;
  const int32_t* crToG;
  const int32_t* cbToB;
  const uint8_t* clip;  // at index 0
};
ChromaTables Tables();

// Converts the 2 x 2 squares [n0, n1) of line pair m into destination rows `row0` (line 2m) and
// `row1` (line 2m + 1), `Bytes` bytes per pixel, with `put(pixel, R, G, B)` packing each pixel.
template <size_t Bytes, class Put>
inline void ConvertLinePair(const ChromaTables& t, const PicturePlanes& p, size_t m, uint8_t* row0,
                            uint8_t* row1, size_t n0, size_t n1, Put put) {
  const uint8_t* y0 = p.y + 2 * m * p.width;
  const uint8_t* y1 = y0 + p.width;
  const uint8_t* cb = p.cb + m * p.chromaWidth;
  const uint8_t* cr = p.cr + m * p.chromaWidth;
  for (size_t n = n0; n < n1; ++n) {
    const int32_t r = t.crToR[cr[n]];
    const int32_t g = t.cbToG[cb[n]] + t.crToG[cr[n]];
    const int32_t b = t.cbToB[cb[n]];
    const auto one = [&](const uint8_t* yLine, uint8_t* row, size_t x) {
      const int32_t y = int32_t{yLine[x]} * 1024;
      put(row + x * Bytes, t.clip[(y + r) >> 10], t.clip[(y - g) >> 10], t.clip[(y + b) >> 10]);
    };
    one(y0, row0, 2 * n);
    one(y0, row0, 2 * n + 1);
    one(y1, row1, 2 * n);
    one(y1, row1, 2 * n + 1);
  }
}

inline void PutBgr24(uint8_t* d, uint8_t r, uint8_t g, uint8_t b) {
  d[0] = b;
  d[1] = g;
  d[2] = r;
}
inline void PutXrgb32(uint8_t* d, uint8_t r, uint8_t g, uint8_t b) {
  d[0] = b;
  d[1] = g;
  d[2] = r;
  d[3] = 0;
}

#if defined(__SSE2__)
#define ORVANE_COLOUR_SSE2 1
void YuvToXrgb32Sse2(uint8_t* destination, const uint8_t* picture, int width, int height);
void YuvToBgr24BottomUpSse2(uint8_t* destination, const uint8_t* picture, int width, int height);
#endif

// Built with a function-level target on any x86-64 compiler we support; run only where the
// processor flags carry AVX2.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ORVANE_COLOUR_AVX2 1
void YuvToXrgb32Avx2(uint8_t* destination, const uint8_t* picture, int width, int height);
void YuvToBgr24BottomUpAvx2(uint8_t* destination, const uint8_t* picture, int width, int height);
// The bottom-up 24-bit converter for AVX-512 (F, BW, DQ, VL).
#define ORVANE_COLOUR_AVX512 1
void YuvToBgr24BottomUpAvx512(uint8_t* destination, const uint8_t* picture, int width, int height);
#endif

}  // namespace orvane::codec::detail
