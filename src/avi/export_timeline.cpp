#include "avi/export_timeline.h"

#include <cstddef>

namespace orvane::avi {
namespace {

// Enough for pictures one millisecond apart: every frame is shorter than the gap between two.
constexpr int kHighestRate = 1000;

// Pictures in step at `rate`.
size_t InStepCount(const std::vector<uint64_t>& timesMs, int rate) {
  ExportTimeline timeline(rate);
  size_t count = 0;
  for (uint64_t ms : timesMs) {
    const uint64_t frame = timeline.Place(ms);
    count += frame * 1000 < ms * static_cast<uint64_t>(rate) + 1000;
  }
  return count;
}

}  // namespace

uint64_t ExportTimeline::Place(uint64_t ms) {
  const uint64_t covering = ms * static_cast<uint64_t>(rate_) / 1000;
  const uint64_t frame = covering >= next_ ? covering : next_;
  // Shown at frame / rate seconds, due at ms / 1000: less than one frame late.
  if (frame * 1000 >= ms * static_cast<uint64_t>(rate_) + 1000) inStep_ = false;
  next_ = frame + 1;
  return frame;
}

int ChooseExportRate(const std::vector<uint64_t>& timesMs, int playerRate) {
  if (playerRate > 0 && InStepCount(timesMs, playerRate) == timesMs.size()) return playerRate;
  int best = 1;
  size_t bestCount = 0;
  for (int rate = 1; rate <= kHighestRate; ++rate) {
    const size_t count = InStepCount(timesMs, rate);
    if (count == timesMs.size()) return rate;
    if (count > bestCount) {
      best = rate;
      bestCount = count;
    }
  }
  return best;
}

}  // namespace orvane::avi
