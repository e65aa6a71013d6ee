// The SSE2 inverse DCT, after Intel's application note AP-922.
//
// The row pass multiplies each row by a coefficient table with 16x16->32-bit multiply-adds.
// The tables of the four row groups (rows 0/4, 1/7, 2/6, 3/5) carry the cos(r*pi/16) scale
// of their rows, which lets the column pass work with tangents alone (x1 + tan(pi/16) * x7
// and so on), in 16-bit high-half multiplies and saturating adds on all eight columns at
// once. The per-row rounding constants are the ones that bring this transform within the
// IEEE 1180 limits; row 0's 65536 also carries the column pass's rounding (+32 before its
// shift by 6, which has no rounding term of its own).
//
// Results are signed 16-bit; the store saturates them to 0..255. The 16-bit column sums can
// saturate once a block's exact result goes beyond about -256..511, and on such blocks (which
// no real picture produces) this transform departs from the portable one, which wraps
// instead. Within that range the two agree within 1, and exactly on blocks that carry only a
// DC of 8 * d.
#include "codec/idct.h"

#ifdef ORVANE_HAVE_IDCT_SSE2

#include "codec/idct_ap922.h"

namespace orvane::codec {

void IdctSse2(int16_t* block) {
  // Callers align the block, but unaligned loads cost nothing extra on aligned data and keep
  // a stray caller from faulting.
  __m128i out[8];
  Transform(block, out);
  __m128i* rows = reinterpret_cast<__m128i*>(block);
  for (int r = 0; r < 8; ++r) _mm_storeu_si128(rows + r, out[r]);
}

void IdctSse2Put(int16_t* block, uint8_t* dst, ptrdiff_t stride) {
  __m128i out[8];
  Transform(block, out);
  __m128i* rows = reinterpret_cast<__m128i*>(block);
  const __m128i zero = _mm_setzero_si128();
  for (int r = 0; r < 8; ++r) _mm_storeu_si128(rows + r, zero);
  for (int r = 0; r < 8; r += 2, dst += 2 * stride) StoreLines(dst, stride, out[r], out[r + 1]);
}

// Rows 1-7 empty. Their row results are constants: rows 1 and 2 give 1 in every column (their
// rounding constants 3597 and 2260 reach 2^11), the others 0. Put through the column pass, that
// leaves three distinct lines built from row 0's result x: (x + 2) >> 6 for line 0,
// (x - 1) >> 6 for lines 3 and 4 and x >> 6 for the rest, with the same saturating steps as
// the full pass takes. The same values as the full transform for a fraction of its work.
void IdctSse2PutFirstRow(int16_t* block, uint8_t* dst, ptrdiff_t stride) {
  __m128i* rows = reinterpret_cast<__m128i*>(block);
  const __m128i x = RowPass(_mm_loadu_si128(rows), kRowTables[0], kRowRounders[0]);
  _mm_storeu_si128(rows, _mm_setzero_si128());
  const __m128i one = _mm_set1_epi16(1);
  const __m128i plus = _mm_adds_epi16(x, one);     // a0 = x + x2, x2 = 1
  const __m128i minus = _mm_subs_epi16(x, one);    // a3 = x - x2
  const __m128i line0 = _mm_srai_epi16(_mm_adds_epi16(plus, one), 6);  // a0 + b0, b0 = x1 = 1
  const __m128i line3 = _mm_srai_epi16(minus, 6);                      // a3 +- b3, b3 = 0
  const __m128i line7 = _mm_srai_epi16(_mm_subs_epi16(plus, one), 6);  // a0 - b0
  const __m128i middle = _mm_srai_epi16(x, 6);                         // a1, a2 +- 0
  const __m128i l01 = _mm_packus_epi16(line0, middle);
  const __m128i l23 = _mm_packus_epi16(middle, line3);
  const __m128i l45 = _mm_packus_epi16(line3, middle);
  const __m128i l67 = _mm_packus_epi16(middle, line7);
  StoreLines8(dst, stride, l01);
  StoreLines8(dst + 2 * stride, stride, l23);
  StoreLines8(dst + 4 * stride, stride, l45);
  StoreLines8(dst + 6 * stride, stride, l67);
}

}  // namespace orvane::codec

#endif  // ORVANE_HAVE_IDCT_SSE2
