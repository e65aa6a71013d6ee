// The AVX-512 forms of the start-code search: 64 positions a step. Every function carries its own
// target attribute, so the file builds for any x86-64 and runs only where the processor flags
// carry AVX-512.
#include "stream/start_code_search.h"

#if defined(ORVANE_START_CODE_X86)

#include <immintrin.h>

#include <cstring>

#include "stream/start_code_search_short.h"

#define ATTR __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,bmi,bmi2")))

namespace orvane::stream::detail {
namespace {

// Bit k set where IsStartCodeAt(p, k), for k in 0..63, given the 01 bytes among p[0..63]; reads
// p[-2] .. p[64]. A 01 byte followed by a frame code is rare even in compressed pictures, so the
// zero bytes before it are looked at only where there is one.
ATTR inline uint64_t FullAvx512(const uint8_t* p, __mmask64 ones) {
  const __m512i c = _mm512_sub_epi8(_mm512_loadu_si512(p + 1), _mm512_set1_epi8(static_cast<char>(0xF8)));
  __mmask64 m = _mm512_mask_cmple_epu8_mask(ones, c, _mm512_set1_epi8(5));
  if (m == 0) return 0;
  m = _mm512_mask_cmpeq_epi8_mask(m, _mm512_loadu_si512(p - 1), _mm512_setzero_si512());
  return _mm512_mask_cmpeq_epi8_mask(m, _mm512_loadu_si512(p - 2), _mm512_setzero_si512());
}

ATTR inline uint64_t StepAvx512(const uint8_t* p) {
  const __mmask64 ones = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p), _mm512_set1_epi8(1));
  return ones != 0 ? FullAvx512(p, ones) : 0;
}

ATTR inline uint64_t StepCopyAvx512(const uint8_t* p, uint8_t* to) {
  const __m512i v = _mm512_loadu_si512(p);
  const __mmask64 ones = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(1));
  if (ones != 0)
    if (const uint64_t m = FullAvx512(p, ones)) return m;
  _mm512_storeu_si512(to, v);
  return 0;
}

}  // namespace

#define ORVANE_START_CODE_NAME(x) x##Avx512
#define ORVANE_START_CODE_ATTR ATTR
#define ORVANE_START_CODE_STEP(p) StepAvx512(p)
#define ORVANE_START_CODE_STEP_COPY(p, to) StepCopyAvx512(p, to)
#include "stream/start_code_search_loops.h"

}  // namespace orvane::stream::detail

#endif
