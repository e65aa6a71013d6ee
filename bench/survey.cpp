// The survey of a recorder's disk image beside what bounds it: OpenSSL's MD5 of the same file on
// one thread, and a plain sequential read, all on the same warm file in one run.
//
// The image (default 4 GiB, ORVANE_BENCH_SURVEY_MIB to change) is a ring: copies of a
// synthesized 16-channel recording, each written later than the one before, rotated so that the
// newest come first and word-swapped as a disk stores them. ORVANE_BENCH_SURVEY_FILL (percent,
// default 100) leaves the rest of the disk unused (zero), as on a recorder that is not full yet.
// It is written once into the temporary folder and read once before timing, so it is in the
// page cache.
//
// Counters of BM_Survey: vs_md5 (its throughput over the MD5's; the survey's target is 0.9 or
// more), cpu_vs_md5 (the CPU time of a survey, all threads, over that of the MD5 alone: what the
// ratio will be on an idle machine is bounded by it), peak_rss_MiB (the process's peak resident
// memory after the survey: flat, whatever the size), plain_read_GBps beside it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "codec/encode/synth.h"
#include "cpu_option.h"
#include "evidence/digest.h"
#include "evidence/survey.h"
#include "stream/block_header.h"

namespace {

using namespace orvane;

constexpr size_t kReadSize = size_t{8} << 20;

uint64_t EnvNumber(const char* name, uint64_t fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::strtoull(v, nullptr, 10) : fallback;
}

const std::string& ImagePath() {
  static const std::string path = [] {
    const uint64_t bytes = EnvNumber("ORVANE_BENCH_SURVEY_MIB", 4096) << 20;
    const uint64_t fill = std::min<uint64_t>(100, EnvNumber("ORVANE_BENCH_SURVEY_FILL", 100));
    std::string p = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/orvane-bench-survey-" +
                    std::to_string(bytes >> 20) + "-" + std::to_string(fill) + ".img";
    // A previous run's image of the same size and fill is reused: writing 4 GiB takes a while.
    if (FILE* old = std::fopen(p.c_str(), "rb")) {
      const bool same = std::fseek(old, 0, SEEK_END) == 0 && static_cast<uint64_t>(std::ftell(old)) == bytes;
      std::fclose(old);
      if (same) return p;
    }
    std::vector<uint8_t> one;
    codec::encode::SynthOptions o;
    std::string error;
    codec::encode::SynthSummary summary;
    codec::encode::Synthesize(o, [&](const uint8_t* d, size_t n) { one.insert(one.end(), d, d + n); return true; },
                              &summary, &error);
    if (one.empty() || one.size() % stream::kBlockSize != 0) std::abort();
    const uint64_t recorded = bytes / 100 * fill / one.size() * one.size();
    const uint64_t copies = recorded / one.size();
    // The ring: copy k sits at slot (k + copies / 3) mod copies, so the newest third comes first.
    FILE* f = std::fopen(p.c_str(), "wb");
    if (f == nullptr) std::abort();
    std::vector<uint8_t> copy(one.size());
    for (uint64_t slot = 0; slot < copies; ++slot) {
      const uint64_t k = (slot + copies - copies / 3) % copies;
      copy = one;
      for (size_t b = 0; b < copy.size(); b += stream::kBlockSize) {
        const auto h = stream::ParseBlockHeader(copy.data() + b, false);
        stream::WriteBlockHeader(copy.data() + b, h.time + static_cast<uint32_t>(k) * 11, h.channelMask, h.gap, false);
      }
      stream::SwapWords(copy.data(), copy.size());
      std::fwrite(copy.data(), 1, copy.size(), f);
    }
    std::vector<uint8_t> zero(kReadSize, 0);
    for (uint64_t left = bytes - recorded; left > 0;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(left, zero.size()));
      std::fwrite(zero.data(), 1, n, f);
      left -= n;
    }
    if (std::fclose(f) != 0) std::abort();
    return p;
  }();
  return path;
}

// Reads the whole image once, calling `use` with each piece; returns the bytes read.
template <typename Use>
uint64_t ReadAll(Use&& use) {
  const int fd = ::open(ImagePath().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[kReadSize]);
  uint64_t total = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.get(), kReadSize);
    if (n <= 0) break;
    use(buffer.get(), static_cast<size_t>(n));
    total += static_cast<uint64_t>(n);
  }
  ::close(fd);
  return total;
}

double PeakRssMiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  return 0;
}

// CPU seconds of the whole process so far (every thread): on a busy machine the wall-clock
// ratio says little, the CPU spent says what a pass costs.
double ProcessCpuSeconds() {
  struct rusage u {};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

template <typename Body>
double Seconds(Body&& body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One plain read and one MD5 of the image, timed once per process, for the counters.
struct Baseline {
  double readSeconds = 0, md5Seconds = 0, md5Cpu = 0;
  uint64_t bytes = 0;
};
const Baseline& Baselines() {
  static const Baseline b = [] {
    Baseline x;
    ReadAll([](const uint8_t*, size_t) {});  // into the page cache
    x.readSeconds = Seconds([&] { x.bytes = ReadAll([](const uint8_t*, size_t) {}); });
    const double cpu0 = ProcessCpuSeconds();
    x.md5Seconds = Seconds([&] {
      evidence::Digest md5(evidence::DigestKind::kMd5);
      ReadAll([&](const uint8_t* d, size_t n) { md5.Update(d, n); });
      benchmark::DoNotOptimize(md5.FinishHex());
    });
    x.md5Cpu = ProcessCpuSeconds() - cpu0;
    return x;
  }();
  return b;
}

void BM_PlainRead(benchmark::State& state) {
  Baselines();
  uint64_t bytes = 0;
  for (auto _ : state) bytes += ReadAll([](const uint8_t* d, size_t) { benchmark::DoNotOptimize(d); });
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_Md5Only(benchmark::State& state) {
  Baselines();
  uint64_t bytes = 0;
  for (auto _ : state) {
    evidence::Digest md5(evidence::DigestKind::kMd5);
    bytes += ReadAll([&](const uint8_t* d, size_t n) { md5.Update(d, n); });
    benchmark::DoNotOptimize(md5.FinishHex());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_Survey(benchmark::State& state) {
  const Baseline& base = Baselines();
  uint64_t bytes = 0;
  double seconds = 0;
  const double cpu0 = ProcessCpuSeconds();
  for (auto _ : state) {
    evidence::SurveyOptions options;
    options.disk = true;
    evidence::SurveyResult r;
    std::string error;
    seconds += Seconds([&] {
      if (evidence::Survey(ImagePath(), options, &r, &error) != evidence::SurveyStatus::kOk) state.SkipWithError(error.c_str());
    });
    bytes += r.bytes;
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  const double rate = bytes / seconds, md5Rate = base.bytes / base.md5Seconds;
  state.counters["vs_md5"] = rate / md5Rate;
  state.counters["md5_GBps"] = md5Rate / 1e9;
  state.counters["plain_read_GBps"] = base.bytes / base.readSeconds / 1e9;
  state.counters["peak_rss_MiB"] = PeakRssMiB();
  // CPU per pass over the MD5's alone: below 2 the survey fits two cores beside the MD5.
  state.counters["cpu_vs_md5"] = (ProcessCpuSeconds() - cpu0) / state.iterations() / base.md5Cpu;
  state.counters["image_MiB"] = static_cast<double>(base.bytes >> 20);
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_Md5Only)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_Survey)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  orvane::bench::TakeCpuOptionOrExit(&argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
