// Time per 8x8 block of each inverse transform this build carries.
//
// Two block sets: "coded" blocks look like the slice decoder's (a DC of 8 * d and a few
// low-frequency AC values, so many rows and columns are DC-only and the portable transform
// takes its shortcut), "dense" blocks have every coefficient set (no shortcut). Each
// iteration copies one block into the aligned work block and transforms it in place; the copy
// of 128 bytes is part of the figure, as it is part of the decoder's work too.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "codec/idct.h"

namespace {

using orvane::codec::IdctFn;
using orvane::codec::IdctFunction;
using orvane::codec::IdctKind;
using orvane::codec::IdctPut;
using orvane::codec::IdctPutFn;
using orvane::codec::IdctPutFunctions;

struct alignas(16) Block {
  std::array<int16_t, 64> v{};
};

std::vector<Block> MakeBlocks(bool dense) {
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
  }
  return blocks;
}

void BM_Idct(benchmark::State& state, IdctKind kind, bool dense) {
  const IdctFn fn = IdctFunction(kind);
  if (fn == nullptr) {
    state.SkipWithError("not in this build");
    return;
  }
  const std::vector<Block> blocks = MakeBlocks(dense);
  Block work;
  size_t i = 0;
  for (auto _ : state) {
    std::memcpy(work.v.data(), blocks[i].v.data(), sizeof work.v);
    fn(work.v.data());
    benchmark::DoNotOptimize(work);
    i = (i + 1) % blocks.size();
  }
  state.SetItemsProcessed(state.iterations());
}

// The slice decoder's form: transform, saturating store into a picture line of 640 and the
// clear of the block, from the same blocks. `firstRow` keeps only row 0 of each block, as the
// decoder does for blocks whose coefficients stay there, and runs the short form.
void BM_IdctPut(benchmark::State& state, IdctKind kind, bool dense, bool firstRow) {
  const IdctPut put = IdctPutFunctions(kind);
  if (put.any == nullptr) {
    state.SkipWithError("not in this build");
    return;
  }
  std::vector<Block> blocks = MakeBlocks(dense);
  if (firstRow)
    for (Block& b : blocks) std::fill(b.v.begin() + 8, b.v.end(), int16_t{0});
  const IdctPutFn fn = firstRow ? put.firstRow : put.any;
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
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(BM_IdctPut, portable_coded, IdctKind::Portable, false, false);
BENCHMARK_CAPTURE(BM_IdctPut, portable_dense, IdctKind::Portable, true, false);
BENCHMARK_CAPTURE(BM_IdctPut, portable_first_row, IdctKind::Portable, false, true);
BENCHMARK_CAPTURE(BM_IdctPut, sse2_coded, IdctKind::Sse2, false, false);
BENCHMARK_CAPTURE(BM_IdctPut, sse2_dense, IdctKind::Sse2, true, false);
BENCHMARK_CAPTURE(BM_IdctPut, sse2_first_row, IdctKind::Sse2, false, true);

BENCHMARK_CAPTURE(BM_Idct, portable_coded, IdctKind::Portable, false);
BENCHMARK_CAPTURE(BM_Idct, portable_dense, IdctKind::Portable, true);
BENCHMARK_CAPTURE(BM_Idct, sse2_coded, IdctKind::Sse2, false);
BENCHMARK_CAPTURE(BM_Idct, sse2_dense, IdctKind::Sse2, true);

}  // namespace

BENCHMARK_MAIN();
