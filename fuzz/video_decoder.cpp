// Fuzzes the video decoder's header check, slice index and slice decoding on arbitrary bytes.
//
// The first input byte picks the stream flavour (bits 0-2, taken modulo 7) and a mode (bit 3).
// Plain mode hands the rest to ParseFrame as a frame. Structured mode builds a frame around
// the rest: a start code, two header bytes, then 14 or 17 slice start codes with the input cut
// into their bodies, so that random bytes reach the slice decoder instead of failing the
// slice count. Either way DecodeFrame runs whatever ParseFrame said, as a careless caller
// would, into a picture buffer of the engine's size, and the check without decoding
// (FrameDecodes) must agree with it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/video_decoder.h"

namespace {

constexpr size_t kPictureBytes = 414720;

struct State {
  orvane::codec::VideoDecoder decoders[7];
  std::vector<uint8_t> picture = std::vector<uint8_t>(kPictureBytes, 0);
  State() {
    for (int f = 0; f < 7; ++f) decoders[f].Init(f);
  }
};

void Run(orvane::codec::VideoDecoder& d, const uint8_t* data, size_t size, uint8_t* picture) {
  const uint32_t length = static_cast<uint32_t>(size);
  // The return value is ignored on purpose: decoding after a rejection must be safe too.
  d.ParseFrame(data, length);
  // The survey's check without decoding must give decoding's verdict on every input.
  const bool checked = d.FrameDecodes(data, length);
  if (checked != (d.DecodeFrame(data, length, picture) != 0)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static State state;
  if (size < 1 || size > (1u << 20)) return 0;
  const int flavour = (data[0] & 7) % 7;
  orvane::codec::VideoDecoder& d = state.decoders[flavour];
  ++data, --size;

  if (!(data[-1] & 8)) {
    // A heap copy of the exact size, so any overread is caught.
    std::vector<uint8_t> frame(data, data + size);
    Run(d, frame.data(), frame.size(), state.picture.data());
    return 0;
  }
  if (size < 3) return 0;
  const int slices = (data[0] & 1) ? 17 : 14;
  std::vector<uint8_t> frame = {0x00, 0x00, 0x01, static_cast<uint8_t>((data[0] & 2) ? 0xF9 : 0xF8), data[1],
                                data[2]};
  data += 3, size -= 3;
  const size_t chunk = size / static_cast<size_t>(slices);
  for (int s = 0; s < slices; ++s) {
    frame.insert(frame.end(), {0x00, 0x00, 0x01});
    const uint8_t* body = data + static_cast<size_t>(s) * chunk;
    const size_t n = (s == slices - 1) ? size - static_cast<size_t>(s) * chunk : chunk;
    frame.insert(frame.end(), body, body + n);
  }
  Run(d, frame.data(), frame.size(), state.picture.data());
  return 0;
}
