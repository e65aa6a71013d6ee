// The compressors behind the names of video_compressor.h: which FFmpeg encoders serve each one
// and the pixel format it is fed.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixfmt.h>
}

namespace orvane::avi {

struct CompressorEntry {
  const char* name;
  const char* description;
  // FFmpeg encoders to try, best first; empty for full frames, which are stored as given.
  const char* encoders[3];
  // The pixel format the encoder is fed when it takes it; otherwise the encoder's nearest.
  AVPixelFormat preferredFormat;
  bool lossless;
};

// The entry for `name`, or nullptr.
const CompressorEntry* FindCompressorEntry(const char* name);
// The first encoder of `entry` that this FFmpeg build has; nullptr for full frames or when none.
const AVCodec* FindCompressorEncoder(const CompressorEntry& entry);
// Whether this build can write `entry`.
bool CompressorAvailable(const CompressorEntry& entry);

}  // namespace orvane::avi
