// The AVX2 forms of the start-code search: 64 positions a step. Every function carries its own
// target attribute, so the file builds for any x86-64 and runs only where the processor flags
// carry AVX2.
#include "stream/start_code_search.h"

#if defined(ORVANE_START_CODE_X86)

#include <immintrin.h>

#include <cstring>

#include "stream/start_code_search_short.h"

#define ATTR __attribute__((target("avx2,bmi,bmi2")))

namespace orvane::stream::detail {
namespace {

// Bit k set where IsStartCodeAt(p, k), for k in 0..63; reads p[-2] .. p[64]. Most steps end
// after looking for a 01 byte in the 64.
ATTR inline uint64_t FullAvx2(const uint8_t* p) {
  const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi8(1);
  const __m256i f8 = _mm256_set1_epi8(static_cast<char>(0xF8)), five = _mm256_set1_epi8(5);
  uint64_t m = 0;
  for (int k = 0; k < 2; ++k) {
    const uint8_t* q = p + 32 * k;
    const __m256i c = _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 1)), f8);
    __m256i t = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q)), one),
                                 _mm256_cmpeq_epi8(_mm256_min_epu8(c, five), c));
    t = _mm256_and_si256(t, _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q - 1)), zero));
    t = _mm256_and_si256(t, _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q - 2)), zero));
    m |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(t))} << (32 * k);
  }
  return m;
}

ATTR inline bool AnyOneAvx2(__m256i a, __m256i b) {
  const __m256i one = _mm256_set1_epi8(1);
  const __m256i t = _mm256_or_si256(_mm256_cmpeq_epi8(a, one), _mm256_cmpeq_epi8(b, one));
  return !_mm256_testz_si256(t, t);
}

ATTR inline uint64_t StepAvx2(const uint8_t* p, bool& ones) {
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  ones = AnyOneAvx2(a, b);
  return ones ? FullAvx2(p) : 0;
}

ATTR inline uint64_t StepCopyAvx2(const uint8_t* p, uint8_t* to, bool& ones) {
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  ones = AnyOneAvx2(a, b);
  if (ones)
    if (const uint64_t m = FullAvx2(p)) return m;
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), a);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), b);
  return 0;
}

// Bytes XORed with 01 are zero where they were 01: the smallest of eight vectors' has a zero byte
// where any of them had a 01.
ATTR inline bool NoOnesAvx2(const __m256i* v) {
  const __m256i one = _mm256_set1_epi8(1);
  __m256i m = _mm256_xor_si256(v[0], one);
  for (int k = 1; k < 8; ++k) m = _mm256_min_epu8(m, _mm256_xor_si256(v[k], one));
  return _mm256_movemask_epi8(_mm256_cmpeq_epi8(m, _mm256_setzero_si256())) == 0;
}

ATTR inline bool NoOnes256Avx2(const uint8_t* p) {
  __m256i v[8];
  for (int k = 0; k < 8; ++k) v[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
  return NoOnesAvx2(v);
}

}  // namespace

#define ORVANE_START_CODE_NAME(x) x##Avx2
#define ORVANE_START_CODE_ATTR ATTR
#define ORVANE_START_CODE_STEP(p, ones) StepAvx2(p, ones)
#define ORVANE_START_CODE_STEP_COPY(p, to, ones) StepCopyAvx2(p, to, ones)
#define ORVANE_START_CODE_NO_ONES(p) NoOnes256Avx2(p)
#include "stream/start_code_search_loops.h"

}  // namespace orvane::stream::detail

#endif
