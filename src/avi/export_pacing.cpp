#include "avi/export_pacing.h"

namespace orvane::avi {

void ExportPacing::Start(int rate, uint32_t nowMs) {
  rate_ = rate > 0 ? rate : 1;
  startMs_ = nowMs;
  lastMs_ = nowMs;
  elapsedMs_ = 0;
  written_ = 0;
}

uint64_t ExportPacing::ElapsedMs(uint32_t nowMs) {
  // Unsigned differences step over the tick's wrap. A time before the last one seen (a caller
  // on another thread that read the tick a moment earlier) changes nothing: time does not
  // run back.
  const uint32_t step = nowMs - lastMs_;
  if (step < 0x80000000u) {
    elapsedMs_ += step;
    lastMs_ = nowMs;
  }
  return elapsedMs_;
}

uint64_t ExportPacing::FramesDue(uint32_t nowMs) {
  const uint64_t ended = ElapsedMs(nowMs) * static_cast<uint64_t>(rate_) / 1000;
  if (ended <= written_) return 0;
  const uint64_t due = ended - written_;
  written_ = ended;
  return due;
}

uint64_t ExportPacing::FramesAtEnd(uint32_t nowMs, bool pending) {
  uint64_t total = (ElapsedMs(nowMs) * static_cast<uint64_t>(rate_) + 500) / 1000;
  if (pending && total <= written_) total = written_ + 1;
  if (total <= written_) return 0;
  const uint64_t due = total - written_;
  written_ = total;
  return due;
}

}  // namespace orvane::avi
