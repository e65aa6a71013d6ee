// Picture decoding speed: ParseFrame + DecodeFrame of key and non-key pictures made by our
// encoder from the moving test pattern, for each inverse transform this build has.
//
// Arguments: picture height (224 or 272), quantiser scale, transform (IdctKind as int).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codec/encode/test_pattern.h"
#include "codec/encode/video_encoder.h"
#include "codec/video_decoder.h"
#include "cpu_option.h"

namespace {

using namespace orvane::codec;

// One output size serves both heights that the benchmarks use.
constexpr size_t kPictureBytes = 414720;
// With the key picture this makes a clip of 25 pictures, at pattern times 0 to 0.96 s in 0.04 s
// steps.
constexpr int kNonKeyFrames = 24;

struct Clip {
  std::vector<uint8_t> key;
  std::vector<std::vector<uint8_t>> nonKey;  // follow `key`, 40 ms apart
};

// Encodes in order, so each non-key picture follows the ones before it in the same encoder. Any
// failed encode returns an empty Clip, which callers detect by its empty key.
Clip MakeClip(int height, int scale) {
  encode::VideoEncoder encoder(height);
  encoder.SetQuantiser(scale);
  std::vector<uint8_t> source(encode::PictureSize(height));
  Clip clip;
  for (int i = 0; i <= kNonKeyFrames; ++i) {
    encode::DrawTestPattern(3, 0.04 * i, encode::kPictureWidth, height, source.data());
    encode::FrameHeader header;
    header.key = i == 0;
    header.channel = 3;
    std::vector<uint8_t> frame;
    if (encoder.Encode(source.data(), header, &frame) != encode::EncodeStatus::kOk) return {};
    if (i == 0)
      clip.key = std::move(frame);
    else
      clip.nonKey.push_back(std::move(frame));
  }
  return clip;
}

bool Prepare(benchmark::State& state, VideoDecoder& decoder) {
  const auto kind = static_cast<IdctKind>(state.range(2));
  // There are two reasons to skip: the transform is not compiled in, or its enum value is above
  // what SelectDecoder reports. The second check relies on IdctKind being ordered from Portable
  // upward.
  if (!IdctFunction(kind)) {
    state.SkipWithError("transform not in this build");
    return false;
  }
  if (static_cast<int>(kind) > static_cast<int>(SelectDecoder())) {
    state.SkipWithError("transform masked off by --cpu or the processor");
    return false;
  }
  decoder.Init(5);
  decoder.SetIdct(kind);
  state.SetLabel(std::string(IdctName(kind)));
  return true;
}

// Each iteration decodes every frame in the given order into the same picture. A frame that fails
// parsing or decoding ends the whole benchmark, and the bytes counted are the compressed input.
void DecodeAll(benchmark::State& state, const std::vector<const std::vector<uint8_t>*>& frames) {
  VideoDecoder decoder;
  if (!Prepare(state, decoder)) return;
  std::vector<uint8_t> picture(kPictureBytes, 0);
  int64_t bytes = 0;
  for (auto _ : state) {
    for (const std::vector<uint8_t>* f : frames) {
      const auto n = static_cast<uint32_t>(f->size());
      if (decoder.ParseFrame(f->data(), n) == 0 || decoder.DecodeFrame(f->data(), n, picture.data()) != 1) {
        state.SkipWithError("frame refused");
        return;
      }
      bytes += n;
    }
    benchmark::DoNotOptimize(picture.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(frames.size()));
  state.SetBytesProcessed(bytes);
}

void BM_DecodeKeyPicture(benchmark::State& state) {
  const Clip clip = MakeClip(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (clip.key.empty()) return state.SkipWithError("encoder failed");
  DecodeAll(state, {&clip.key});
}

void BM_DecodeNonKeyPictures(benchmark::State& state) {
  const Clip clip = MakeClip(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (clip.key.empty()) return state.SkipWithError("encoder failed");
  // Only the 24 non-key frames are timed here; the key frame is never decoded.
  std::vector<const std::vector<uint8_t>*> frames;
  for (const auto& f : clip.nonKey) frames.push_back(&f);
  DecodeAll(state, frames);
}

// The header check and slice search alone.
void BM_ParseFrame(benchmark::State& state) {
  const Clip clip = MakeClip(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (clip.key.empty()) return state.SkipWithError("encoder failed");
  // There is no Prepare here, so no transform is chosen and the idct argument goes unused.
  VideoDecoder decoder;
  decoder.Init(5);
  for (auto _ : state) benchmark::DoNotOptimize(decoder.ParseFrame(clip.key.data(), static_cast<uint32_t>(clip.key.size())));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(clip.key.size()));
}

// This runs while benchmarks register, before main takes --cpu, so it can only drop transforms
// that are not compiled in; the --cpu mask is checked in Prepare. With two transforms built, it
// adds 2 heights × 2 scales × 2 = 8 runs.
void Transforms(benchmark::internal::Benchmark* b) {
  for (int height : {224, 272})
    for (int scale : {2, 8})
      for (IdctKind kind : {IdctKind::Portable, IdctKind::Mmx, IdctKind::Sse, IdctKind::Sse2, IdctKind::Avx2})
        if (IdctFunction(kind)) b->Args({height, scale, static_cast<int>(kind)});
  b->ArgNames({"height", "q", "idct"});
}

BENCHMARK(BM_DecodeKeyPicture)->Apply(Transforms);
BENCHMARK(BM_DecodeNonKeyPictures)->Apply(Transforms);
BENCHMARK(BM_ParseFrame)->Args({272, 2, 0})->ArgNames({"height", "q", "idct"});

}  // namespace

// Takes the --cpu option out of the arguments before the benchmarks run.
ORVANE_BENCHMARK_MAIN()
