// Colour conversion of one 640 x 272 picture by every forward converter, and by each processor
// variant beside its portable twin.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "codec/colour_convert.h"

namespace {

using namespace orvane::codec;

// Every converter gets this picture size, and the output buffers are sized from it.
constexpr int kWidth = 640, kHeight = 272;

// Fills the picture with bytes from a fixed-seed generator, so each run converts the same input.
// It sizes the output as bytesPerPixel × kWidth × rows, e.g. 3 × 640 × 272 = 522240 bytes for
// 24-bit output. The colour tables are built before the timed loop, so building them is not
// counted.
void Run(benchmark::State& state, ForwardConverter convert, size_t bytesPerPixel, size_t rows) {
  std::vector<uint8_t> picture(PictureBytes(kWidth, kHeight));
  std::mt19937 rng(1);
  for (auto& b : picture) b = static_cast<uint8_t>(rng());
  std::vector<uint8_t> out(bytesPerPixel * kWidth * rows);
  BuildColourTables();
  for (auto _ : state) {
    convert(out.data(), picture.data(), kWidth, kHeight);
    // Together with ClobberMemory, this keeps the converter's writes from being optimised away.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());  // pictures
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(out.size()));
}

void Forward(benchmark::State& state, ForwardConverter convert, size_t bytesPerPixel) {
  Run(state, convert, bytesPerPixel, kHeight);
}

void Variant(benchmark::State& state, ColourIsa isa, bool bgr24BottomUp) {
  // Variants that are not compiled in are reported as skipped rather than timed.
  if (!ColourIsaBuilt(isa)) {
    state.SkipWithError("not in this build");
    return;
  }
  ColourDsp dsp{};
  InitColourDsp(dsp, isa);
  if (bgr24BottomUp)
    Run(state, dsp.yuvToBgr24BottomUp, 3, kHeight);
  else
    Run(state, dsp.yuvToXrgb32, 4, kHeight);
}

BENCHMARK_CAPTURE(Forward, YuvToRgb555, YuvToRgb555, 2);
BENCHMARK_CAPTURE(Forward, YuvToRgb565, YuvToRgb565, 2);
BENCHMARK_CAPTURE(Forward, YuvToBgr565, YuvToBgr565, 2);
BENCHMARK_CAPTURE(Forward, YuvToBgr24, YuvToBgr24, 3);
BENCHMARK_CAPTURE(Variant, YuvToXrgb32_portable, ColourIsa::Portable, false);
BENCHMARK_CAPTURE(Variant, YuvToXrgb32_sse2, ColourIsa::Sse2, false);
BENCHMARK_CAPTURE(Variant, YuvToBgr24BottomUp_portable, ColourIsa::Portable, true);
BENCHMARK_CAPTURE(Variant, YuvToBgr24BottomUp_sse2, ColourIsa::Sse2, true);
// These two get twice the rows, so Run is called directly: 3 × 640 × 544 = 1044480 output bytes.
BENCHMARK_CAPTURE(Run, YuvToBgr24FieldBottomUp, YuvToBgr24FieldBottomUp, 3, 2 * kHeight);
BENCHMARK_CAPTURE(Run, MakeAviFrame, MakeAviFrame, 3, 2 * kHeight);

}  // namespace

BENCHMARK_MAIN();
