// SSE2 forms of the two converters that run on every shown picture: 16 pixels of two lines per
// step, bit for bit the same as the table-driven forms.
//
// Why no tables are needed: y = Y x 1024 is a multiple of 1024, so (y + c) >> 10 equals
// Y + (c >> 10) for any chroma term c. Each chroma term is therefore reduced once per 2 x 2 square
// to a small signed 16-bit offset, and a channel is Y plus that offset in 16 bits. The clip to
// 1..255 is an unsigned saturating pack (to 0..255) followed by a byte maximum with 1.
#include "codec/colour_convert_kernel.h"

#if defined(ORVANE_COLOUR_SSE2)

#include <emmintrin.h>

namespace orvane::codec::detail {
namespace {

struct Rgb16 {  // R, G, B of 16 pixels of one line, one byte each, clipped to 1..255
  __m128i r, g, b;
};

struct ChromaOffsets {  // per-pixel offsets of 16 pixels (two registers of eight 16-bit values)
  __m128i rLo, rHi, gLo, gHi, bLo, bHi;
};

// Offsets of eight 2 x 2 squares, each widened to the two pixels of its columns.
inline ChromaOffsets Offsets(const uint8_t* cb, const uint8_t* cr) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i bias = _mm_set1_epi16(128);
  const __m128i u =
      _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb)), zero), bias);
  const __m128i v =
      _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr)), zero), bias);
  // (c x k) >> 10 is the high half of (c x 64) x k: c x 64 fits 16 bits, and the high half of a
  // signed product is its floor over 2^16, as the arithmetic shift of the table form.
  const __m128i r = _mm_mulhi_epi16(_mm_slli_epi16(v, 6), _mm_set1_epi16(1436));
  const __m128i b = _mm_mulhi_epi16(_mm_slli_epi16(u, 6), _mm_set1_epi16(1815));
  // Green subtracts a sum of two products, which must be floored as a whole: multiply-add the
  // interleaved (Cb, Cr) pairs by (-352, -731) into 32 bits, then shift.
  const __m128i k = _mm_setr_epi16(-352, -731, -352, -731, -352, -731, -352, -731);
  const __m128i gl = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(u, v), k), 10);
  const __m128i gh = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(u, v), k), 10);
  const __m128i g = _mm_packs_epi32(gl, gh);  // -135..134, no saturation
  return {_mm_unpacklo_epi16(r, r), _mm_unpackhi_epi16(r, r), _mm_unpacklo_epi16(g, g),
          _mm_unpackhi_epi16(g, g), _mm_unpacklo_epi16(b, b), _mm_unpackhi_epi16(b, b)};
}

inline __m128i Channel(__m128i yLo, __m128i yHi, __m128i lo, __m128i hi) {
  const __m128i packed = _mm_packus_epi16(_mm_add_epi16(yLo, lo), _mm_add_epi16(yHi, hi));
  return _mm_max_epu8(packed, _mm_set1_epi8(1));
}

inline Rgb16 Line(const uint8_t* yLine, const ChromaOffsets& c) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yLine));
  const __m128i yLo = _mm_unpacklo_epi8(y, zero), yHi = _mm_unpackhi_epi8(y, zero);
  return {Channel(yLo, yHi, c.rLo, c.rHi), Channel(yLo, yHi, c.gLo, c.gHi), Channel(yLo, yHi, c.bLo, c.bHi)};
}

// The 16 pixels as four registers of 0x00RRGGBB.
struct Xrgb16 {
  __m128i p[4];
};
inline Xrgb16 ToXrgb(const Rgb16& c) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i bgLo = _mm_unpacklo_epi8(c.b, c.g), bgHi = _mm_unpackhi_epi8(c.b, c.g);
  const __m128i r0Lo = _mm_unpacklo_epi8(c.r, zero), r0Hi = _mm_unpackhi_epi8(c.r, zero);
  return {{_mm_unpacklo_epi16(bgLo, r0Lo), _mm_unpackhi_epi16(bgLo, r0Lo), _mm_unpacklo_epi16(bgHi, r0Hi),
           _mm_unpackhi_epi16(bgHi, r0Hi)}};
}

inline void StoreXrgb(uint8_t* d, const Rgb16& c) {
  const Xrgb16 x = ToXrgb(c);
  for (int i = 0; i < 4; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16 * i), x.p[i]);
}

// 16 pixels to 48 bytes B G R B G R ... without a byte shuffle (SSE2 has none), in two steps of
// plain masks and shifts and one 3-way interleave. First the 16-bit words of the output, which
// repeat with every pixel pair 2k, 2k + 1: A = B G of pixel 2k, M = R of pixel 2k and B of pixel
// 2k + 1, C = G R of pixel 2k + 1. Then the 32-bit words, which repeat with every four pixels:
// X = A M of pair 2j, Y = C of pair 2j and A of pair 2j + 1, Z = M C of pair 2j + 1. The output
// is X0 Y0 Z0 X1 Y1 Z1 ..., which unpacks and float shuffles of 32-bit lanes put in place.
inline void StoreBgr(uint8_t* d, const Rgb16& c) {
  const __m128i low8 = _mm_set1_epi16(0x00FF), high8 = _mm_set1_epi16(static_cast<short>(0xFF00));
  const __m128i a = _mm_or_si128(_mm_and_si128(c.b, low8), _mm_slli_epi16(c.g, 8));
  const __m128i m = _mm_or_si128(_mm_and_si128(c.r, low8), _mm_and_si128(c.b, high8));
  const __m128i cc = _mm_or_si128(_mm_srli_epi16(c.g, 8), _mm_and_si128(c.r, high8));
  const __m128i low16 = _mm_set1_epi32(0x0000FFFF), high16 = _mm_set1_epi32(static_cast<int>(0xFFFF0000u));
  const __m128i x = _mm_or_si128(_mm_and_si128(a, low16), _mm_slli_epi32(m, 16));
  const __m128i y = _mm_or_si128(_mm_and_si128(cc, low16), _mm_and_si128(a, high16));
  const __m128i z = _mm_or_si128(_mm_srli_epi32(m, 16), _mm_and_si128(cc, high16));
  const __m128 xyLo = _mm_castsi128_ps(_mm_unpacklo_epi32(x, y));  // x0 y0 x1 y1
  const __m128 xyHi = _mm_castsi128_ps(_mm_unpackhi_epi32(x, y));  // x2 y2 x3 y3
  const __m128 zxLo = _mm_castsi128_ps(_mm_unpacklo_epi32(z, x));  // z0 x0 z1 x1
  const __m128 zxHi = _mm_castsi128_ps(_mm_unpackhi_epi32(z, x));  // z2 x2 z3 x3
  const __m128 yzLo = _mm_castsi128_ps(_mm_unpacklo_epi32(y, z));  // y0 z0 y1 z1
  const __m128 yzHi = _mm_castsi128_ps(_mm_unpackhi_epi32(y, z));  // y2 z2 y3 z3
  const __m128 out0 = _mm_shuffle_ps(xyLo, zxLo, _MM_SHUFFLE(3, 0, 1, 0));  // x0 y0 z0 x1
  const __m128 out1 = _mm_shuffle_ps(yzLo, xyHi, _MM_SHUFFLE(1, 0, 3, 2));  // y1 z1 x2 y2
  const __m128 out2 = _mm_shuffle_ps(zxHi, yzHi, _MM_SHUFFLE(3, 2, 3, 0));  // z2 x3 y3 z3
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_castps_si128(out0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), _mm_castps_si128(out1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), _mm_castps_si128(out2));
}

// Walks the line pairs; `rowOf(k)` is the destination row of picture line k. Runs of eight
// squares go through SSE2, the squares left over at the line's end through the table form.
template <size_t Bytes, class Store, class Put, class RowOf>
void Convert(uint8_t* destination, const uint8_t* picture, int width, int height, Store store, Put put,
             RowOf rowOf) {
  if (width <= 0 || height <= 0) return;
  const ChromaTables t = Tables();
  const PicturePlanes p = PlanesOf(picture, width, height);
  const size_t stride = Bytes * p.width;
  const size_t simdSquares = p.chromaWidth & ~size_t{7};
  for (size_t m = 0; m < p.linePairs; ++m) {
    uint8_t* row0 = destination + rowOf(2 * m) * stride;
    uint8_t* row1 = destination + rowOf(2 * m + 1) * stride;
    const uint8_t* y0 = p.y + 2 * m * p.width;
    const uint8_t* y1 = y0 + p.width;
    const uint8_t* cb = p.cb + m * p.chromaWidth;
    const uint8_t* cr = p.cr + m * p.chromaWidth;
    for (size_t n = 0; n < simdSquares; n += 8) {
      const ChromaOffsets c = Offsets(cb + n, cr + n);
      store(row0 + 2 * n * Bytes, Line(y0 + 2 * n, c));
      store(row1 + 2 * n * Bytes, Line(y1 + 2 * n, c));
    }
    ConvertLinePair<Bytes>(t, p, m, row0, row1, simdSquares, p.chromaWidth, put);
  }
}

}  // namespace

void YuvToXrgb32Sse2(uint8_t* destination, const uint8_t* picture, int width, int height) {
  Convert<4>(destination, picture, width, height, StoreXrgb, PutXrgb32, [](size_t k) { return k; });
}

void YuvToBgr24BottomUpSse2(uint8_t* destination, const uint8_t* picture, int width, int height) {
  const size_t last = height > 0 ? static_cast<size_t>(height) - 1 : 0;
  Convert<3>(destination, picture, width, height, StoreBgr, PutBgr24, [last](size_t k) { return last - k; });
}

}  // namespace orvane::codec::detail

#endif  // ORVANE_COLOUR_SSE2
