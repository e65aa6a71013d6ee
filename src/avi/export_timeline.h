// Where the pictures of an exported channel go on the AVI file's constant frame rate, so that
// the video keeps time with playback and with the sound.
//
// Each picture is due at the time playback at speed 1 shows it (milliseconds from the start).
// Frame k of a file at R frames per second covers [k / R, (k + 1) / R) seconds; a picture goes to
// the frame that covers its time, or, when the previous picture already took that frame, to the
// frame after the previous picture's. Frames between two pictures repeat the earlier one. A
// picture is in step when it is shown less than one frame after it is due.
#pragma once

#include <cstdint>
#include <vector>

namespace orvane::avi {

class ExportTimeline {
 public:
  explicit ExportTimeline(int rate) : rate_(rate > 0 ? rate : 1) {}

  int Rate() const { return rate_; }
  // The frame for the next picture, due at `ms`; the pictures must come in playback order.
  uint64_t Place(uint64_t ms);
  // Whether every picture placed so far was in step.
  bool InStep() const { return inStep_; }
  // Frames that make a video of `ms` milliseconds, to the nearest frame.
  uint64_t FramesFor(uint64_t ms) const { return (ms * static_cast<uint64_t>(rate_) + 500) / 1000; }

 private:
  int rate_;
  uint64_t next_ = 0;  // the first frame no picture has taken
  bool inStep_ = true;
};

// The rate of an export whose pictures are due at `timesMs` (in playback order): `playerRate`
// (the viewer's rule for the recording) when it keeps every picture in step, else the lowest
// whole rate that does. Pictures due at the same millisecond can never all be in step; then the
// rate is the one that keeps the most of them within one frame, the lowest among equals.
int ChooseExportRate(const std::vector<uint64_t>& timesMs, int playerRate);

}  // namespace orvane::avi
