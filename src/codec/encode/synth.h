// Makes whole recordings from the encoder's pictures and tones: the recording-file form
// (4096-byte blocks with times, channel mask and gap; video frames of format 5 with key,
// non-key and dual-channel pictures; A-law audio frames) or the network-stream form (the
// recorder's live stream: format-2 video frames with a key flag and a frame counter, audio
// packets, no blocks).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "codec/encode/video_encoder.h"

namespace orvane::codec::encode {

struct SynthOptions {
  int channels = 16;         // video channels 1..16 (the network form carries one)
  int seconds = 10;          // playing time
  int height = 272;          // 224 or 272
  int quantiser = 3;         // 1..14
  std::string y4mPath;       // a .y4m file to show instead of the built-in patterns
  bool network = false;      // the network-stream form instead of a recording file
  int audioChannels = 1;     // A-law tones on audio kinds 0..n-1 (0..4; the network form has one)
  bool dual = true;          // also dual-channel pictures (two channels side by side)
  int picturesPerVisit = 4;  // pictures in a row for one channel: a key picture, then non-key ones
  int gap = 1;               // frame periods between pictures (1..127), as the block headers carry it
  uint32_t startTime = 1767225600;  // block time of the first picture: 2026-01-01 00:00:00 UTC
};

struct SynthSummary {
  int videoFrames = 0;
  int keyFrames = 0;
  int dualFrames = 0;
  int audioFrames = 0;
  int coarserFrames = 0;  // frames written with a coarser quantiser to stay within 131072 bytes
  int skippedMacroblocks = 0;
  uint64_t bytes = 0;
  size_t largestFrame = 0;
};

// Optional look into each video frame as it is written: the frame bytes, its header and
// the picture a decoder that decoded every frame so far into one buffer now holds.
using SynthVideoObserver =
    std::function<void(const std::vector<uint8_t>& frame, const FrameHeader& header, const uint8_t* picture)>;

enum class SynthStatus { kOk, kBadOptions, kInputError, kWriteError, kEncodeError };

// Video interval of one frame period for the picture height (format-5 playback pacing).
double FramePeriodSeconds(int height);

// Writes the recording through `write` (which returns false on a write failure). On
// failure `error` holds one line.
SynthStatus Synthesize(const SynthOptions& options, const std::function<bool(const uint8_t*, size_t)>& write,
                       SynthSummary* summary, std::string* error, const SynthVideoObserver& observer = {});

}  // namespace orvane::codec::encode
