// Forward and backward scanning throughput of the recording source on two large recordings,
// beside the machine's plain sequential read of the same file, and the scanner alone on a piece
// of each held in the processor's cache.
//
// The two recordings (default 512 MiB each, ORVANE_BENCH_MB to change) differ in what their
// frames hold:
//   coded   the encoder's pictures and A-law sound of a 16-channel recording, copied over and over
//           with later times: compressed data, with a 01 byte every few dozen bytes and a slice
//           start code (00 00 01 01..AF) every few hundred, as a recorder's pictures have;
//   sparse  frames of random bytes 02..FF: no 00 or 01 byte anywhere but in the start codes,
//           which a search that stops at every 01 byte passes at the speed of memchr.
// Each is written once into the temporary folder and left in the page cache, so the figures
// of one recording all measure the same warm file.
// The source reads the windows ahead of the scan on a second thread, so the whole-file figures
// are wall-clock time; the processor time shown beside them is the scanning thread's alone.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "codec/encode/synth.h"
#include "cpu_option.h"
#include "stream/block_packer.h"
#include "stream/recording_source.h"

namespace {

using namespace orvane;
using namespace orvane::stream;

enum Kind { kCoded = 0, kSparse = 1 };

uint64_t RecordingBytes() {
  const char* mb = std::getenv("ORVANE_BENCH_MB");
  return uint64_t(mb ? std::atoi(mb) : 512) << 20;
}

std::string TempFolder() { return std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp"; }

std::string WriteCoded() {
  const std::string p = TempFolder() + "/orvane-bench-scan-coded.QRF";
  std::vector<uint8_t> one;
  codec::encode::SynthOptions o;
  codec::encode::SynthSummary summary;
  std::string error;
  codec::encode::Synthesize(o, [&](const uint8_t* d, size_t n) { one.insert(one.end(), d, d + n); return true; },
                            &summary, &error);
  if (one.empty() || one.size() % kBlockSize != 0) std::abort();
  FILE* f = std::fopen(p.c_str(), "wb");
  if (f == nullptr) std::abort();
  std::vector<uint8_t> copy;
  for (uint64_t k = 0, written = 0; written < RecordingBytes(); ++k, written += one.size()) {
    copy = one;
    for (size_t b = 0; b < copy.size(); b += kBlockSize) {
      const BlockHeader h = ParseBlockHeader(copy.data() + b, false);
      WriteBlockHeader(copy.data() + b, h.time + static_cast<uint32_t>(k) * 11, h.channelMask, h.gap, false);
    }
    std::fwrite(copy.data(), 1, copy.size(), f);
  }
  if (std::fclose(f) != 0) std::abort();
  return p;
}

std::string WriteSparse() {
  const std::string p = TempFolder() + "/orvane-bench-scan-sparse.QRF";
  FILE* f = std::fopen(p.c_str(), "wb");
  if (f == nullptr) std::abort();
  BlockPacker packer([&](const uint8_t* b) { std::fwrite(b, 1, kBlockSize, f); });
  std::mt19937 rng(1);
  std::vector<uint8_t> frame(200000);
  uint64_t written = 0;
  uint32_t t = 1700000000;
  // Like a 16-channel recording: video pictures of 6-30 KB and audio packets of 322 bytes.
  while (written < RecordingBytes()) {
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
  if (std::fclose(f) != 0) std::abort();
  return p;
}

const std::string& RecordingPath(int kind) {
  static const std::string coded = WriteCoded();
  static const std::string sparse = WriteSparse();
  return kind == kCoded ? coded : sparse;
}

uint64_t FileSize(int kind) {
  RecordingSource s;
  s.Open(RecordingPath(kind), 0);
  return s.GetSize();
}

void Label(benchmark::State& state) { state.SetLabel(state.range(0) == kCoded ? "coded" : "sparse"); }

void BM_PlainSequentialRead(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const uint64_t size = FileSize(kind);
  std::vector<uint8_t> buf(1 << 17);
  for (auto _ : state) {
    const int fd = open(RecordingPath(kind).c_str(), O_RDONLY);
    while (read(fd, buf.data(), buf.size()) > 0) {
    }
    close(fd);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * size));
  Label(state);
}

void Scan(benchmark::State& state, bool backward) {
  const int kind = static_cast<int>(state.range(0));
  std::unique_ptr<uint8_t[]> buf(new uint8_t[kMaxFrameSize]);
  const uint64_t size = FileSize(kind);
  uint64_t frames = 0;
  for (auto _ : state) {
    RecordingSource s;
    s.Open(RecordingPath(kind), 0);
    s.SetVideoFormat(5);
    if (backward) s.SetPosition(size - 1);
    for (;;) {
      uint32_t n = 0;
      if (!ReadOrEnd(s, buf.get(), backward, &n)) break;
      frames += n != 0;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations() * size));
  state.counters["frames"] = double(frames) / double(state.iterations());
  Label(state);
}

void BM_ScanForward(benchmark::State& state) { Scan(state, false); }
void BM_ScanBackward(benchmark::State& state) { Scan(state, true); }

// The scanner alone, on the first 512 KiB of a recording held in memory, small enough to stay in
// the processor's cache: what scanning adds to the read that fills the source's window.
class MemoryBlocks final : public BlockReader {
 public:
  explicit MemoryBlocks(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  const uint8_t* ReadBlock(uint64_t offset) override {
    return offset + kBlockSize <= bytes_.size() ? bytes_.data() + offset : nullptr;
  }
  bool Holds(uint64_t offset) const override { return offset + kBlockSize <= bytes_.size(); }

 private:
  const std::vector<uint8_t>& bytes_;
};

std::vector<uint8_t> CachedPiece(int kind) {
  std::vector<uint8_t> b(512 << 10);
  const int fd = open(RecordingPath(kind).c_str(), O_RDONLY);
  const ssize_t n = read(fd, b.data(), b.size());
  close(fd);
  b.resize(n > 0 ? size_t(n) / kBlockSize * kBlockSize : 0);
  return b;
}

void BM_ScannerInCache(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const bool backward = state.range(1) != 0;
  const std::vector<uint8_t> bytes = CachedPiece(kind);
  std::unique_ptr<uint8_t[]> buf(new uint8_t[kMaxFrameSize]);
  MemoryBlocks blocks(bytes);
  FrameScanner s;
  s.SetReader(&blocks);
  uint64_t frames = 0;
  for (auto _ : state) {
    s.Reset();
    s.SetPosition(backward ? bytes.size() : 0);
    for (;;) {
      const uint64_t before = s.Position();
      const uint32_t n = backward ? s.NextBackward(buf.get()) : s.NextForward(buf.get());
      if (n == 0 && s.Position() == before) break;
      frames += n != 0;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations() * bytes.size()));
  state.counters["frames"] = double(frames) / double(state.iterations());
  state.SetLabel(std::string(kind == kCoded ? "coded" : "sparse") + (backward ? " backward" : " forward"));
}

// Each recording's three whole-file figures run one after the other, so that its ratios are
// taken side by side.
BENCHMARK(BM_PlainSequentialRead)->Arg(kCoded)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ScanForward)->Arg(kCoded)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ScanBackward)->Arg(kCoded)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_PlainSequentialRead)->Arg(kSparse)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ScanForward)->Arg(kSparse)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ScanBackward)->Arg(kSparse)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ScannerInCache)
    ->ArgsProduct({{kCoded, kSparse}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0)
    ->UseRealTime();

}  // namespace

ORVANE_BENCHMARK_MAIN()
