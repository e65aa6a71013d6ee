// The AVX-512 form of the bottom-up 24-bit converter: 64 pixels of two lines per step, bit for bit
// the same as the table-driven form. The arithmetic is that of the SSE2 and AVX2 forms on four
// 128-bit lanes; only the store differs, putting the lanes' pieces back in order with two-source
// permutes of 64-bit words. The 32-bit converter has no such form: one like this measured no
// faster than its AVX2 form, both being bound by their stores.
//
// Every function here carries its own target attribute instead of the file being built for
// AVX-512: the build then runs on any x86-64, and nothing compiled for AVX-512 can be shared with
// other files.
#include "codec/colour_convert_kernel.h"

#if defined(ORVANE_COLOUR_AVX512)

#include <immintrin.h>

#define ORVANE_AVX512_TARGET "avx512f,avx512bw,avx512dq,avx512vl"
#define ORVANE_AVX512 __attribute__((target(ORVANE_AVX512_TARGET), always_inline)) inline

namespace orvane::codec::detail {
namespace {

struct Rgb64 {  // R, G, B of 64 pixels of one line, in order, clipped to 1..255
  __m512i r, g, b;
};

struct ChromaOffsets {  // per-pixel offsets of 64 pixels, in the lane order of unpacked luma
  __m512i rLo, rHi, gLo, gHi, bLo, bHi;
};

// Offsets of 32 squares: lane k holds squares 8k..8k+7 once widened in order, and the in-lane
// unpacks pair them with the luma of pixels 16k..16k+7 (low) and 16k+8..16k+15 (high).
ORVANE_AVX512 ChromaOffsets Offsets(const uint8_t* cb, const uint8_t* cr) {
  const __m512i bias = _mm512_set1_epi16(128);
  const __m512i u =
      _mm512_sub_epi16(_mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(cb))), bias);
  const __m512i v =
      _mm512_sub_epi16(_mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(cr))), bias);
  const __m512i r = _mm512_mulhi_epi16(_mm512_slli_epi16(v, 6), _mm512_set1_epi16(1436));
  const __m512i b = _mm512_mulhi_epi16(_mm512_slli_epi16(u, 6), _mm512_set1_epi16(1815));
  const __m512i k = _mm512_set1_epi32(static_cast<int>(
      (static_cast<uint32_t>(static_cast<uint16_t>(-731)) << 16) | static_cast<uint16_t>(-352)));
  // The zero-masked shift with every lane kept: the plain one's header form reads an undefined
  // vector that GCC 12 reports as maybe uninitialised.
  const __m512i gl = _mm512_maskz_srai_epi32(0xFFFF, _mm512_madd_epi16(_mm512_unpacklo_epi16(u, v), k), 10);
  const __m512i gh = _mm512_maskz_srai_epi32(0xFFFF, _mm512_madd_epi16(_mm512_unpackhi_epi16(u, v), k), 10);
  const __m512i g = _mm512_packs_epi32(gl, gh);
  return {_mm512_unpacklo_epi16(r, r), _mm512_unpackhi_epi16(r, r), _mm512_unpacklo_epi16(g, g),
          _mm512_unpackhi_epi16(g, g), _mm512_unpacklo_epi16(b, b), _mm512_unpackhi_epi16(b, b)};
}

ORVANE_AVX512 __m512i Channel(__m512i yLo, __m512i yHi, __m512i lo, __m512i hi) {
  const __m512i packed = _mm512_packus_epi16(_mm512_add_epi16(yLo, lo), _mm512_add_epi16(yHi, hi));
  return _mm512_max_epu8(packed, _mm512_set1_epi8(1));
}

ORVANE_AVX512 Rgb64 Line(const uint8_t* yLine, const ChromaOffsets& c) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i y = _mm512_loadu_si512(yLine);
  const __m512i yLo = _mm512_unpacklo_epi8(y, zero), yHi = _mm512_unpackhi_epi8(y, zero);
  return {Channel(yLo, yHi, c.rLo, c.rHi), Channel(yLo, yHi, c.gLo, c.gHi), Channel(yLo, yHi, c.bLo, c.bHi)};
}

// Shuffle controls that place one channel of 16 pixels into the 16-byte part k of their 48 bytes
// B G R B G R ...: output byte j takes pixel j / 3 where j % 3 is the channel, nothing elsewhere.
struct alignas(64) Shuffles {
  int8_t v[3][3][64];  // [part][channel 0 = B, 1 = G, 2 = R], repeated for every lane
};
constexpr Shuffles MakeShuffles() {
  Shuffles s{};
  for (int part = 0; part < 3; ++part)
    for (int ch = 0; ch < 3; ++ch)
      for (int i = 0; i < 64; ++i) {
        const int j = 16 * part + (i & 15);
        s.v[part][ch][i] = static_cast<int8_t>(j % 3 == ch ? j / 3 : -128);
      }
  return s;
}
alignas(64) constexpr Shuffles kShuffles = MakeShuffles();

ORVANE_AVX512 __m512i Part(const Rgb64& c, int part) {
  const auto* m = kShuffles.v[part];
  const __m512i b = _mm512_shuffle_epi8(c.b, _mm512_load_si512(m[0]));
  const __m512i g = _mm512_shuffle_epi8(c.g, _mm512_load_si512(m[1]));
  const __m512i r = _mm512_shuffle_epi8(c.r, _mm512_load_si512(m[2]));
  return _mm512_or_si512(_mm512_or_si512(b, g), r);
}

// 64 pixels to 192 bytes: lane k of part p is piece 3k + p of the output.
ORVANE_AVX512 void StoreBgr(uint8_t* d, const Rgb64& c) {
  const __m512i a = Part(c, 0), b = Part(c, 1), e = Part(c, 2);
  // Pieces 0-3: a.l0 b.l0 e.l0 a.l1; 4-7: b.l1 e.l1 a.l2 b.l2; 8-11: e.l2 a.l3 b.l3 e.l3.
  const __m512i ab0 =
      _mm512_permutex2var_epi64(a, _mm512_setr_epi64(0, 1, 8, 9, 0, 0, 2, 3), b);  // a0 b0 -- a1
  const __m512i out0 = _mm512_mask_permutexvar_epi64(ab0, 0x30, _mm512_setr_epi64(0, 0, 0, 0, 0, 1, 0, 0), e);
  const __m512i be1 =
      _mm512_permutex2var_epi64(b, _mm512_setr_epi64(2, 3, 10, 11, 0, 0, 4, 5), e);  // b1 e1 -- b2
  const __m512i out1 = _mm512_mask_permutexvar_epi64(be1, 0x30, _mm512_setr_epi64(0, 0, 0, 0, 4, 5, 0, 0), a);
  const __m512i ea2 =
      _mm512_permutex2var_epi64(e, _mm512_setr_epi64(4, 5, 14, 15, 0, 0, 6, 7), a);  // e2 a3 -- e3
  const __m512i out2 = _mm512_mask_permutexvar_epi64(ea2, 0x30, _mm512_setr_epi64(0, 0, 0, 0, 6, 7, 0, 0), b);
  _mm512_storeu_si512(d, out0);
  _mm512_storeu_si512(d + 64, out1);
  _mm512_storeu_si512(d + 128, out2);
}

// Runs of 32 squares go through AVX-512, the squares left at the line's end through the table
// form. Picture line k goes to row H - 1 - k.
__attribute__((target(ORVANE_AVX512_TARGET))) void ConvertBgrBottomUp(uint8_t* destination,
                                                                      const uint8_t* picture, int width,
                                                                      int height) {
  constexpr size_t Bytes = 3;
  if (width <= 0 || height <= 0) return;
  const ChromaTables t = Tables();
  const PicturePlanes p = PlanesOf(picture, width, height);
  const size_t stride = Bytes * p.width, last = static_cast<size_t>(height) - 1;
  const size_t simdSquares = p.chromaWidth & ~size_t{31};
  for (size_t m = 0; m < p.linePairs; ++m) {
    uint8_t* row0 = destination + (last - 2 * m) * stride;
    uint8_t* row1 = destination + (last - 2 * m - 1) * stride;
    const uint8_t* y0 = p.y + 2 * m * p.width;
    const uint8_t* y1 = y0 + p.width;
    const uint8_t* cb = p.cb + m * p.chromaWidth;
    const uint8_t* cr = p.cr + m * p.chromaWidth;
    for (size_t n = 0; n < simdSquares; n += 32) {
      const ChromaOffsets c = Offsets(cb + n, cr + n);
      StoreBgr(row0 + 2 * n * Bytes, Line(y0 + 2 * n, c));
      StoreBgr(row1 + 2 * n * Bytes, Line(y1 + 2 * n, c));
    }
    ConvertLinePair<Bytes>(t, p, m, row0, row1, simdSquares, p.chromaWidth, PutBgr24);
  }
}

}  // namespace

void YuvToBgr24BottomUpAvx512(uint8_t* destination, const uint8_t* picture, int width, int height) {
  ConvertBgrBottomUp(destination, picture, width, height);
}

}  // namespace orvane::codec::detail

#endif  // ORVANE_COLOUR_AVX512
