// The processor mask: what its text means, and how `--cpu` is taken out of a command line.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/cpu.h"

namespace orvane::platform {
namespace {

TEST(CpuMask, TextsAndTheFlagsTheyLeave) {
  const struct {
    const char* text;
    std::optional<uint32_t> want;
  } cases[] = {
      {"none", 0u},
      {"mmx", kCpuMmx},
      {"sse", kCpuMmx | kCpuCmov | kCpuSse},
      {"sse2", kCpuMmx | kCpuCmov | kCpuSse | kCpuSse2},
      {"avx2", kCpuMmx | kCpuCmov | kCpuSse | kCpuSse2 | kCpuAvx2},
      {"avx512", kCpuMmx | kCpuCmov | kCpuSse | kCpuSse2 | kCpuAvx2 | kCpuAvx512},
      {"auto", 0xffffffffu},
      {"0", 0u},
      {"0x4000000", kCpuSse2},
      {"8388608", kCpuMmx},
      {"0xffffffff", 0xffffffffu},
      {"0x100000000", std::nullopt},  // wider than the flags
      {"-1", std::nullopt},
      {"SSE2", std::nullopt},
      {"", std::nullopt},
      {"12abc", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseCpuMask(c.text), c.want) << '"' << c.text << '"';
}

// Sets the mask for the process and leaves every flag on again at its end.
TEST(CpuMask, OptionIsTakenWhereverItStandsAndMasksTheFlags) {
  std::string error;
  std::vector<std::string> bad = {"prog", "decode", "--cpu"};
  EXPECT_FALSE(TakeCpuOption(bad, &error));
  EXPECT_NE(error.find("--cpu needs a value"), std::string::npos) << error;
  bad = {"prog", "--cpu=fast"};
  EXPECT_FALSE(TakeCpuOption(bad, &error));
  EXPECT_NE(error.find("fast"), std::string::npos) << error;

  std::vector<std::string> args = {"prog", "decode", "--cpu", "sse2", "file", "--cpu=none", "--framemd5"};
  ASSERT_TRUE(TakeCpuOption(args, &error)) << error;
  EXPECT_EQ(args, (std::vector<std::string>{"prog", "decode", "file", "--framemd5"}));
  EXPECT_EQ(CpuMask(), 0u) << "the last --cpu wins";
  EXPECT_EQ(CpuFlags(), 0u);
  SetCpuMask(kCpuSse2);
  EXPECT_EQ(CpuFlags(), CpuidLeaf1Edx() & kCpuSse2);
  SetCpuMask(0xffffffffu);
  EXPECT_EQ(CpuFlags(), ProcessorFlags());
}

// The wide vector levels sit in bits leaf 1 leaves reserved, and the wider needs the narrower:
// a kernel table that sees AVX-512 may also take the AVX2 forms.
TEST(CpuMask, WideVectorFlagsExtendLeafOne) {
  const uint32_t flags = ProcessorFlags();
  EXPECT_EQ(flags & ~(kCpuAvx2 | kCpuAvx512), CpuidLeaf1Edx() & ~(kCpuAvx2 | kCpuAvx512));
  if (flags & kCpuAvx512) {
    EXPECT_TRUE(flags & kCpuAvx2);
  }
  if (flags & kCpuAvx2) {
    EXPECT_TRUE(flags & kCpuSse2);
  }
}

}  // namespace
}  // namespace orvane::platform
