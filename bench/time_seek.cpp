// Seeking by time in a large recording held in the page cache: one search per iteration, for a
// different time each.
//
// The medium (default 4 GiB, ORVANE_BENCH_MB to change) is a recorder's disk image made into a
// ring: word-swapped blocks whose times rise 100 blocks a second, wrapped a third of the way in.
// It is written once into the temporary folder, read once to warm the cache, and removed at
// exit. BM_SeekRing searches it as the viewer does (through an open source); BM_SeekPlain reads
// the same blocks through a view that starts at the oldest, a plain recording of the same size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "stream/block_header.h"
#include "stream/recording_source.h"
#include "stream/time_seek.h"

namespace {

using namespace orvane::stream;

constexpr uint32_t kStartTime = 1700000000;
constexpr uint64_t kBlocksPerSecond = 100;

uint64_t Blocks() {
  const char* mb = std::getenv("ORVANE_BENCH_MB");
  return (uint64_t(mb ? std::atoi(mb) : 4096) << 20) / kBlockSize;
}
uint64_t Wrap() { return Blocks() / 3; }

std::string MakeMedium() {
  std::string p = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/orvane-bench-seek.img";
  FILE* f = std::fopen(p.c_str(), "wb");
  if (f == nullptr) std::abort();
  const uint64_t n = Blocks(), wrap = Wrap();
  constexpr uint64_t kChunk = 256;
  std::vector<uint8_t> chunk(kChunk * kBlockSize, 0x55);
  for (uint64_t i = 0; i < n; i += kChunk) {
    for (uint64_t k = 0; k < kChunk; ++k) {
      // Block i holds the (i - wrap)th block of the recording, counted round the ring.
      const uint64_t age = (i + k + n - wrap) % n;
      uint8_t* b = chunk.data() + k * kBlockSize;
      WriteBlockHeader(b, kStartTime + static_cast<uint32_t>(age / kBlocksPerSecond), 0xFFFF, 1, false);
      SwapWords(b, kBlockHeaderSize);  // stored word-swapped, as on the disk
    }
    if (std::fwrite(chunk.data(), 1, chunk.size(), f) != chunk.size()) std::abort();
  }
  std::fclose(f);
  // Into the page cache.
  FILE* r = std::fopen(p.c_str(), "rb");
  while (std::fread(chunk.data(), 1, chunk.size(), r) == chunk.size()) {
  }
  std::fclose(r);
  return p;
}

const std::string& MediumPath() {
  static const std::string path = MakeMedium();
  // Registered once the path exists, so it runs before the path is destroyed.
  static const bool removeAtExit = std::atexit([] { std::remove(MediumPath().c_str()); }) == 0;
  (void)removeAtExit;
  return path;
}

// Times spread over the recording, a different one each search.
uint32_t NextTime(uint64_t& k) {
  const uint64_t seconds = Blocks() / kBlocksPerSecond;
  k = (k * 6364136223846793005ull + 1442695040888963407ull);
  return kStartTime + static_cast<uint32_t>((k >> 33) % (seconds + 2));
}

void BM_SeekRing(benchmark::State& state) {
  RecordingSource source;
  if (source.Open(MediumPath(), 1) != 1) std::abort();
  source.SetVideoFormat(5);
  uint64_t k = 1, reads = 0;
  for (auto _ : state) {
    TimeSeekResult r;
    if (!FindBlockAtTime(source, NextTime(k), &r)) std::abort();
    reads += r.blocksRead;
    benchmark::DoNotOptimize(r.block.position);
  }
  state.counters["blocks_read"] = double(reads) / double(state.iterations());
  state.counters["GiB"] = double(source.GetSize()) / double(1 << 30);
}

// The ring read from its oldest block on.
class FromOldest final : public BlockReader {
 public:
  FromOldest() { reader_.Open(MediumPath(), true); }
  const uint8_t* ReadBlock(uint64_t offset) override {
    const uint64_t n = Blocks();
    return reader_.ReadBlock(((offset / kBlockSize + Wrap()) % n) * kBlockSize);
  }

 private:
  SingleBlockReader reader_;
};

void BM_SeekPlain(benchmark::State& state) {
  uint64_t k = 1, reads = 0;
  for (auto _ : state) {
    FromOldest view;
    TimeSeeker seeker(view, Blocks() * kBlockSize, false);
    TimeSeekResult r;
    if (!seeker.Find(NextTime(k), &r)) std::abort();
    reads += r.blocksRead;
    benchmark::DoNotOptimize(r.block.position);
  }
  state.counters["blocks_read"] = double(reads) / double(state.iterations());
}

BENCHMARK(BM_SeekRing)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SeekPlain)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
