// AVX2 forms of the two converters that run on every shown picture: 32 pixels of two lines per
// step, bit for bit the same as the table-driven forms. The arithmetic is that of the SSE2 forms
// (see there: each chroma term reduces to a 16-bit offset per 2 x 2 square, and the clip to
// 1..255 is a saturating pack and a byte maximum), on twice the width; the 24-bit store uses byte
// shuffles, which SSE2 lacks.
//
// Every function here carries its own target attribute instead of the file being built for AVX2:
// the build then runs on any x86-64, and no inline function of a shared header is ever compiled
// with AVX2 instructions that another file could pick up.
#include "codec/colour_convert_kernel.h"

#if defined(ORVANE_COLOUR_AVX2)

#include <immintrin.h>

#define ORVANE_AVX2 __attribute__((target("avx2"), always_inline)) inline

namespace orvane::codec::detail {
namespace {

struct Rgb32 {  // R, G, B of 32 pixels of one line, in order, clipped to 1..255
  __m256i r, g, b;
};

struct ChromaOffsets {  // per-pixel offsets of 32 pixels, in the lane order of unpacked luma
  __m256i rLo, rHi, gLo, gHi, bLo, bHi;
};

// Offsets of sixteen 2 x 2 squares. Widened in order (lane 0: squares 0-7, lane 1: 8-15), the
// in-lane unpacks give lane 0 the squares of pixels 0-7 (low) and 8-15 (high) and lane 1 those of
// pixels 16-23 and 24-31: the same order as the luma unpacked against zero.
ORVANE_AVX2 ChromaOffsets Offsets(const uint8_t* cb, const uint8_t* cr) {
  const __m256i bias = _mm256_set1_epi16(128);
  const __m256i u =
      _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cb))), bias);
  const __m256i v =
      _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cr))), bias);
  const __m256i r = _mm256_mulhi_epi16(_mm256_slli_epi16(v, 6), _mm256_set1_epi16(1436));
  const __m256i b = _mm256_mulhi_epi16(_mm256_slli_epi16(u, 6), _mm256_set1_epi16(1815));
  const __m256i k = _mm256_set1_epi32(static_cast<int>(
      (static_cast<uint32_t>(static_cast<uint16_t>(-731)) << 16) | static_cast<uint16_t>(-352)));
  const __m256i gl = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(u, v), k), 10);
  const __m256i gh = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(u, v), k), 10);
  const __m256i g = _mm256_packs_epi32(gl, gh);  // in-lane: back in square order
  return {_mm256_unpacklo_epi16(r, r), _mm256_unpackhi_epi16(r, r), _mm256_unpacklo_epi16(g, g),
          _mm256_unpackhi_epi16(g, g), _mm256_unpacklo_epi16(b, b), _mm256_unpackhi_epi16(b, b)};
}

ORVANE_AVX2 __m256i Channel(__m256i yLo, __m256i yHi, __m256i lo, __m256i hi) {
  const __m256i packed = _mm256_packus_epi16(_mm256_add_epi16(yLo, lo), _mm256_add_epi16(yHi, hi));
  return _mm256_max_epu8(packed, _mm256_set1_epi8(1));
}

ORVANE_AVX2 Rgb32 Line(const uint8_t* yLine, const ChromaOffsets& c) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(yLine));
  const __m256i yLo = _mm256_unpacklo_epi8(y, zero), yHi = _mm256_unpackhi_epi8(y, zero);
  return {Channel(yLo, yHi, c.rLo, c.rHi), Channel(yLo, yHi, c.gLo, c.gHi), Channel(yLo, yHi, c.bLo, c.bHi)};
}

ORVANE_AVX2 void StoreXrgb(uint8_t* d, const Rgb32& c) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i bgLo = _mm256_unpacklo_epi8(c.b, c.g), bgHi = _mm256_unpackhi_epi8(c.b, c.g);
  const __m256i r0Lo = _mm256_unpacklo_epi8(c.r, zero), r0Hi = _mm256_unpackhi_epi8(c.r, zero);
  // Pixels 0-3 | 16-19, 4-7 | 20-23, 8-11 | 24-27, 12-15 | 28-31.
  const __m256i p0 = _mm256_unpacklo_epi16(bgLo, r0Lo), p1 = _mm256_unpackhi_epi16(bgLo, r0Lo);
  const __m256i p2 = _mm256_unpacklo_epi16(bgHi, r0Hi), p3 = _mm256_unpackhi_epi16(bgHi, r0Hi);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_permute2x128_si256(p0, p1, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 32), _mm256_permute2x128_si256(p2, p3, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 64), _mm256_permute2x128_si256(p0, p1, 0x31));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 96), _mm256_permute2x128_si256(p2, p3, 0x31));
}

// Shuffle controls that place one channel of 16 pixels into the 16-byte part k of their 48 bytes
// B G R B G R ...: output byte j takes pixel j / 3 where j % 3 is the channel, nothing elsewhere.
struct alignas(32) Shuffles {
  int8_t v[3][3][32];  // [part][channel 0 = B, 1 = G, 2 = R], repeated for both lanes
};
constexpr Shuffles MakeShuffles() {
  Shuffles s{};
  for (int part = 0; part < 3; ++part)
    for (int ch = 0; ch < 3; ++ch)
      for (int i = 0; i < 32; ++i) {
        const int j = 16 * part + (i & 15);
        s.v[part][ch][i] = static_cast<int8_t>(j % 3 == ch ? j / 3 : -128);
      }
  return s;
}
alignas(32) constexpr Shuffles kShuffles = MakeShuffles();

ORVANE_AVX2 __m256i Part(const Rgb32& c, int part) {
  const auto* m = kShuffles.v[part];
  const __m256i b = _mm256_shuffle_epi8(c.b, _mm256_load_si256(reinterpret_cast<const __m256i*>(m[0])));
  const __m256i g = _mm256_shuffle_epi8(c.g, _mm256_load_si256(reinterpret_cast<const __m256i*>(m[1])));
  const __m256i r = _mm256_shuffle_epi8(c.r, _mm256_load_si256(reinterpret_cast<const __m256i*>(m[2])));
  return _mm256_or_si256(_mm256_or_si256(b, g), r);
}

// 32 pixels to 96 bytes: each lane interleaves its 16 pixels into three parts, and the lanes'
// parts are put back in order (lane 0's three, then lane 1's).
ORVANE_AVX2 void StoreBgr(uint8_t* d, const Rgb32& c) {
  const __m256i a = Part(c, 0), b = Part(c, 1), e = Part(c, 2);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_permute2x128_si256(a, b, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 32), _mm256_permute2x128_si256(e, a, 0x30));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 64), _mm256_permute2x128_si256(b, e, 0x31));
}

// Runs of sixteen squares go through AVX2, the squares left at the line's end through the table
// form. `bottomUp` puts picture line k in row H - 1 - k.
template <size_t Bytes, bool kXrgb>
__attribute__((target("avx2"))) void Convert(uint8_t* destination, const uint8_t* picture, int width,
                                             int height, bool bottomUp) {
  if (width <= 0 || height <= 0) return;
  const ChromaTables t = Tables();
  const PicturePlanes p = PlanesOf(picture, width, height);
  const size_t stride = Bytes * p.width, last = static_cast<size_t>(height) - 1;
  const size_t simdSquares = p.chromaWidth & ~size_t{15};
  for (size_t m = 0; m < p.linePairs; ++m) {
    uint8_t* row0 = destination + (bottomUp ? last - 2 * m : 2 * m) * stride;
    uint8_t* row1 = destination + (bottomUp ? last - 2 * m - 1 : 2 * m + 1) * stride;
    const uint8_t* y0 = p.y + 2 * m * p.width;
    const uint8_t* y1 = y0 + p.width;
    const uint8_t* cb = p.cb + m * p.chromaWidth;
    const uint8_t* cr = p.cr + m * p.chromaWidth;
    for (size_t n = 0; n < simdSquares; n += 16) {
      const ChromaOffsets c = Offsets(cb + n, cr + n);
      if constexpr (kXrgb) {
        StoreXrgb(row0 + 2 * n * Bytes, Line(y0 + 2 * n, c));
        StoreXrgb(row1 + 2 * n * Bytes, Line(y1 + 2 * n, c));
      } else {
        StoreBgr(row0 + 2 * n * Bytes, Line(y0 + 2 * n, c));
        StoreBgr(row1 + 2 * n * Bytes, Line(y1 + 2 * n, c));
      }
    }
    if constexpr (kXrgb)
      ConvertLinePair<Bytes>(t, p, m, row0, row1, simdSquares, p.chromaWidth, PutXrgb32);
    else
      ConvertLinePair<Bytes>(t, p, m, row0, row1, simdSquares, p.chromaWidth, PutBgr24);
  }
}

}  // namespace

void YuvToXrgb32Avx2(uint8_t* destination, const uint8_t* picture, int width, int height) {
  Convert<4, true>(destination, picture, width, height, false);
}

void YuvToBgr24BottomUpAvx2(uint8_t* destination, const uint8_t* picture, int width, int height) {
  Convert<3, false>(destination, picture, width, height, true);
}

}  // namespace orvane::codec::detail

#endif  // ORVANE_COLOUR_AVX2
