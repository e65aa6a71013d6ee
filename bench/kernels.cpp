// Every kernel of every family at every processor level this machine has (under --cpu), timed
// in one place beside its portable twin: the table each family's init function fills at a
// level is what is timed there, so the figures are those of the code the decoder and the
// display really run.
//
// Inverse transform: time per 8x8 block, on two block sets: "coded" blocks look like the slice
// decoder's (a DC of 8 * d and a few low-frequency AC values, so many rows and columns are
// DC-only and the portable transform takes its shortcut), "dense" blocks have every
// coefficient set (no shortcut). Each iteration copies one block into the aligned work block
// first; the copy of 128 bytes is part of the figure, as it is part of the decoder's work too.
// The fused forms store into a picture line of 640, as the slice decoder does.
//
// Colour: time per 640 x 272 picture of every converter; the ones without processor variants
// are timed once, at the portable level.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codec/colour_convert.h"
#include "codec/idct.h"
#include "cpu_option.h"
#include "platform/cpu.h"

namespace {

using namespace orvane::codec;
namespace platform = orvane::platform;

struct alignas(16) Block {
  std::array<int16_t, 64> v{};
};

std::vector<Block> MakeBlocks(bool dense, bool firstRowOnly) {
  std::mt19937 random(11);
  std::vector<Block> blocks(256);
  for (Block& b : blocks) {
    b.v[0] = static_cast<int16_t>(8 * (random() % 256));
    if (dense) {
      for (size_t i = 1; i < 64; ++i) b.v[i] = static_cast<int16_t>(static_cast<int>(random() % 129) - 64);
    } else {
      // A few values among the first positions of the zig-zag scan.
      constexpr int kLowFrequency[] = {1, 8, 16, 9, 2, 3, 10, 17, 24, 32};
      const int count = static_cast<int>(random() % 5);
      for (int k = 0; k < count; ++k)
        b.v[static_cast<size_t>(kLowFrequency[random() % 10])] = static_cast<int16_t>(static_cast<int>(random() % 257) - 128);
    }
    if (firstRowOnly) std::fill(b.v.begin() + 8, b.v.end(), int16_t{0});
  }
  return blocks;
}

void Transform(benchmark::State& state, IdctFn fn, bool dense) {
  const std::vector<Block> blocks = MakeBlocks(dense, false);
  Block work;
  size_t i = 0;
  for (auto _ : state) {
    std::memcpy(work.v.data(), blocks[i].v.data(), sizeof work.v);
    fn(work.v.data());
    benchmark::DoNotOptimize(work);
    i = (i + 1) % blocks.size();
  }
  state.SetItemsProcessed(state.iterations());  // blocks
}

void Put(benchmark::State& state, IdctPutFn fn, bool dense, bool firstRow) {
  const std::vector<Block> blocks = MakeBlocks(dense, firstRow);
  std::vector<uint8_t> picture(640 * 8);
  Block work;
  size_t i = 0;
  for (auto _ : state) {
    std::memcpy(work.v.data(), blocks[i].v.data(), sizeof work.v);
    fn(work.v.data(), picture.data() + 8 * (i % 80), 640);
    benchmark::DoNotOptimize(picture.data());
    benchmark::DoNotOptimize(work);
    i = (i + 1) % blocks.size();
  }
  state.SetItemsProcessed(state.iterations());  // blocks
}

constexpr int kWidth = 640, kHeight = 272;

void Convert(benchmark::State& state, ForwardConverter convert, size_t bytesPerPixel, size_t rows) {
  std::vector<uint8_t> picture(PictureBytes(kWidth, kHeight));
  std::mt19937 rng(1);
  for (auto& b : picture) b = static_cast<uint8_t>(rng());
  std::vector<uint8_t> out(bytesPerPixel * kWidth * rows);
  BuildColourTables();
  for (auto _ : state) {
    convert(out.data(), picture.data(), kWidth, kHeight);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());  // pictures
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(out.size()));
}

// The levels to time: "none" (the portable twins) and every named level the processor has in
// full and the mask leaves on.
std::vector<platform::CpuLevel> Levels() {
  std::vector<platform::CpuLevel> out;
  const uint32_t flags = platform::CpuFlags();
  for (const platform::CpuLevel& level : platform::CpuLevels())
    if (level.name != "auto" && (flags & level.mask) == level.mask) out.push_back(level);
  return out;
}

// Registers `name/level` unless the kernel at this level is one already registered at a weaker
// level (a level that brings nothing new for it).
template <class Fn, class... Args>
void Register(std::vector<const void*>& seen, const std::string& name, const platform::CpuLevel& level, Fn fn,
              void (*run)(benchmark::State&, Fn, Args...), Args... args) {
  const void* key = reinterpret_cast<const void*>(fn);
  if (std::find(seen.begin(), seen.end(), key) != seen.end()) return;
  seen.push_back(key);
  benchmark::RegisterBenchmark((name + "/" + std::string(level.name)).c_str(),
                               [=](benchmark::State& s) { run(s, fn, args...); });
}

void RegisterAll() {
  struct Seen {
    std::vector<const void*> transformCoded, transformDense, putCoded, putDense, putFirstRow, bgr24BottomUp, xrgb32;
  } seen;
  for (const platform::CpuLevel& level : Levels()) {
    IdctDsp idct{};
    InitIdctDsp(idct, level.mask);
    ColourDsp colour{};
    InitColourDsp(colour, level.mask);
    Register(seen.transformCoded, "idct_transform_coded", level, idct.transform, &Transform, false);
    Register(seen.transformDense, "idct_transform_dense", level, idct.transform, &Transform, true);
    Register(seen.putCoded, "idct_put_coded", level, idct.put.any, &Put, false, false);
    Register(seen.putDense, "idct_put_dense", level, idct.put.any, &Put, true, false);
    Register(seen.putFirstRow, "idct_put_first_row", level, idct.put.firstRow, &Put, false, true);
    Register(seen.bgr24BottomUp, "colour_YuvToBgr24BottomUp", level, colour.yuvToBgr24BottomUp, &Convert, size_t{3},
             size_t{kHeight});
    Register(seen.xrgb32, "colour_YuvToXrgb32", level, colour.yuvToXrgb32, &Convert, size_t{4}, size_t{kHeight});
  }
  // Converters without processor variants.
  const struct {
    const char* name;
    ForwardConverter fn;
    size_t bytesPerPixel, rows;
  } portableOnly[] = {{"colour_YuvToRgb555/none", YuvToRgb555, 2, kHeight},
                      {"colour_YuvToRgb565/none", YuvToRgb565, 2, kHeight},
                      {"colour_YuvToBgr565/none", YuvToBgr565, 2, kHeight},
                      {"colour_YuvToBgr24/none", YuvToBgr24, 3, kHeight},
                      {"colour_YuvToBgr24FieldBottomUp/none", YuvToBgr24FieldBottomUp, 3, 2 * kHeight},
                      {"colour_MakeAviFrame/none", MakeAviFrame, 3, 2 * kHeight}};
  for (const auto& c : portableOnly)
    benchmark::RegisterBenchmark(c.name, [c](benchmark::State& s) { Convert(s, c.fn, c.bytesPerPixel, c.rows); });
}

}  // namespace

int main(int argc, char** argv) {
  orvane::bench::TakeCpuOptionOrExit(&argc, argv);
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
