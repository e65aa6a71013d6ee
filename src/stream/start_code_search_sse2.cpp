// The SSE2 forms of the start-code search, which every x86-64 processor runs: 64 positions a step.
#include "stream/start_code_search.h"

#if defined(ORVANE_START_CODE_X86)

#include <emmintrin.h>

#include <cstring>

#include "stream/start_code_search_short.h"

#define ATTR

namespace orvane::stream::detail {
namespace {

// Bit k set where IsStartCodeAt(p, k), for k in 0..63; reads p[-2] .. p[64]. Most steps end
// after looking for a 01 byte in the 64.
inline uint64_t FullSse2(const uint8_t* p) {
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1);
  const __m128i f8 = _mm_set1_epi8(static_cast<char>(0xF8)), five = _mm_set1_epi8(5);
  uint64_t m = 0;
  for (int k = 0; k < 4; ++k) {
    const uint8_t* q = p + 16 * k;
    const __m128i c = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 1)), f8);
    __m128i t = _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), one),
                              _mm_cmpeq_epi8(_mm_min_epu8(c, five), c));
    t = _mm_and_si128(t, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q - 1)), zero));
    t = _mm_and_si128(t, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q - 2)), zero));
    m |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(t))} << (16 * k);
  }
  return m;
}

inline bool AnyOneSse2(const __m128i* v) {
  const __m128i one = _mm_set1_epi8(1);
  const __m128i a = _mm_or_si128(_mm_cmpeq_epi8(v[0], one), _mm_cmpeq_epi8(v[1], one));
  const __m128i c = _mm_or_si128(_mm_cmpeq_epi8(v[2], one), _mm_cmpeq_epi8(v[3], one));
  return _mm_movemask_epi8(_mm_or_si128(a, c)) != 0;
}

inline uint64_t StepSse2(const uint8_t* p, bool& ones) {
  __m128i v[4];
  for (int k = 0; k < 4; ++k) v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
  ones = AnyOneSse2(v);
  return ones ? FullSse2(p) : 0;
}

inline uint64_t StepCopySse2(const uint8_t* p, uint8_t* to, bool& ones) {
  __m128i v[4];
  for (int k = 0; k < 4; ++k) v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
  ones = AnyOneSse2(v);
  if (ones)
    if (const uint64_t m = FullSse2(p)) return m;
  for (int k = 0; k < 4; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16 * k), v[k]);
  return 0;
}

// Bytes XORed with 01 are zero where they were 01: the smallest of sixteen vectors' has a zero
// byte where any of them had a 01.
inline bool NoOnesSse2(const __m128i* v) {
  const __m128i one = _mm_set1_epi8(1);
  __m128i m = _mm_xor_si128(v[0], one);
  for (int k = 1; k < 16; ++k) m = _mm_min_epu8(m, _mm_xor_si128(v[k], one));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(m, _mm_setzero_si128())) == 0;
}

inline bool NoOnes256Sse2(const uint8_t* p) {
  __m128i v[16];
  for (int k = 0; k < 16; ++k) v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
  return NoOnesSse2(v);
}

}  // namespace

#define ORVANE_START_CODE_NAME(x) x##Sse2
#define ORVANE_START_CODE_ATTR ATTR
#define ORVANE_START_CODE_STEP(p, ones) StepSse2(p, ones)
#define ORVANE_START_CODE_STEP_COPY(p, to, ones) StepCopySse2(p, to, ones)
#define ORVANE_START_CODE_NO_ONES(p) NoOnes256Sse2(p)
#include "stream/start_code_search_loops.h"

}  // namespace orvane::stream::detail

#endif
