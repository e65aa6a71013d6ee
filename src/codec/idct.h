// Inverse DCT of one 8x8 block, in a portable and in processor-specific forms, and the
// processor check that chooses between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvane::codec {

enum class IdctKind : int { Portable = 0, Mmx = 1, Sse = 2, Sse2 = 3, Avx2 = 4 };

// Transforms 64 coefficients (raster order, 16-byte aligned) in place. The portable form's
// outputs are 0..255; the others give signed 16-bit values that the store saturates to 0..255.
using IdctFn = void (*)(int16_t* block);

void IdctPortable(int16_t* block);

#if defined(__x86_64__) || defined(_M_X64)
// Every x86-64 processor has SSE2, so 64-bit x86 builds always carry this transform.
#define ORVANE_HAVE_IDCT_SSE2 1
void IdctSse2(int16_t* block);
#endif

#if defined(ORVANE_HAVE_IDCT_SSE2) && (defined(__GNUC__) || defined(__clang__))
// The SSE2 transform with a wider row pass, bit for bit the same samples; built with a
// function-level target, run only where the processor flags carry AVX2.
#define ORVANE_HAVE_IDCT_AVX2 1
void IdctAvx2(int16_t* block);
#endif

// The transform of `kind`, or nullptr when this build has none for it or this processor cannot
// run it (AVX2).
IdctFn IdctFunction(IdctKind kind);

// The transform fused with the slice decoder's store: transforms `block` (16-byte aligned),
// writes the 8x8 samples saturated to 0..255 to `dst` (line stride `stride`) and leaves all 64
// coefficients zero, so that the next block needs no clearing. The samples are exactly those
// of the in-place transform of the same kind followed by the store.
using IdctPutFn = void (*)(int16_t* block, uint8_t* dst, ptrdiff_t stride);

struct IdctPut {
  IdctPutFn any;       // every block
  IdctPutFn firstRow;  // only blocks whose coefficients 8..63 are all zero (rows 1-7 empty)
};

void IdctPortablePut(int16_t* block, uint8_t* dst, ptrdiff_t stride);
void IdctPortablePutFirstRow(int16_t* block, uint8_t* dst, ptrdiff_t stride);
#ifdef ORVANE_HAVE_IDCT_SSE2
void IdctSse2Put(int16_t* block, uint8_t* dst, ptrdiff_t stride);
void IdctSse2PutFirstRow(int16_t* block, uint8_t* dst, ptrdiff_t stride);
#endif
#ifdef ORVANE_HAVE_IDCT_AVX2
void IdctAvx2Put(int16_t* block, uint8_t* dst, ptrdiff_t stride);
#endif

// The fused forms of `kind`, or nullptrs when IdctFunction(kind) is nullptr.
IdctPut IdctPutFunctions(IdctKind kind);
// "portable", "mmx", "sse", "sse2", "avx2".
std::string_view IdctName(IdctKind kind);
std::optional<IdctKind> IdctKindFromName(std::string_view name);

// The processor's choice from the feature flags of cpuid leaf 1 (EDX): MMX (bit 23); with
// conditional move (bit 15) also SSE (bit 25) and then SSE2 (bit 26); with SSE2 also AVX2
// (platform::kCpuAvx2, a bit leaf 1 leaves reserved).
IdctKind SelectIdctKind(uint32_t cpuidEdx);

// The kind that serves when `chosen` is wanted: `chosen` itself when this build has it, else
// the next weaker kind this build has (a processor that supports a kind supports the weaker
// ones too), ending at the portable transform.
IdctKind AvailableIdctKind(IdctKind chosen);

// The function table of one transform kind: the in-place transform and its fused stores.
struct IdctDsp {
  IdctKind kind;
  IdctFn transform;
  IdctPut put;
};

// Fills `dsp` from processor feature flags (cpuid leaf 1 EDX, as platform::CpuFlags gives them
// under the mask): `AvailableIdctKind` of `SelectIdctKind(cpuFlags)`. Every entry is set.
void InitIdctDsp(IdctDsp& dsp, uint32_t cpuFlags);

// Runs the processor check on this machine, under the processor mask, and returns the kind in
// force: the kind InitIdctDsp chooses from platform::CpuFlags(). The clip table is a constant
// and needs no building. The same machine and mask always get the same answer.
IdctKind SelectDecoder();

// clip(i) = i clamped to 0..255, for i in -512..511; the pointer is at index 0.
const int16_t* IdctClipTable();

}  // namespace orvane::codec
