// When the composed frames of a Player-mode capture reach the file.
#include "avi/export_pacing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::avi {
namespace {

// Replays pictures arriving at `arrivals` (ms after the start) and an end at `endMs`; returns,
// for every frame written, the index of the latest picture composed into it (-1: none yet).
std::vector<int> Replay(int rate, uint32_t startMs, const std::vector<uint32_t>& arrivals, uint32_t endMs) {
  ExportPacing pacing;
  pacing.Start(rate, startMs);
  std::vector<int> frames;
  int composed = -1;
  for (size_t i = 0; i < arrivals.size(); ++i) {
    for (uint64_t n = pacing.FramesDue(startMs + arrivals[i]); n > 0; --n) frames.push_back(composed);
    composed = static_cast<int>(i);
  }
  // The latest picture is always composed after the last frame written.
  for (uint64_t n = pacing.FramesAtEnd(startMs + endMs, composed >= 0); n > 0; --n) frames.push_back(composed);
  EXPECT_EQ(pacing.Written(), frames.size());
  return frames;
}

TEST(ExportPacing, FramesFollowTheClockWhateverThePicturesPace) {
  struct Case {
    const char* name;
    int rate;
    std::vector<uint32_t> arrivals;
    uint32_t endMs;
    std::vector<int> frames;
  };
  const std::vector<Case> cases = {
      // Frames of 100 ms: a picture repeats until the next one is due.
      {"one picture each 300 ms", 10, {0, 300, 600}, 900, {0, 0, 0, 1, 1, 1, 2, 2, 2}},
      // Sixteen channels' pictures in a burst within one frame: the frame shows the last state.
      {"a burst within one frame", 10, {0, 10, 20, 30, 40, 150}, 300, {4, 5, 5}},
      // Many more pictures than frames (the slow-motion fault wrote one frame per repeat).
      {"four pictures a frame", 5, {0, 50, 100, 150, 200, 250, 300, 350, 400, 450, 500, 550}, 600, {3, 7, 11}},
      // Until the first picture the frame is the capture's black one.
      {"the first picture comes late", 10, {250}, 400, {-1, -1, 0, 0}},
      // The end rounds to the nearest frame: 340 ms at 10 frames a second is 3 frames.
      {"the end rounds down", 10, {0}, 340, {0, 0, 0}},
      {"the end rounds up", 10, {0}, 360, {0, 0, 0, 0}},
      // A picture composed just before the end still reaches the file.
      {"a picture just before the end", 10, {0, 101}, 120, {0, 1}},
      {"a capture shorter than a frame", 3, {0, 10}, 100, {1}},
  };
  for (const auto& c : cases) EXPECT_EQ(Replay(c.rate, 1000, c.arrivals, c.endMs), c.frames) << c.name;
}

TEST(ExportPacing, LongCapturesKeepTheirLengthAcrossTheTicksWrap) {
  // 10 minutes at 25 frames a second, the tick wrapping half-way, pictures every 40 ms give or
  // take the jitter of a busy machine.
  const uint32_t start = 0xFFFFFFFFu - 300000;
  ExportPacing pacing;
  pacing.Start(25, start);
  uint64_t frames = 0;
  for (uint32_t t = 0; t < 600000; t += 40) frames += pacing.FramesDue(start + t + (t / 40) % 7);
  frames += pacing.FramesAtEnd(start + 600000, false);
  EXPECT_EQ(frames, 15000u);
  // A tick read a moment earlier on another thread does not take time back.
  EXPECT_EQ(pacing.FramesDue(start + 599000), 0u);
  EXPECT_EQ(pacing.Written(), 15000u);
}

}  // namespace
}  // namespace orvane::avi
