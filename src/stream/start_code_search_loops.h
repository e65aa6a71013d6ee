// The loops of the start-code search, the same at every vector width: included once by each
// form's file after it defines
//   ORVANE_START_CODE_NAME(x)             the name of its form of function x,
//   ORVANE_START_CODE_ATTR                its target attribute (or nothing),
//   ORVANE_START_CODE_STEP(p, ones)       the bits of positions p .. p + 63 that hold a code,
//                                         setting `ones` to whether p[0..63] hold a 01 byte,
//   ORVANE_START_CODE_STEP_COPY(p, to, ones)  the same, storing p[0..63] at `to` when there is
//                                         no code,
//   ORVANE_START_CODE_NO_ONES(p)          true when p[0..255] hold no 01 byte (and so no code).
// Not part of the stream's interface; deliberately without an include guard.
//
// Each loop takes a first step at `lo`, then steps on aligned addresses (whose first load is then
// whole), and a last step that ends at `hi`, overlapping the one before. A position two steps
// share was found empty by the first of them, so nothing is masked. The searches try four steps'
// bytes at once where the steps before held no 01 byte: through bytes with few of them that runs
// at the speed of the loads, and compressed pictures seldom try it. The copying search does not:
// its stores bound it either way.

ORVANE_START_CODE_ATTR size_t ORVANE_START_CODE_NAME(FindStartForward)(const uint8_t* b, size_t lo, size_t hi) {
  if (hi - lo < 64) return FindStartForwardShort(b, lo, hi);
  bool ones = true;
  if (const uint64_t m = ORVANE_START_CODE_STEP(b + lo, ones)) return lo + static_cast<size_t>(__builtin_ctzll(m));
  size_t i = NextAligned(b, lo);
  while (i + 64 <= hi) {
    if (!ones && i + 256 <= hi && ORVANE_START_CODE_NO_ONES(b + i)) {
      i += 256;
      continue;
    }
    if (const uint64_t m = ORVANE_START_CODE_STEP(b + i, ones)) return i + static_cast<size_t>(__builtin_ctzll(m));
    i += 64;
  }
  if (i < hi)
    if (const uint64_t m = ORVANE_START_CODE_STEP(b + hi - 64, ones))
      return hi - 64 + static_cast<size_t>(__builtin_ctzll(m));
  return hi;
}

ORVANE_START_CODE_ATTR size_t ORVANE_START_CODE_NAME(FindStartBackward)(const uint8_t* b, size_t lo, size_t hi) {
  if (hi - lo < 64) return FindStartBackwardShort(b, lo, hi);
  size_t s = hi - 64;
  bool upperOnes = true, lowerOnes = true;
  if (const uint64_t m = ORVANE_START_CODE_STEP(b + s, upperOnes)) return s + 63 - static_cast<size_t>(__builtin_clzll(m));
  for (;;) {
    const size_t below = PreviousAligned(b, s);
    if (below < lo || below >= s) break;
    // Two steps at a time, so that the loads of both are under way before either is tested.
    if (below >= lo + 64) {
      const uint64_t upper = ORVANE_START_CODE_STEP(b + below, upperOnes);
      const uint64_t lower = ORVANE_START_CODE_STEP(b + below - 64, lowerOnes);
      if (upper != 0) return below + 63 - static_cast<size_t>(__builtin_clzll(upper));
      s = below - 64;
      if (lower != 0) return s + 63 - static_cast<size_t>(__builtin_clzll(lower));
      // After two steps without a 01 byte, which compressed pictures seldom have in a row, four
      // steps' bytes at once for as long as they hold none.
      if (!upperOnes && !lowerOnes)
        while (s >= lo + 256 && ORVANE_START_CODE_NO_ONES(b + s - 256)) s -= 256;
      continue;
    }
    s = below;
    if (const uint64_t m = ORVANE_START_CODE_STEP(b + s, upperOnes)) return s + 63 - static_cast<size_t>(__builtin_clzll(m));
  }
  if (s > lo)
    if (const uint64_t m = ORVANE_START_CODE_STEP(b + lo, upperOnes)) return lo + 63 - static_cast<size_t>(__builtin_clzll(m));
  return hi;
}

ORVANE_START_CODE_ATTR size_t ORVANE_START_CODE_NAME(CopyFindStartForward)(uint8_t* to, const uint8_t* b, size_t lo, size_t hi) {
  if (hi - lo < 64) return CopyFindStartForwardShort(to, b, lo, hi);
  // to[n] holds b[lo - 2 + n]. A step stores its 64 bytes only when it finds nothing; where it
  // finds a code, the bytes up to the code's end are copied here.
  std::memcpy(to, b + lo - 2, 2);
  bool ones = true;
  uint64_t m = ORVANE_START_CODE_STEP_COPY(b + lo, to + 2, ones);
  size_t i = lo;
  if (m == 0) {
    for (i = NextAligned(b, lo); i + 64 <= hi; i += 64)
      if ((m = ORVANE_START_CODE_STEP_COPY(b + i, to + (i - lo + 2), ones)) != 0) break;
    if (m == 0 && i < hi) m = ORVANE_START_CODE_STEP_COPY(b + (i = hi - 64), to + (hi - 64 - lo + 2), ones);
  }
  if (m != 0) {
    const size_t j = i + static_cast<size_t>(__builtin_ctzll(m));
    CopySmall(to + (i - lo + 2), b + i, j + 2 - i);
    return j;
  }
  to[hi - lo + 2] = b[hi];
  return hi;
}

#undef ORVANE_START_CODE_NAME
#undef ORVANE_START_CODE_ATTR
#undef ORVANE_START_CODE_STEP
#undef ORVANE_START_CODE_STEP_COPY
#undef ORVANE_START_CODE_NO_ONES
