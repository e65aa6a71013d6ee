// Forward and backward scanning throughput of the recording source on a large synthesized
// recording, beside the machine's plain sequential read of the same file.
//
// The file (default 512 MiB, ORVANE_BENCH_MB to change) is written once into the temporary
// folder and left in the page cache, so all three figures measure the same warm file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "stream/block_packer.h"
#include "stream/recording_source.h"
#include "cpu_option.h"

namespace {

using namespace orvane::stream;

const std::string& RecordingPath() {
  static const std::string path = [] {
    const char* mb = std::getenv("ORVANE_BENCH_MB");
    const uint64_t bytes = uint64_t(mb ? std::atoi(mb) : 512) << 20;
    std::string p = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/orvane-bench-scan.QRF";
    FILE* f = std::fopen(p.c_str(), "wb");
    if (f == nullptr) std::abort();
    BlockPacker packer([&](const uint8_t* b) { std::fwrite(b, 1, kBlockSize, f); });
    std::mt19937 rng(1);
    std::vector<uint8_t> frame(200000);
    uint64_t written = 0;
    uint32_t t = 1700000000;
    // Like a 16-channel recording: video pictures of 6-30 KB and audio packets of 322 bytes.
    while (written < bytes) {
      const bool audio = rng() % 3 == 0;
      const size_t len = audio ? 322 : 6000 + rng() % 24000;
      frame[0] = 0;
      frame[1] = 0;
      frame[2] = 1;
      frame[3] = audio ? 0xFA : (rng() % 10 == 0 ? 0xF9 : 0xF8);
      for (size_t i = 4; i < len; ++i) frame[i] = static_cast<uint8_t>(2 + rng() % 254);
      packer.SetHeader(t++ / 8, 0xFFFF, 1);
      packer.Append(frame.data(), len);
      written += len;
    }
    packer.Flush();
    std::fclose(f);
    return p;
  }();
  return path;
}

uint64_t FileSize() {
  RecordingSource s;
  s.Open(RecordingPath(), 0);
  return s.GetSize();
}

void BM_PlainSequentialRead(benchmark::State& state) {
  const uint64_t size = FileSize();
  std::vector<uint8_t> buf(1 << 17);
  for (auto _ : state) {
    const int fd = open(RecordingPath().c_str(), O_RDONLY);
    while (read(fd, buf.data(), buf.size()) > 0) {
    }
    close(fd);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * size));
}

void BM_ScanForward(benchmark::State& state) {
  std::unique_ptr<uint8_t[]> buf(new uint8_t[kMaxFrameSize]);
  uint64_t frames = 0;
  for (auto _ : state) {
    RecordingSource s;
    s.Open(RecordingPath(), 0);
    s.SetVideoFormat(5);
    for (;;) {
      uint32_t n = 0;
      if (!ReadOrEnd(s, buf.get(), false, &n)) break;
      frames += n != 0;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations() * FileSize()));
  state.counters["frames"] = double(frames) / double(state.iterations());
}

void BM_ScanBackward(benchmark::State& state) {
  std::unique_ptr<uint8_t[]> buf(new uint8_t[kMaxFrameSize]);
  const uint64_t size = FileSize();
  uint64_t frames = 0;
  for (auto _ : state) {
    RecordingSource s;
    s.Open(RecordingPath(), 0);
    s.SetVideoFormat(5);
    s.SetPosition(size - 1);
    for (;;) {
      uint32_t n = 0;
      if (!ReadOrEnd(s, buf.get(), true, &n)) break;
      frames += n != 0;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations() * size));
  state.counters["frames"] = double(frames) / double(state.iterations());
}

BENCHMARK(BM_PlainSequentialRead)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ScanForward)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ScanBackward)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

ORVANE_BENCHMARK_MAIN()
