// .y4m clips for `qrf synth --input`: the header, FRAME lines and pictures, then the range
// expansion and the scaling to the encoder's picture that a clip goes through.
//
// Whatever the bytes, a header that was accepted gives a size the frame buffer can hold, and
// every picture read fills exactly FrameSize() bytes (the sanitizers watch the rest).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "codec/encode/video_encoder.h"
#include "codec/encode/y4m_reader.h"

namespace enc = orvane::codec::encode;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  enc::Y4mReader reader;
  std::string error;
  if (!reader.OpenMemory(data, size, &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (reader.Width() <= 0 || reader.Height() <= 0) std::abort();
  // A picture larger than the input cannot be read whole; do not allocate tens of MiB for it.
  if (reader.FrameSize() > size) return 0;
  std::vector<uint8_t> raw(reader.FrameSize());
  static std::vector<uint8_t> scaled(static_cast<size_t>(enc::kPictureWidth) * 272 * 3 / 2);
  // Scaling to the encoder's whole picture costs more than all the parsing; every 64th run
  // does that, the others scale to a quarter of it (the same code, shrinking or growing
  // alike). The first run of a process is a whole one, so an input that crashed there crashes
  // again when run alone.
  static uint64_t runs = 0;
  const bool fullSize = runs++ % 64 == 0;
  const int outWidth = fullSize ? enc::kPictureWidth : enc::kPictureWidth / 4;
  for (int pass = 0; pass < 2; ++pass) {
    for (int frame = 0; frame < 4; ++frame) {
      if (!reader.ReadFrame(raw.data(), &error)) break;
      if (pass != 0 || frame != 0) continue;
      const size_t luma = static_cast<size_t>(reader.Width()) * reader.Height();
      if (!reader.FullRange()) enc::StudioToFullRange(raw.data(), luma, (reader.FrameSize() - luma) / 2);
      const int outHeight = (data[size - 1] & 1 ? 224 : 272) / (fullSize ? 1 : 4);
      enc::ScalePicture(raw.data(), reader.Width(), reader.Height(), scaled.data(), outWidth, outHeight);
    }
    if (!reader.Rewind()) std::abort();
  }
  return 0;
}
