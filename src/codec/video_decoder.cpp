// Frame header, slice index and picture geometry of the recorder's video frames.
#include "codec/video_decoder.h"

#include <cstring>

#include "codec/slice_check.h"

namespace orvane::codec {
namespace {

constexpr int kFormatCount = 7;

// The picture size follows from the number of slices; 18 and more leave it unchanged.
bool GeometryForSlices(int count, int& width, int& height) {
  if (count <= 7) {
    width = 320, height = 112;
  } else if (count <= 9) {
    width = 320, height = 128;
  } else if (count <= 14) {
    width = 640, height = 224;
  } else if (count <= 17) {
    width = 640, height = 272;
  } else {
    return false;
  }
  return true;
}

}  // namespace

VideoDecoder::VideoDecoder() { SetIdct(SelectDecoder()); }

VideoDecoder::~VideoDecoder() = default;

int VideoDecoder::Init(int newFormat) {
  if (newFormat < 0 || newFormat >= kFormatCount) return 0;
  format = newFormat;
  quantiserScale = 0;
  pictureWidth = 0;
  pictureHeight = 0;
  sequenceValue = 0;
  SetIdct(SelectDecoder());
  return 1;
}

void VideoDecoder::SetIdct(IdctKind kind) {
  IdctFn fn = IdctFunction(kind);
  if (!fn) {
    kind = IdctKind::Portable;
    fn = IdctPortable;
  }
  idctKind_ = kind;
  slices_.SetIdct(kind);
}

uint32_t VideoDecoder::ParseFrame(const uint8_t* data, uint32_t length) {
  startCodeWindow = 0xFFFFFFFFu;
  if (!data || length <= 5) return 0;
  if (data[0] != 0 || data[1] != 0 || data[2] != 1 || (data[3] != 0xF8 && data[3] != 0xF9)) return 0;

  const uint8_t b4 = data[4];
  const int keyCode = data[3] == 0xF9;
  dualChannel = 0;
  switch (format) {
    case 0:
      channel = b4 & 7;
      if (channel >= 4) channel = 0;
      quantiserScale = (b4 >> 3) & 15;
      allBlocksCoded = b4 >> 7;
      break;
    case 2:
      channel = 0;
      quantiserScale = (b4 >> 3) & 15;
      allBlocksCoded = b4 >> 7;
      // A 6-byte frame has no byte 6 (and no slice: it is rejected below anyway).
      sequenceValue = static_cast<uint16_t>((data[5] << 8) | (length > 6 ? data[6] : 0));
      break;
    case 5: {
      channel = b4 & 15;
      quantiserScale = b4 >> 4;
      allBlocksCoded = keyCode;
      const uint8_t b5 = data[5];
      channelA = channel;
      dualChannel = b5 >> 7;
      channelB = (b5 >> 3) & 15;
      channelAAbsent = (b5 >> 2) & 1;
      channelBAbsent = (b5 >> 1) & 1;
      break;
    }
    case 1:
    case 3:
    case 4:
    case 6:
      channel = b4 & 15;
      quantiserScale = b4 >> 4;
      allBlocksCoded = keyCode;
      break;
    default:
      return 0;  // Init accepts only the flavours above
  }
  if (quantiserScale == 15) return 0;

  // Start codes are found by their 01 byte, which compressed data holds rarely, with memchr;
  // the two bytes before it must be 00. This finds exactly what a byte-by-byte pass with a
  // 32-bit window finds: the window starts as all ones, so a start code counts only when all
  // four of its bytes lie at offset 5 or later, that is, its 01 at offset 7 or later, and its
  // fourth byte must lie inside the frame.
  int found = 0;
  uint32_t stop = length;
  for (uint32_t one = 7; one + 1 < length; ++one) {
    const void* hit = std::memchr(data + one, 0x01, length - 1 - one);
    if (hit == nullptr) break;
    one = static_cast<uint32_t>(static_cast<const uint8_t*>(hit) - data);
    if (data[one - 1] != 0 || data[one - 2] != 0) continue;
    const uint8_t code = data[one + 1];
    if (code >= 0xF8 && code <= 0xFD) {  // next frame or an audio packet
      stop = one + 1;
      break;
    }
    if (found < kMaxSlices) sliceOffsets[found] = one - 2;
    ++found;
  }
  // The window as the search left it: the last four bytes it looked at.
  uint32_t window = 0xFFFFFFFFu;
  const uint32_t seen = stop < length ? stop + 1 : length;
  for (uint32_t i = seen >= 9 ? seen - 4 : 5; i < seen; ++i) window = (window << 8) | data[i];
  startCodeWindow = window;
  sliceCount = found;
  GeometryForSlices(found, pictureWidth, pictureHeight);
  return (found == 14 || found == 17) ? stop : 0;
}

SliceFrame VideoDecoder::ParsedSlices() const {
  SliceFrame frame;
  frame.quantiserScale = quantiserScale;
  frame.allBlocksCoded = allBlocksCoded;
  frame.width = pictureWidth;
  frame.height = pictureHeight;
  frame.sliceCount = sliceCount;
  frame.sliceOffsets = sliceOffsets;
  return frame;
}

int VideoDecoder::DecodeFrame(const uint8_t* data, uint32_t length, uint8_t* picture) {
  if (!data || !picture || length < 5 || quantiserScale == 0 || pictureWidth == 0 || pictureHeight == 0)
    return 0;
  return slices_.DecodeSlices(ParsedSlices(), picture, data, length);
}

bool VideoDecoder::FrameDecodes(const uint8_t* data, uint32_t length) const {
  return SlicesDecode(ParsedSlices(), data, length);
}

}  // namespace orvane::codec
