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

ATTR inline uint64_t StepAvx512(const uint8_t* p, bool& ones) {
  const __mmask64 m = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p), _mm512_set1_epi8(1));
  ones = m != 0;
  return ones ? FullAvx512(p, m) : 0;
}

ATTR inline uint64_t StepCopyAvx512(const uint8_t* p, uint8_t* to, bool& ones) {
  const __m512i v = _mm512_loadu_si512(p);
  const __mmask64 m = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(1));
  ones = m != 0;
  if (ones)
    if (const uint64_t c = FullAvx512(p, m)) return c;
  _mm512_storeu_si512(to, v);
  return 0;
}

// Bytes XORed with 01 are zero where they were 01: the smallest of four vectors' has a zero byte
// where any of them had a 01.
ATTR inline bool NoOnesAvx512(const __m512i* v) {
  const __m512i one = _mm512_set1_epi8(1);
  const __m512i m = _mm512_min_epu8(_mm512_min_epu8(_mm512_xor_si512(v[0], one), _mm512_xor_si512(v[1], one)),
                                    _mm512_min_epu8(_mm512_xor_si512(v[2], one), _mm512_xor_si512(v[3], one)));
  return _mm512_testn_epi8_mask(m, m) == 0;
}

ATTR inline bool NoOnes256Avx512(const uint8_t* p) {
  __m512i v[4];
  for (int k = 0; k < 4; ++k) v[k] = _mm512_loadu_si512(p + 64 * k);
  return NoOnesAvx512(v);
}

}  // namespace

#define ORVANE_START_CODE_NAME(x) x##Avx512
#define ORVANE_START_CODE_ATTR ATTR
#define ORVANE_START_CODE_STEP(p, ones) StepAvx512(p, ones)
#define ORVANE_START_CODE_STEP_COPY(p, to, ones) StepCopyAvx512(p, to, ones)
#define ORVANE_START_CODE_NO_ONES(p) NoOnes256Avx512(p)
#include "stream/start_code_search_loops.h"

}  // namespace orvane::stream::detail

#endif
