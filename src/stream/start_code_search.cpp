/*
 * Finds frame start codes in a byte range, forward or backward, with portable forms built on
 * memchr and memrchr. InitStartCodeDsp fills a table of function pointers with the widest form the
 * processor flags allow, and StartCodeDspInForce builds that table once for every caller.
 */
#include "stream/start_code_search.h"

#include <cstring>

#include "platform/cpu.h"

namespace orvane::stream {
namespace {

// The portable forms stop at every 01 byte and look around it: fast on bytes with few of them,
// slow on compressed pictures, which the vector forms are for.
size_t FindStartForwardPortable(const uint8_t* b, size_t lo, size_t hi) {
  for (size_t i = lo; i < hi;) {
    const void* p = std::memchr(b + i, 0x01, hi - i);
    if (p == nullptr) break;
    const size_t j = static_cast<size_t>(static_cast<const uint8_t*>(p) - b);
    // IsStartCodeAt checks b[j - 2] through b[j + 1], which the lo >= 2 and "reads through b[hi]"
    // contract keeps in bounds.
    if (IsStartCodeAt(b, j)) return j;
    i = j + 1;
  }
  return hi;
}

size_t FindStartBackwardPortable(const uint8_t* b, size_t lo, size_t hi) {
  for (size_t k = hi; k > lo;) {
    const void* p = memrchr(b + lo, 0x01, k - lo);
    if (p == nullptr) break;
    const size_t j = static_cast<size_t>(static_cast<const uint8_t*>(p) - b);
    if (IsStartCodeAt(b, j)) return j;
    // The next search covers [lo, j) only, so the 01 byte just rejected is not found again.
    k = j;
  }
  return hi;
}

size_t CopyFindStartForwardPortable(uint8_t* to, const uint8_t* b, size_t lo, size_t hi) {
  const size_t j = FindStartForwardPortable(b, lo, hi);
  // Copies b[lo - 2] through the code's C byte, or through b[hi] when there is none; with lo = 2,
  // hi = 10 and no code, that is 11 bytes, b[0..10].
  std::memcpy(to, b + lo - 2, (j < hi ? j + 2 : hi + 1) - (lo - 2));
  return j;
}

}  // namespace

void InitStartCodeDsp(StartCodeDsp& dsp, uint32_t cpuFlags) {
  dsp.findForward = FindStartForwardPortable;
  dsp.findBackward = FindStartBackwardPortable;
  dsp.copyFindForward = CopyFindStartForwardPortable;
#if defined(ORVANE_START_CODE_X86)
  if (cpuFlags & platform::kCpuSse2) {
    dsp.findForward = detail::FindStartForwardSse2;
    dsp.findBackward = detail::FindStartBackwardSse2;
    dsp.copyFindForward = detail::CopyFindStartForwardSse2;
  }
  // Each wider tier also requires the narrower flags and is assigned later, so the widest allowed
  // form wins.
  if ((cpuFlags & platform::kCpuSse2) && (cpuFlags & platform::kCpuAvx2)) {
    dsp.findForward = detail::FindStartForwardAvx2;
    dsp.findBackward = detail::FindStartBackwardAvx2;
    dsp.copyFindForward = detail::CopyFindStartForwardAvx2;
  }
  if ((cpuFlags & platform::kCpuSse2) && (cpuFlags & platform::kCpuAvx2) && (cpuFlags & platform::kCpuAvx512)) {
    dsp.findForward = detail::FindStartForwardAvx512;
    dsp.findBackward = detail::FindStartBackwardAvx512;
    dsp.copyFindForward = detail::CopyFindStartForwardAvx512;
  }
#else
  (void)cpuFlags;
#endif
}

const StartCodeDsp& StartCodeDspInForce() {
  // A function-local static is initialised once, even with callers on several threads.
  static const StartCodeDsp dsp = [] {
    StartCodeDsp chosen{};
    InitStartCodeDsp(chosen, platform::CpuFlags());
    return chosen;
  }();
  return dsp;
}

}  // namespace orvane::stream
