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

ATTR inline uint64_t StepAvx2(const uint8_t* p) {
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  return AnyOneAvx2(a, b) ? FullAvx2(p) : 0;
}

ATTR inline uint64_t StepCopyAvx2(const uint8_t* p, uint8_t* to) {
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  if (AnyOneAvx2(a, b))
    if (const uint64_t m = FullAvx2(p)) return m;
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), a);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), b);
  return 0;
}

}  // namespace

#define ORVANE_START_CODE_NAME(x) x##Avx2
#define ORVANE_START_CODE_ATTR ATTR
#define ORVANE_START_CODE_STEP(p) StepAvx2(p)
#define ORVANE_START_CODE_STEP_COPY(p, to) StepCopyAvx2(p, to)
#include "stream/start_code_search_loops.h"

}  // namespace orvane::stream::detail

#endif
