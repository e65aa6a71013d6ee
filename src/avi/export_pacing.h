// When the composed frames of a Player-mode capture go into the AVI file.
//
// The file declares a constant rate R; frame k stands for [k / R, (k + 1) / R) seconds of the
// capture. A frame shows the composition as it stood when its time ran out: frames repeat
// while no new picture came, and of several pictures within one frame the latest composition
// wins. So the video lasts as long as the capture, whichever order and pace the pictures of
// the channels come in.
//
// Use: Start when the capture begins; before each new picture is composed, write FramesDue
// copies of the composition as it stands; when the capture ends, write FramesAtEnd copies.
// Times are the process's millisecond tick, which wraps at 2^32.
#pragma once

#include <cstdint>

namespace orvane::avi {

class ExportPacing {
 public:
  void Start(int rate, uint32_t nowMs);
  // Frames whose time has run out by `nowMs` and are not written yet; counts them as written.
  uint64_t FramesDue(uint32_t nowMs);
  // Frames still to write when the capture ends at `nowMs`, so that the video is as long as
  // the capture to the nearest frame; counts them as written. At least one when a picture was
  // composed since the last frame (`pending`), so that no picture is lost at the end.
  uint64_t FramesAtEnd(uint32_t nowMs, bool pending);
  uint64_t Written() const { return written_; }
  int Rate() const { return rate_; }

 private:
  uint64_t ElapsedMs(uint32_t nowMs);

  int rate_ = 1;
  uint32_t startMs_ = 0;
  uint32_t lastMs_ = 0;
  uint64_t elapsedMs_ = 0;  // from the start to the latest time seen, across wraps of the tick
  uint64_t written_ = 0;
};

}  // namespace orvane::avi
