// Our half of the side-by-side decoding comparison with FFmpeg (bench/vs-ffmpeg).
//
//   bench_decode_loop encode IN.y4m OUT.frames QUANTISER   key pictures of a 640x272 clip
//   bench_decode_loop decode FRAMES [--bgr24]              one timed pass over all frames
//
// `decode` loads every frame first and then decodes them single-threaded with the
// processor's inverse transform, as the viewer does (no md5); with --bgr24 each picture is
// also converted for display. It prints "pictures N seconds S fps F".
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codec/colour_convert.h"
#include "codec/encode/video_encoder.h"
#include "codec/encode/y4m_reader.h"
#include "codec/video_decoder.h"

using namespace orvane::codec;

namespace {

int Encode(const char* in, const char* out, int quantiser) {
  encode::Y4mReader reader;
  std::string error;
  if (!reader.Open(in, &error)) {
    std::fprintf(stderr, "%s: %s\n", in, error.c_str());
    return 2;
  }
  if (reader.Width() != 640 || reader.Height() != 272) {
    std::fprintf(stderr, "%s: expected 640x272\n", in);
    return 2;
  }
  std::vector<uint8_t> picture(reader.FrameSize());
  encode::VideoEncoder encoder(272);
  encoder.SetQuantiser(quantiser);
  FILE* f = std::fopen(out, "wb");
  if (f == nullptr) return 1;
  uint64_t bytes = 0, frames = 0;
  std::vector<uint8_t> frame;
  while (reader.ReadFrame(picture.data(), &error)) {
    if (!reader.FullRange()) encode::StudioToFullRange(picture.data(), 640 * 272, 320 * 136);
    frame.clear();
    encode::FrameHeader header;
    header.key = true;
    if (encoder.Encode(picture.data(), header, &frame) != encode::EncodeStatus::kOk) return 1;
    const uint32_t n = static_cast<uint32_t>(frame.size());
    std::fwrite(&n, 4, 1, f);
    std::fwrite(frame.data(), 1, n, f);
    bytes += n;
    ++frames;
  }
  std::fclose(f);
  std::printf("frames %llu bytes %llu\n", static_cast<unsigned long long>(frames), static_cast<unsigned long long>(bytes));
  return 0;
}

int Decode(const char* path, bool bgr24) {
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return 2;
  std::vector<std::vector<uint8_t>> frames;
  for (uint32_t n; std::fread(&n, 4, 1, f) == 1;) {
    if (n > (1u << 20)) return 2;
    frames.emplace_back(n);
    if (std::fread(frames.back().data(), 1, n, f) != n) return 2;
  }
  std::fclose(f);
  VideoDecoder decoder;
  decoder.Init(5);  // the processor's transform
  std::unique_ptr<uint8_t[]> picture(new uint8_t[414720]());
  std::unique_ptr<uint8_t[]> rgb(new uint8_t[640 * 272 * 3]);
  uint64_t shown = 0;
  const auto start = std::chrono::steady_clock::now();
  for (const auto& frame : frames) {
    const uint32_t n = static_cast<uint32_t>(frame.size());
    if (decoder.ParseFrame(frame.data(), n) == 0 || decoder.DecodeFrame(frame.data(), n, picture.get()) == 0) continue;
    if (bgr24) YuvToBgr24BottomUp(rgb.get(), picture.get(), decoder.GetWidth(), decoder.GetHeight());
    ++shown;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("pictures %llu seconds %.4f fps %.1f\n", static_cast<unsigned long long>(shown), seconds,
              static_cast<double>(shown) / seconds);
  return shown == frames.size() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 5 && std::strcmp(argv[1], "encode") == 0) return Encode(argv[2], argv[3], std::atoi(argv[4]));
  if (argc >= 3 && std::strcmp(argv[1], "decode") == 0)
    return Decode(argv[2], argc >= 4 && std::strcmp(argv[3], "--bgr24") == 0);
  std::fprintf(stderr, "usage: bench_decode_loop encode IN.y4m OUT.frames Q | decode FRAMES [--bgr24]\n");
  return 2;
}
