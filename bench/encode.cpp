// Encoder speed: one forward DCT, a key picture and a conditional-replenishment picture of
// the moving test pattern.
#include <benchmark/benchmark.h>

#include <vector>

#include "codec/encode/fdct.h"
#include "codec/encode/test_pattern.h"
#include "codec/encode/video_encoder.h"
#include "cpu_option.h"

namespace enc = orvane::codec::encode;

// Times one 8 × 8 forward DCT on the block at row 8, column 16 of a pattern picture 640 pixels
// wide, read with a stride of 640.
static void BM_ForwardDct(benchmark::State& state) {
  std::vector<uint8_t> pic(enc::PictureSize(272));
  enc::DrawTestPattern(3, 1.0, 640, 272, pic.data());
  double out[64];
  for (auto _ : state) {
    enc::ForwardDct(pic.data() + 640 * 8 + 16, 640, out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_ForwardDct);

static void BM_EncodePicture(benchmark::State& state) {
  const bool key = state.range(0) != 0;
  enc::VideoEncoder encoder(272);
  std::vector<uint8_t> a(enc::PictureSize(272)), b(a.size()), frame;
  enc::DrawTestPattern(3, 1.0, 640, 272, a.data());
  enc::DrawTestPattern(3, 1.04, 640, 272, b.data());
  // An untimed first encode, so the timed loop never starts from a fresh encoder.
  encoder.Encode(a.data(), enc::FrameHeader{}, &frame);
  size_t bytes = 0, n = 0;
  for (auto _ : state) {
    frame.clear();
    // Alternating pictures, so that each non-key picture has changes to code.
    encoder.Encode((++n % 2) ? b.data() : a.data(), enc::FrameHeader{.key = key}, &frame);
    bytes += frame.size();
  }
  // bytes/picture is the mean coded size, and pictures/s is divided by elapsed time through
  // kIsRate.
  state.counters["bytes/picture"] = benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
  state.counters["pictures/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Arg 1 times key pictures, and Arg 0 times conditional-replenishment pictures.
BENCHMARK(BM_EncodePicture)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

ORVANE_BENCHMARK_MAIN()
