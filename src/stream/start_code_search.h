// Finding the frames' start codes, the scanner's inner loop: a portable form and processor-specific
// ones, chosen from the masked processor flags like every other kernel family.
//
// A start code is 00 00 01 C with C one of the frame codes F8..FD. Compressed pictures are full of
// 01 bytes (one in 40 or so) and of slice start codes 00 00 01 01..AF, so a search that stops at
// every 01 byte, or at every 00 00 01, stops every few dozen bytes; the vector forms test all four
// bytes of every position at once and stop only at a frame's start code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvane::stream {

// True when b[j - 2] .. b[j + 1] are 00 00 01 C, C a frame code.
inline bool IsStartCodeAt(const uint8_t* b, size_t j) {
  return b[j] == 0x01 && b[j - 1] == 0 && b[j - 2] == 0 && static_cast<unsigned>(b[j + 1]) - 0xF8u <= 5u;
}

struct StartCodeDsp {
  // The first j in [lo, hi) with IsStartCodeAt(b, j); `hi` when there is none. Reads b[lo - 2]
  // through b[hi] and nothing else; lo >= 2.
  size_t (*findForward)(const uint8_t* b, size_t lo, size_t hi);
  // The last such j in [lo, hi); `hi` when there is none. Reads b[lo - 2] through b[hi].
  size_t (*findBackward)(const uint8_t* b, size_t lo, size_t hi);
  // findForward that also copies every byte it had to read, in one pass: b[lo - 2] through the
  // found code's C byte b[j + 1], or through b[hi] when there is none, go to `to` in order.
  // Nothing else of `to` is written.
  size_t (*copyFindForward)(uint8_t* to, const uint8_t* b, size_t lo, size_t hi);
};

// Fills `dsp` with the forms the flags (processor flags under the mask) allow.
void InitStartCodeDsp(StartCodeDsp& dsp, uint32_t cpuFlags);
// The table filled once from platform::CpuFlags().
const StartCodeDsp& StartCodeDspInForce();

namespace detail {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ORVANE_START_CODE_X86 1
size_t FindStartForwardSse2(const uint8_t* b, size_t lo, size_t hi);
size_t FindStartBackwardSse2(const uint8_t* b, size_t lo, size_t hi);
size_t CopyFindStartForwardSse2(uint8_t* to, const uint8_t* b, size_t lo, size_t hi);
size_t FindStartForwardAvx2(const uint8_t* b, size_t lo, size_t hi);
size_t FindStartBackwardAvx2(const uint8_t* b, size_t lo, size_t hi);
size_t CopyFindStartForwardAvx2(uint8_t* to, const uint8_t* b, size_t lo, size_t hi);
size_t FindStartForwardAvx512(const uint8_t* b, size_t lo, size_t hi);
size_t FindStartBackwardAvx512(const uint8_t* b, size_t lo, size_t hi);
size_t CopyFindStartForwardAvx512(uint8_t* to, const uint8_t* b, size_t lo, size_t hi);
#endif
}  // namespace detail

}  // namespace orvane::stream
