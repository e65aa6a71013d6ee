// Inside the start-code search: what every form shares, the byte-by-byte search of ranges shorter
// than one vector step and the step addresses. Not part of the stream's interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "stream/start_code_search.h"

namespace orvane::stream::detail {

inline size_t FindStartForwardShort(const uint8_t* b, size_t lo, size_t hi) {
  for (size_t j = lo; j < hi; ++j)
    if (IsStartCodeAt(b, j)) return j;
  return hi;
}

inline size_t FindStartBackwardShort(const uint8_t* b, size_t lo, size_t hi) {
  for (size_t j = hi; j > lo;)
    if (IsStartCodeAt(b, --j)) return j;
  return hi;
}

inline size_t CopyFindStartForwardShort(uint8_t* to, const uint8_t* b, size_t lo, size_t hi) {
  const size_t j = FindStartForwardShort(b, lo, hi);
  std::memcpy(to, b + lo - 2, (j < hi ? j + 2 : hi + 1) - (lo - 2));
  return j;
}

// Copies n <= 96 bytes with a few moves of fixed size, overlapping where n falls between sizes:
// for the bytes up to a code found inside a step, a call to memcpy of a variable length costs
// more than the copy.
inline void CopySmall(uint8_t* to, const uint8_t* from, size_t n) {
  if (n >= 32) {
    std::memcpy(to, from, 32);
    if (n > 64) std::memcpy(to + 32, from + 32, 32);
    std::memcpy(to + n - 32, from + n - 32, 32);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    if (n > 16) std::memcpy(to + 8, from + 8, 8);
    if (n > 24) std::memcpy(to + 16, from + 16, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else {
    for (size_t k = 0; k < n; ++k) to[k] = from[k];
  }
}

// The first i > lo where b + i is on a 64-byte boundary.
inline size_t NextAligned(const uint8_t* b, size_t lo) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(b + lo);
  return lo + (64 - (a & 63));
}

// The last i < s where b + i is on a 64-byte boundary, as a position that may lie below 0 and
// then wraps to a value above s.
inline size_t PreviousAligned(const uint8_t* b, size_t s) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(b + s);
  return s - ((a & 63) != 0 ? (a & 63) : 64);
}

}  // namespace orvane::stream::detail
