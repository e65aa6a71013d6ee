// The sizes a frame header can claim, through what happens to a decoded picture: the split of
// a dual picture into its halves, the colour conversion to every surface layout, the AVI
// frame of an export and the read-back of a surface.
//
// The picture, the halves and the destinations are the buffers the engine, the display and
// the export use, each ending where its size ends, so that a size claimed by a header that
// does not fit them is caught by the sanitizers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/colour_convert.h"
#include "codec/dual_picture.h"
#include "codec/video_decoder.h"

namespace {

using namespace orvane::codec;

constexpr size_t kPictureBytes = 414720;  // the engine's picture buffer
constexpr size_t kMaxSurfaceBytes = 640 * 272 * 4;
constexpr size_t kMaxFrameBytes = 640 * 272 * 2 * 3;

// The last `n` bytes of `buffer`: a write or read past a size that does not fit runs into
// the sanitizer's red zone after the buffer.
uint8_t* Tail(std::vector<uint8_t>& buffer, size_t n) {
  if (n > buffer.size()) std::abort();
  return buffer.data() + buffer.size() - n;
}

void Convert(int which, const uint8_t* picture, int width, int height) {
  static std::vector<uint8_t> surface(kMaxSurfaceBytes), frame(kMaxFrameBytes);
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  if (which < 5) {
    const auto format = static_cast<SurfaceFormat>(1 + which);
    const size_t bytes = w * h * static_cast<size_t>(SurfaceBytesPerPixel(format));
    uint8_t* out = Tail(surface, bytes);
    ForwardConverterFor(format)(out, picture, width, height);
    // The read-back of what was drawn, as an export from the surface does.
    ReverseConverterFor(format)(Tail(frame, w * h * 3), out, width, height);
    return;
  }
  switch (which) {
    case 5:
      YuvToBgr24BottomUp(Tail(frame, w * h * 3), picture, width, height);
      break;
    case 6:
      YuvToBgr24FieldBottomUp(Tail(frame, w * 2 * h * 3), picture, width, height);
      break;
    default:
      MakeAviFrame(Tail(frame, w * 2 * h * 3), picture, width, height);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<uint8_t> picture(kPictureBytes);
  static std::vector<uint8_t> halfA(kHalfPictureSize), halfB(kHalfPictureSize);
  static VideoDecoder decoders[7];
  static bool initialised = [] {
    for (int f = 0; f < 7; ++f) decoders[f].Init(f);
    return true;
  }();
  (void)initialised;
  if (size < 5) return 0;

  // A frame of start codes only: the header bytes and the number of slices decide the size.
  VideoDecoder& d = decoders[data[0] % 7];
  const int slices = data[1] % 20;
  std::vector<uint8_t> header = {0x00, 0x00, 0x01, static_cast<uint8_t>(0xF8 | (data[0] >> 7)), data[2], data[3], 0xFF};
  for (int s = 0; s < slices; ++s) header.insert(header.end(), {0x00, 0x00, 0x01, 0x00, 0xFF});
  d.ParseFrame(header.data(), static_cast<uint32_t>(header.size()));
  // Playback shows only what ParseFrame accepts; the sizes of the refused slice counts are
  // tried too, as a careless caller would use them.
  if (d.GetWidth() <= 0 || d.GetHeight() <= 0) return 0;

  // Every input splits; every 64th run also converts, with one converter. A conversion is a
  // whole pass over up to 174 080 pixels, a hundred times the cost of the rest, and the sizes
  // and converters make only 64 combinations, each met thousands of times in a short run. The
  // first run of a process converts, so an input that crashed converts again when it is run
  // alone.
  static uint64_t runs = 0;
  const bool convert = runs++ % 64 == 0;
  const int which = (data[1] / 20) % 8;
  if (convert) {
    // The picture's samples: the rest of the input, repeated (by doubling what is there).
    const size_t used = std::min(kPictureBytes, PictureBytes(d.GetWidth(), d.GetHeight()));
    size_t filled = std::min(size - 4, used);
    std::memcpy(picture.data(), data + 4, filled);
    for (; filled < used; filled *= 2) std::memcpy(&picture[filled], picture.data(), std::min(filled, used - filled));
  }
  ForEachShownPicture(d, picture.data(), halfA.data(), halfB.data(), [&](int, const uint8_t* shown, int width, int height) {
    if (convert) Convert(which, shown, width, height);
  });
  return 0;
}
