/*
 * Works out the processor's feature flags once, masks them with a value from SetCpuMask or the
 * environment, and lets a command line set that mask. ProcessorFlags starts from leaf-1 EDX with
 * the two wide-vector bits cleared, and sets those bits only when cpuid leaf 7 and XCR0 confirm
 * the level. CpuFlags caches that result in a static and ANDs in the current mask on every call.
 * The mask is a pair of atomics: SetCpuMask writes the value, then publishes it with a release
 * store of maskSet. Until that flag is seen, CpuMask returns the cached environment reading.
 */
#include "platform/cpu.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace orvane::platform {

uint32_t CpuidLeaf1Edx() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return 0;
  return edx;
#else
  return 0;
#endif
}

uint32_t ProcessorFlags() {
  // Bits 10 and 20 are cleared first, so they are set only by the checks below and never come
  // straight from EDX.
  uint32_t flags = CpuidLeaf1Edx() & ~(kCpuAvx2 | kCpuAvx512);
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return flags;
  const bool osxsave = (ecx >> 27) & 1, avx = (ecx >> 28) & 1, fma = (ecx >> 12) & 1;
  if (!osxsave || !avx) return flags;
  // The registers are only usable when the system saves them on a task switch: XCR0 says so.
  uint32_t xcr0Low = 0, xcr0High = 0;
  __asm__ volatile("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
  // XCR0 bits 1 and 2 cover SSE and AVX state; 0xE6 also requires the opmask and both ZMM state
  // components.
  const bool ymm = (xcr0Low & 0x06) == 0x06, zmm = (xcr0Low & 0xE6) == 0xE6;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return flags;
  const bool avx2 = (ebx >> 5) & 1, bmi1 = (ebx >> 3) & 1, bmi2 = (ebx >> 8) & 1;
  const bool f = (ebx >> 16) & 1, dq = (ebx >> 17) & 1, bw = (ebx >> 30) & 1, vl = (ebx >> 31) & 1;
  // AVX-512 is only considered once the AVX2 level holds, so every flag word keeps the levels
  // nested.
  if (ymm && avx2 && bmi1 && bmi2 && fma) {
    flags |= kCpuAvx2;
    if (zmm && f && dq && bw && vl) flags |= kCpuAvx512;
  }
#endif
  return flags;
}

const std::vector<CpuLevel>& CpuLevels() {
  static const std::vector<CpuLevel> levels = {
      {"none", 0},
      {"mmx", kCpuMmx},
      {"sse", kCpuMmx | kCpuCmov | kCpuSse},
      {"sse2", kCpuMmx | kCpuCmov | kCpuSse | kCpuSse2},
      {"avx2", kCpuMmx | kCpuCmov | kCpuSse | kCpuSse2 | kCpuAvx2},
      {"avx512", kCpuMmx | kCpuCmov | kCpuSse | kCpuSse2 | kCpuAvx2 | kCpuAvx512},
      {"auto", 0xffffffffu},
  };
  return levels;
}

std::optional<uint32_t> ParseCpuMask(std::string_view text) {
  for (const CpuLevel& level : CpuLevels())
    if (level.name == text) return level.mask;
  // A sign is refused here because strtoull would accept "-1" and wrap it to a huge value.
  if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  const std::string s(text);
  char* end = nullptr;
  errno = 0;
  // Base 0 takes decimal, hex with 0x, and octal with a leading 0, so "010" reads as 8.
  const unsigned long long v = std::strtoull(s.c_str(), &end, 0);
  // The end check refuses trailing text such as "12abc", and the range check refuses values wider
  // than 32 bits.
  if (errno != 0 || end == nullptr || *end != '\0' || v > 0xffffffffull) return std::nullopt;
  return static_cast<uint32_t>(v);
}

std::string CpuMaskChoices() {
  std::string out;
  // The result reads like "none, mmx, sse, sse2, avx2, avx512, auto, or a number".
  for (const CpuLevel& level : CpuLevels()) out.append(level.name).append(", ");
  return out + "or a number";
}

namespace {

// Set once from the environment on first use, or by SetCpuMask. The kernels read it when they
// fill their tables; relaxed order is enough for a value set before any of them runs.
std::atomic<bool> maskSet{false};
std::atomic<uint32_t> mask{0xffffffffu};

uint32_t MaskFromEnvironment() {
  const char* text = std::getenv(kCpuMaskVariable);
  if (text == nullptr || *text == '\0') return 0xffffffffu;
  if (auto parsed = ParseCpuMask(text)) return *parsed;
  std::fprintf(stderr, "%s=%s is not a processor mask (%s); every feature stays on\n", kCpuMaskVariable, text,
               CpuMaskChoices().c_str());
  return 0xffffffffu;
}

}  // namespace

void SetCpuMask(uint32_t value) {
  mask.store(value, std::memory_order_relaxed);
  maskSet.store(true, std::memory_order_release);
}

uint32_t CpuMask() {
  if (!maskSet.load(std::memory_order_acquire)) {
    // Two first callers may both read the environment; they store the same value.
    static const uint32_t fromEnvironment = MaskFromEnvironment();
    // maskSet is checked again because SetCpuMask may have run since the first check. The
    // environment value is returned only while no mask has been set.
    if (!maskSet.load(std::memory_order_acquire)) return fromEnvironment;
  }
  return mask.load(std::memory_order_relaxed);
}

uint32_t CpuFlags() {
  static const uint32_t processor = ProcessorFlags();
  return processor & CpuMask();
}

bool TakeCpuOption(std::vector<std::string>& args, std::string* error) {
  // The loop starts at 1 so argv[0] is never taken. Each --cpu found sets the mask, so the last
  // one wins.
  for (size_t i = 1; i < args.size(); ++i) {
    std::string value;
    size_t used = 1;
    if (args[i] == "--cpu") {
      if (i + 1 >= args.size()) {
        if (error) *error = "--cpu needs a value (" + CpuMaskChoices() + ")";
        return false;
      }
      value = args[i + 1];
      used = 2;
    } else if (args[i].rfind("--cpu=", 0) == 0) {
      value = args[i].substr(6);
    } else {
      continue;
    }
    const auto parsed = ParseCpuMask(value);
    if (!parsed) {
      if (error) *error = "unknown --cpu " + value + " (" + CpuMaskChoices() + ")";
      return false;
    }
    SetCpuMask(*parsed);
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i + used));
    // After the erase, the next argument now sits at index i. Stepping back makes the loop's ++i
    // visit it.
    --i;
  }
  return true;
}

}  // namespace orvane::platform
