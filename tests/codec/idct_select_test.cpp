// Which inverse transform a processor gets.
#include <gtest/gtest.h>

#include "codec/idct.h"
#include "platform/cpu.h"

namespace orvane::codec {
namespace {

// These are the CPUID leaf 1 EDX bit positions for cmov, MMX, SSE and SSE2; AVX2 uses the bit the
// platform header gives it in the same flag word.
constexpr uint32_t kCmov = 1u << 15, kMmx = 1u << 23, kSse = 1u << 25, kSse2 = 1u << 26;
constexpr uint32_t kAvx2 = platform::kCpuAvx2;

// The cases pin the rules: MMX alone gives Mmx; Sse needs MMX, cmov and SSE; Sse2 needs only cmov
// and SSE2; Avx2 needs the Sse2 conditions plus AVX2; a missing requirement drops to the best kind
// still met, so without cmov MMX is the ceiling.
TEST(IdctSelection, FollowsTheFeatureFlags) {
  struct Case {
    const char* what;
    uint32_t edx;
    IdctKind want;
  };
  const Case cases[] = {
      {"nothing", 0, IdctKind::Portable},
      {"MMX only", kMmx, IdctKind::Mmx},
      {"MMX, cmov, SSE", kMmx | kCmov | kSse, IdctKind::Sse},
      {"MMX, cmov, SSE, SSE2", kMmx | kCmov | kSse | kSse2, IdctKind::Sse2},
      {"MMX, SSE, SSE2 without cmov", kMmx | kSse | kSse2, IdctKind::Mmx},
      {"MMX, SSE2 without cmov", kMmx | kSse2, IdctKind::Mmx},
      {"SSE, SSE2 without cmov or MMX", kSse | kSse2, IdctKind::Portable},
      {"cmov alone", kCmov, IdctKind::Portable},
      {"cmov, SSE2 without SSE", kCmov | kSse2, IdctKind::Sse2},
      {"MMX, cmov, SSE, SSE2, AVX2", kMmx | kCmov | kSse | kSse2 | kAvx2, IdctKind::Avx2},
      {"AVX2 without SSE2 (a mask took it)", kMmx | kCmov | kSse | kAvx2, IdctKind::Sse},
      {"AVX2 without cmov", kMmx | kSse | kSse2 | kAvx2, IdctKind::Mmx},
      // Other bits (here: every other bit) change nothing.
      {"all other bits", ~(kCmov | kMmx | kSse | kSse2), IdctKind::Portable},
      {"every bit", 0xffffffffu, IdctKind::Avx2},
  };
  for (const Case& c : cases) EXPECT_EQ(SelectIdctKind(c.edx), c.want) << c.what;
}

// The enum order is treated as a capability order: the fallback must never be numerically higher
// than the request, must always have a function in this build, and must be the request itself
// whenever the build has it.
TEST(IdctSelection, FallsBackToTheBestTransformThisBuildHas) {
  for (IdctKind k : {IdctKind::Portable, IdctKind::Mmx, IdctKind::Sse, IdctKind::Sse2, IdctKind::Avx2}) {
    const IdctKind got = AvailableIdctKind(k);
    EXPECT_NE(IdctFunction(got), nullptr) << IdctName(k);
    EXPECT_LE(static_cast<int>(got), static_cast<int>(k)) << IdctName(k) << " must not need more than the processor has";
    if (IdctFunction(k) != nullptr) {
      EXPECT_EQ(got, k) << IdctName(k);
    }
  }
#ifdef ORVANE_HAVE_IDCT_SSE2
  EXPECT_EQ(AvailableIdctKind(IdctKind::Sse2), IdctKind::Sse2);
  // A processor with MMX or SSE but no SSE2 cannot run the SSE2 code, so it is not offered.
  EXPECT_EQ(AvailableIdctKind(IdctKind::Sse), IdctKind::Portable);
#endif
}

TEST(IdctSelection, ThisMachineGetsOneUsableChoice) {
  // SelectDecoder must name a kind this build can run and give the same answer on a second call.
  const IdctKind first = SelectDecoder();
  EXPECT_NE(IdctFunction(first), nullptr);
  EXPECT_EQ(SelectDecoder(), first);
#ifdef ORVANE_HAVE_IDCT_SSE2
  // Every x86-64 processor reports cmov and SSE2; only the processor mask can take them away.
  if ((platform::CpuMask() & (kCmov | kSse2)) == (kCmov | kSse2)) {
    // With cmov and SSE2 both allowed, the choice turns only on AVX2: Avx2 when reported, Sse2
    // otherwise.
    const bool avx2 = (platform::CpuFlags() & kAvx2) != 0;
    EXPECT_EQ(first, avx2 ? IdctKind::Avx2 : IdctKind::Sse2);
  }
#endif
}

// The table holds one kind's functions, chosen from the flags it is given.
TEST(IdctSelection, InitFillsTheTableOfTheChosenKind) {
  // The sample flags span no features, MMX alone, the SSE and SSE2 sets and every bit; InitIdctDsp
  // must match selection by flags followed by the build fallback, in that order.
  for (uint32_t flags : {0u, kMmx, kMmx | kCmov | kSse, kMmx | kCmov | kSse | kSse2, 0xffffffffu}) {
    IdctDsp dsp{};
    InitIdctDsp(dsp, flags);
    EXPECT_EQ(dsp.kind, AvailableIdctKind(SelectIdctKind(flags))) << std::hex << flags;
    EXPECT_EQ(dsp.transform, IdctFunction(dsp.kind));
    EXPECT_EQ(dsp.put.any, IdctPutFunctions(dsp.kind).any);
    EXPECT_EQ(dsp.put.firstRow, IdctPutFunctions(dsp.kind).firstRow);
  }
}

// IdctKindFromName inverts IdctName for each kind; auto and an upper-case spelling are not names
// of a kind, so they give nullopt.
TEST(IdctSelection, NamesRoundTrip) {
  for (IdctKind k : {IdctKind::Portable, IdctKind::Mmx, IdctKind::Sse, IdctKind::Sse2, IdctKind::Avx2})
    EXPECT_EQ(IdctKindFromName(IdctName(k)), k);
  EXPECT_EQ(IdctKindFromName("auto"), std::nullopt);
  EXPECT_EQ(IdctKindFromName("SSE2"), std::nullopt);
}

}  // namespace
}  // namespace orvane::codec
