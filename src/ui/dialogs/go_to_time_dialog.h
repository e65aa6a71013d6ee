// "Go to Time...": a date-and-time box between the recording's first and last times; OK
// moves playback to the first block at or after the chosen time.
#pragma once

#include <QDialog>
#include <cstdint>

#include "stream/frame_time.h"
#include "stream/recording_source.h"

class QDateTimeEdit;
class QLabel;

namespace orvane::ui {

// The times the dialog starts from: the current frame's `shown` (or the first block's, when
// no frame has been shown yet: nullptr) and the recording's first and last. False when the
// source holds no good block.
struct GoToTimeRange {
  stream::FrameTime start, first, last;
};
bool FindGoToTimeRange(const stream::RecordingSource& source, const stream::FrameTime* shown, GoToTimeRange* range);

// The position of the first block of `source` at or after `time`; false when there is none.
bool FindTimePosition(const stream::RecordingSource& source, const stream::FrameTime& time, uint64_t* position);

class GoToTimeDialog : public QDialog {
 public:
  explicit GoToTimeDialog(const GoToTimeRange& range, QWidget* parent = nullptr);
  stream::FrameTime Time() const;
  QDateTimeEdit* TimeBox() const { return time_; }
  QLabel* FirstLabel() const { return first_; }
  QLabel* LastLabel() const { return last_; }

 private:
  QDateTimeEdit* time_;
  QLabel* first_;
  QLabel* last_;
};

}  // namespace orvane::ui
