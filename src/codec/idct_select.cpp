// Choosing the inverse transform from the processor's feature flags.
#include "codec/idct.h"
#include "platform/cpu.h"

namespace orvane::codec {
namespace {

// Every x86-64 processor runs the SSE2 forms; the AVX2 ones are in every x86-64 build but run
// only on processors that have it (whatever the mask: a caller that names a kind gets it).
[[maybe_unused]] bool ProcessorRunsAvx2() {
  static const bool runs = (platform::ProcessorFlags() & platform::kCpuAvx2) != 0;
  return runs;
}

}  // namespace

IdctKind SelectIdctKind(uint32_t edx) {
  IdctKind kind = IdctKind::Portable;
  if (edx & (1u << 23)) kind = IdctKind::Mmx;
  if (edx & (1u << 15)) {
    if (edx & (1u << 25)) kind = IdctKind::Sse;
    if (edx & (1u << 26)) kind = IdctKind::Sse2;
    if ((edx & (1u << 26)) && (edx & platform::kCpuAvx2)) kind = IdctKind::Avx2;
  }
  return kind;
}

std::string_view IdctName(IdctKind kind) {
  switch (kind) {
    case IdctKind::Portable:
      return "portable";
    case IdctKind::Mmx:
      return "mmx";
    case IdctKind::Sse:
      return "sse";
    case IdctKind::Sse2:
      return "sse2";
    case IdctKind::Avx2:
      return "avx2";
  }
  return "portable";
}

std::optional<IdctKind> IdctKindFromName(std::string_view name) {
  for (IdctKind k : {IdctKind::Portable, IdctKind::Mmx, IdctKind::Sse, IdctKind::Sse2, IdctKind::Avx2})
    if (IdctName(k) == name) return k;
  return std::nullopt;
}

IdctFn IdctFunction(IdctKind kind) {
  switch (kind) {
    case IdctKind::Portable:
      return IdctPortable;
#ifdef ORVANE_HAVE_IDCT_SSE2
    case IdctKind::Sse2:
      return IdctSse2;
#endif
#ifdef ORVANE_HAVE_IDCT_AVX2
    case IdctKind::Avx2:
      return ProcessorRunsAvx2() ? IdctAvx2 : nullptr;
#endif
    default:
      // The 64-bit MMX and SSE forms would only serve processors without SSE2, which no
      // x86-64 machine is; we do not carry them.
      return nullptr;
  }
}

IdctPut IdctPutFunctions(IdctKind kind) {
  switch (kind) {
    case IdctKind::Portable:
      return {IdctPortablePut, IdctPortablePutFirstRow};
#ifdef ORVANE_HAVE_IDCT_SSE2
    case IdctKind::Sse2:
      return {IdctSse2Put, IdctSse2PutFirstRow};
#endif
#ifdef ORVANE_HAVE_IDCT_AVX2
    case IdctKind::Avx2:
      // A block with one row is one row pass: nothing for the wider registers to share.
      if (!ProcessorRunsAvx2()) return {nullptr, nullptr};
      return {IdctAvx2Put, IdctSse2PutFirstRow};
#endif
    default:
      return {nullptr, nullptr};
  }
}

IdctKind AvailableIdctKind(IdctKind chosen) {
  for (int k = static_cast<int>(chosen); k > static_cast<int>(IdctKind::Portable); --k)
    if (IdctFunction(static_cast<IdctKind>(k)) != nullptr) return static_cast<IdctKind>(k);
  return IdctKind::Portable;
}

void InitIdctDsp(IdctDsp& dsp, uint32_t cpuFlags) {
  dsp.kind = AvailableIdctKind(SelectIdctKind(cpuFlags));
  dsp.transform = IdctFunction(dsp.kind);
  dsp.put = IdctPutFunctions(dsp.kind);
}

IdctKind SelectDecoder() {
  // The clip table is a compile-time constant: there is nothing left to build here.
  IdctDsp dsp{};
  InitIdctDsp(dsp, platform::CpuFlags());
  return dsp.kind;
}

}  // namespace orvane::codec
