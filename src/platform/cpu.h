// Processor identification: one source of the feature flags every kernel family chooses its
// variants from, with a mask that forces the portable paths.
//
// The flags are the bits of EDX of cpuid leaf 1 (bit 15 conditional move, 23 MMX, 25 SSE,
// 26 SSE2), read once, with two of its reserved bits (always 0 there) carrying the wide vector
// levels that later leaves and the operating system report: bit 10 AVX2 (with BMI1, BMI2 and
// FMA, and the YMM state saved by the system), bit 20 AVX-512 (F, BW, DQ and VL, with the ZMM
// state saved). Keeping one 32-bit word keeps every mask, level and `--cpu` number as it was.
// What the kernels see is those flags ANDed with the mask, so a test, a
// fuzzer or a benchmark can run every level on one machine. The mask comes from the
// environment variable ORVANE_CPU_MASK when it is first needed, or from SetCpuMask (the
// `--cpu` option of qrf and of the benchmarks), which wins over the environment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::platform {

inline constexpr uint32_t kCpuCmov = 1u << 15;
inline constexpr uint32_t kCpuMmx = 1u << 23;
inline constexpr uint32_t kCpuSse = 1u << 25;
inline constexpr uint32_t kCpuSse2 = 1u << 26;
inline constexpr uint32_t kCpuAvx2 = 1u << 10;
inline constexpr uint32_t kCpuAvx512 = 1u << 20;

// The environment variable a mask is read from.
inline constexpr const char* kCpuMaskVariable = "ORVANE_CPU_MASK";

// EDX of cpuid leaf 1 as the processor reports it, unmasked; 0 where the processor has no
// cpuid, so that every choice falls back to portable code.
uint32_t CpuidLeaf1Edx();
// CpuidLeaf1Edx with kCpuAvx2 and kCpuAvx512 set where the processor and the operating system
// support them: every flag the kernels can be given, unmasked.
uint32_t ProcessorFlags();

// A named level and the flags it leaves on.
struct CpuLevel {
  std::string_view name;
  uint32_t mask;
};
// The levels a mask can name, weakest first: "none" (portable code only), "mmx", "sse",
// "sse2", "avx2", "avx512", then "auto" (everything the processor has).
const std::vector<CpuLevel>& CpuLevels();

// A mask from its text: a level's name, or a number (decimal, or hex with 0x) ANDed with the
// flags as given. Nothing for anything else.
std::optional<uint32_t> ParseCpuMask(std::string_view text);
// The words ParseCpuMask takes, for messages.
std::string CpuMaskChoices();

// Sets the mask for the rest of the process. Call it before the first kernel runs: the kernel
// tables in force are filled once.
void SetCpuMask(uint32_t mask);
// The mask in force: SetCpuMask's, else the environment's, else every flag. An environment
// value ParseCpuMask does not take leaves every flag on, with one line on stderr.
uint32_t CpuMask();
// The processor's flags (ProcessorFlags) under the mask: what every kernel family initialises
// from.
uint32_t CpuFlags();

// Takes `--cpu VALUE` or `--cpu=VALUE` out of a command line (argv[0] stays) and sets the mask.
// Returns false, with `error` set, for a value ParseCpuMask does not take or a missing value.
bool TakeCpuOption(std::vector<std::string>& args, std::string* error);

}  // namespace orvane::platform
