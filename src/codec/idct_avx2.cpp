// The AVX2 inverse DCT: the SSE2 transform (AP-922) with its row pass done on two rows at once.
//
// The row pairs are the ones that share a coefficient table, (0, 4), (1, 7), (2, 6) and (3, 5),
// so each pair takes one table in both lanes and its two rows' own rounding constants. Every
// lane computes exactly what the SSE2 row pass computes for its row, and the column pass is the
// SSE2 one, so the samples are those of the SSE2 transform bit for bit, on every input. The
// block's first-row form gains nothing from wider registers; the SSE2 one serves this kind too.
//
// The functions carry their own target attribute instead of the file being built for AVX2, so
// the build runs on any x86-64 and nothing compiled for AVX2 can be shared with other files.
#include "codec/idct.h"

#ifdef ORVANE_HAVE_IDCT_AVX2

#include <immintrin.h>

#include "codec/idct_ap922.h"

#define ORVANE_AVX2 __attribute__((target("avx2"), always_inline)) inline

namespace orvane::codec {
namespace {

// The rounding constants of a row pair: the first row's in lane 0, the second's in lane 1.
struct alignas(32) PairRounder {
  int32_t v[8];
};
constexpr PairRounder MakePairRounder(const Rounder& a, const Rounder& b) {
  return {{a.v[0], a.v[1], a.v[2], a.v[3], b.v[0], b.v[1], b.v[2], b.v[3]}};
}
// The rows of each pair, and the table group they share.
constexpr int kPairRows[4][2] = {{0, 4}, {1, 7}, {2, 6}, {3, 5}};
alignas(32) constexpr PairRounder kPairRounders[4] = {
    MakePairRounder(kRowRounders[0], kRowRounders[4]), MakePairRounder(kRowRounders[1], kRowRounders[7]),
    MakePairRounder(kRowRounders[2], kRowRounders[6]), MakePairRounder(kRowRounders[3], kRowRounders[5])};

ORVANE_AVX2 __m256i Broadcast(const int16_t* p) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(p)));
}

// RowPass of idct_ap922.h on both lanes.
ORVANE_AVX2 __m256i RowPass2(__m256i x, const RowTable& table, const PairRounder& rounder) {
  x = _mm256_shufflelo_epi16(x, _MM_SHUFFLE(3, 1, 2, 0));
  x = _mm256_shufflehi_epi16(x, _MM_SHUFFLE(3, 1, 2, 0));
  const __m256i x02 = _mm256_shuffle_epi32(x, _MM_SHUFFLE(0, 0, 0, 0));
  const __m256i x13 = _mm256_shuffle_epi32(x, _MM_SHUFFLE(1, 1, 1, 1));
  const __m256i x46 = _mm256_shuffle_epi32(x, _MM_SHUFFLE(2, 2, 2, 2));
  const __m256i x57 = _mm256_shuffle_epi32(x, _MM_SHUFFLE(3, 3, 3, 3));
  __m256i even = _mm256_add_epi32(_mm256_madd_epi16(x02, Broadcast(table.v)),
                                  _mm256_madd_epi16(x46, Broadcast(table.v + 8)));
  even = _mm256_add_epi32(even, _mm256_load_si256(reinterpret_cast<const __m256i*>(rounder.v)));
  const __m256i odd = _mm256_add_epi32(_mm256_madd_epi16(x13, Broadcast(table.v + 16)),
                                       _mm256_madd_epi16(x57, Broadcast(table.v + 24)));
  const __m256i low = _mm256_srai_epi32(_mm256_add_epi32(even, odd), 11);
  __m256i high = _mm256_srai_epi32(_mm256_sub_epi32(even, odd), 11);
  high = _mm256_shuffle_epi32(high, _MM_SHUFFLE(0, 1, 2, 3));
  return _mm256_packs_epi32(low, high);
}

ORVANE_AVX2 void Transform2(const int16_t* block, __m128i out[8]) {
  const __m128i* rows = reinterpret_cast<const __m128i*>(block);
  __m128i x[8];
  for (int pair = 0; pair < 4; ++pair) {
    const int a = kPairRows[pair][0], b = kPairRows[pair][1];
    const __m256i in = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(rows + a)),
                                               _mm_loadu_si128(rows + b), 1);
    const __m256i y = RowPass2(in, kRowTables[static_cast<size_t>(kGroupOfRow[a])], kPairRounders[pair]);
    x[a] = _mm256_castsi256_si128(y);
    x[b] = _mm256_extracti128_si256(y, 1);
  }
  ColumnPass(x, out);
}

}  // namespace

__attribute__((target("avx2"))) void IdctAvx2(int16_t* block) {
  __m128i out[8];
  Transform2(block, out);
  __m128i* rows = reinterpret_cast<__m128i*>(block);
  for (int r = 0; r < 8; ++r) _mm_storeu_si128(rows + r, out[r]);
}

__attribute__((target("avx2"))) void IdctAvx2Put(int16_t* block, uint8_t* dst, ptrdiff_t stride) {
  __m128i out[8];
  Transform2(block, out);
  __m256i* rows = reinterpret_cast<__m256i*>(block);
  const __m256i zero = _mm256_setzero_si256();
  for (int r = 0; r < 4; ++r) _mm256_storeu_si256(rows + r, zero);
  for (int r = 0; r < 8; r += 2, dst += 2 * stride) StoreLines(dst, stride, out[r], out[r + 1]);
}

}  // namespace orvane::codec

#endif  // ORVANE_HAVE_IDCT_AVX2
