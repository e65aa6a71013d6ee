// Inside the SIMD inverse transforms: the constants and the passes of the AP-922 transform that
// its SSE2 and AVX2 forms share, so that the two give the same samples bit for bit. Not part of
// the codec's interface; included only by those forms. Everything here has internal linkage and
// no target of its own: the AVX2 form inlines it into functions built for AVX2, and no copy of
// it built that way can reach another file.
#pragma once

#include <emmintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace orvane::codec {
namespace {

// 2^14 * sqrt(2) * cos(k*pi/16) * sqrt(2) * cos(r*pi/16) for the rows r of a group (r = 4
// for rows 0 and 4), listed as the values for k = 4, 2, 6, 1, 3, 5, 7.
struct GroupConstants {
  int16_t c4, c2, c6, c1, c3, c5, c7;
};
constexpr GroupConstants kRows04{16384, 21407, 8867, 22725, 19266, 12873, 4520};
constexpr GroupConstants kRows17{22725, 29692, 12299, 31521, 26722, 17855, 6270};
constexpr GroupConstants kRows26{21407, 27969, 11585, 29692, 25172, 16819, 5906};
constexpr GroupConstants kRows35{19266, 25172, 10426, 26722, 22654, 15137, 5315};

// One group's 32 values in the order the row pass multiplies them: the pairs (x0,x2),
// (x4,x6) give the even half e0..e3, the pairs (x1,x3), (x5,x7) the odd half o0..o3.
struct alignas(16) RowTable {
  int16_t v[32];
};
constexpr int16_t Neg(int16_t v) { return static_cast<int16_t>(-v); }
constexpr RowTable MakeRowTable(GroupConstants g) {
  const int16_t c4 = g.c4, c2 = g.c2, c6 = g.c6, c1 = g.c1, c3 = g.c3, c5 = g.c5, c7 = g.c7;
  return RowTable{{
      c4, c2, c4,      c6,      c4,      Neg(c6), c4, Neg(c2),  // x0, x2 -> e0 e1 e2 e3
      c4, c6, Neg(c4), Neg(c2), Neg(c4), c2,      c4, Neg(c6),  // x4, x6 -> e0 e1 e2 e3
      c1, c3, c3,      Neg(c7), c5,      Neg(c1), c7, Neg(c5),  // x1, x3 -> o0 o1 o2 o3
      c5, c7, Neg(c1), Neg(c5), c7,      c3,      c3, Neg(c1),  // x5, x7 -> o0 o1 o2 o3
  }};
}

alignas(16) constexpr std::array<RowTable, 4> kRowTables{MakeRowTable(kRows04), MakeRowTable(kRows17),
                                                         MakeRowTable(kRows26), MakeRowTable(kRows35)};
constexpr int kGroupOfRow[8] = {0, 1, 2, 3, 0, 3, 2, 1};

// Added to each row's 32-bit sums before the shift by 11.
struct alignas(16) Rounder {
  int32_t v[4];
};
alignas(16) constexpr Rounder kRowRounders[8] = {
    {{65536, 65536, 65536, 65536}},
    {{3597, 3597, 3597, 3597}},
    {{2260, 2260, 2260, 2260}},
    {{1203, 1203, 1203, 1203}},
    {{0, 0, 0, 0}},
    {{120, 120, 120, 120}},
    {{512, 512, 512, 512}},
    {{512, 512, 512, 512}},
};

struct alignas(16) Lanes {
  int16_t v[8];
};
alignas(16) constexpr Lanes kTan1{{13036, 13036, 13036, 13036, 13036, 13036, 13036, 13036}};
alignas(16) constexpr Lanes kTan2{{27146, 27146, 27146, 27146, 27146, 27146, 27146, 27146}};
// tan(3*pi/16) - 1: tan(3*pi/16) itself does not fit a signed 16-bit fraction.
alignas(16) constexpr Lanes kTan3m1{{-21746, -21746, -21746, -21746, -21746, -21746, -21746, -21746}};
// cos(pi/4) * 2^15: the product comes out halved and is doubled afterwards.
alignas(16) constexpr Lanes kCos4{{23170, 23170, 23170, 23170, 23170, 23170, 23170, 23170}};

inline __m128i Load(const void* p) { return _mm_load_si128(static_cast<const __m128i*>(p)); }

[[maybe_unused]] inline __m128i RowPass(__m128i x, const RowTable& table, const Rounder& rounder) {
  // Word order x0 x2 x1 x3 x4 x6 x5 x7, so that each dword holds one pair.
  x = _mm_shufflelo_epi16(x, _MM_SHUFFLE(3, 1, 2, 0));
  x = _mm_shufflehi_epi16(x, _MM_SHUFFLE(3, 1, 2, 0));
  const __m128i x02 = _mm_shuffle_epi32(x, _MM_SHUFFLE(0, 0, 0, 0));
  const __m128i x13 = _mm_shuffle_epi32(x, _MM_SHUFFLE(1, 1, 1, 1));
  const __m128i x46 = _mm_shuffle_epi32(x, _MM_SHUFFLE(2, 2, 2, 2));
  const __m128i x57 = _mm_shuffle_epi32(x, _MM_SHUFFLE(3, 3, 3, 3));
  __m128i even = _mm_add_epi32(_mm_madd_epi16(x02, Load(table.v)), _mm_madd_epi16(x46, Load(table.v + 8)));
  even = _mm_add_epi32(even, Load(rounder.v));
  const __m128i odd =
      _mm_add_epi32(_mm_madd_epi16(x13, Load(table.v + 16)), _mm_madd_epi16(x57, Load(table.v + 24)));
  const __m128i low = _mm_srai_epi32(_mm_add_epi32(even, odd), 11);  // y0 y1 y2 y3
  __m128i high = _mm_srai_epi32(_mm_sub_epi32(even, odd), 11);       // y7 y6 y5 y4
  high = _mm_shuffle_epi32(high, _MM_SHUFFLE(0, 1, 2, 3));
  return _mm_packs_epi32(low, high);
}

// The column pass on the eight row results; out[r] is line r, signed 16-bit.
[[maybe_unused]] inline void ColumnPass(const __m128i x[8], __m128i out[8]) {
  const __m128i tan1 = Load(kTan1.v), tan2 = Load(kTan2.v), tan3m1 = Load(kTan3m1.v), cos4 = Load(kCos4.v);

  // Odd half.
  const __m128i tp17 = _mm_adds_epi16(_mm_mulhi_epi16(x[7], tan1), x[1]);    // x1 + x7 tan1
  const __m128i tm17 = _mm_subs_epi16(_mm_mulhi_epi16(x[1], tan1), x[7]);    // x1 tan1 - x7
  const __m128i x3t3 = _mm_adds_epi16(_mm_mulhi_epi16(x[3], tan3m1), x[3]);  // x3 tan3
  const __m128i x5t3 = _mm_adds_epi16(_mm_mulhi_epi16(x[5], tan3m1), x[5]);  // x5 tan3
  const __m128i tp35 = _mm_adds_epi16(x[3], x5t3);                           // x3 + x5 tan3
  const __m128i tm35 = _mm_subs_epi16(x3t3, x[5]);                           // x3 tan3 - x5
  const __m128i b0 = _mm_adds_epi16(tp17, tp35);
  const __m128i b3 = _mm_subs_epi16(tm17, tm35);
  const __m128i t1 = _mm_subs_epi16(tp17, tp35);
  const __m128i t2 = _mm_adds_epi16(tm17, tm35);
  __m128i b1 = _mm_mulhi_epi16(_mm_adds_epi16(t1, t2), cos4);
  __m128i b2 = _mm_mulhi_epi16(_mm_subs_epi16(t1, t2), cos4);
  b1 = _mm_adds_epi16(b1, b1);
  b2 = _mm_adds_epi16(b2, b2);

  // Even half.
  const __m128i tp26 = _mm_adds_epi16(x[2], _mm_mulhi_epi16(x[6], tan2));  // x2 + x6 tan2
  const __m128i tm26 = _mm_subs_epi16(_mm_mulhi_epi16(x[2], tan2), x[6]);  // x2 tan2 - x6
  const __m128i tp04 = _mm_adds_epi16(x[0], x[4]);
  const __m128i tm04 = _mm_subs_epi16(x[0], x[4]);
  const __m128i a0 = _mm_adds_epi16(tp04, tp26);
  const __m128i a3 = _mm_subs_epi16(tp04, tp26);
  const __m128i a1 = _mm_adds_epi16(tm04, tm26);
  const __m128i a2 = _mm_subs_epi16(tm04, tm26);

  out[0] = _mm_srai_epi16(_mm_adds_epi16(a0, b0), 6);
  out[1] = _mm_srai_epi16(_mm_adds_epi16(a1, b1), 6);
  out[2] = _mm_srai_epi16(_mm_adds_epi16(a2, b2), 6);
  out[3] = _mm_srai_epi16(_mm_adds_epi16(a3, b3), 6);
  out[4] = _mm_srai_epi16(_mm_subs_epi16(a3, b3), 6);
  out[5] = _mm_srai_epi16(_mm_subs_epi16(a2, b2), 6);
  out[6] = _mm_srai_epi16(_mm_subs_epi16(a1, b1), 6);
  out[7] = _mm_srai_epi16(_mm_subs_epi16(a0, b0), 6);
}

[[maybe_unused]] inline void Transform(const int16_t* block, __m128i out[8]) {
  const __m128i* rows = reinterpret_cast<const __m128i*>(block);
  __m128i x[8];
  for (int r = 0; r < 8; ++r)
    x[r] =
        RowPass(_mm_loadu_si128(rows + r), kRowTables[static_cast<size_t>(kGroupOfRow[r])], kRowRounders[r]);
  ColumnPass(x, out);
}

// Two lines of packed bytes, the upper one in the low half.
[[maybe_unused]] inline void StoreLines8(uint8_t* dst, ptrdiff_t stride, __m128i bytes) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), bytes);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + stride), _mm_unpackhi_epi64(bytes, bytes));
}

// Two lines at once: the unsigned saturating pack is the store's clamp to 0..255.
[[maybe_unused]] inline void StoreLines(uint8_t* dst, ptrdiff_t stride, __m128i upper, __m128i lower) {
  StoreLines8(dst, stride, _mm_packus_epi16(upper, lower));
}

}  // namespace
}  // namespace orvane::codec
