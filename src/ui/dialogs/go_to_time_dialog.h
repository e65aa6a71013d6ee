// "Go to Time...": a date-and-time box between the recording's first and last times; OK
// moves playback to the first block at or after the chosen time.
#pragma once

// The core's headers come before Qt's, whose keyword macros would rewrite names in them.
#include "engine/playback_engine.h"
#include "stream/frame_time.h"

#include <QDialog>

class QDateTimeEdit;
class QLabel;

namespace orvane::ui {

// The times the dialog starts from: the current frame's (or the first block's, when no frame
// has been shown yet) and the recording's first and last. False when the source holds no
// good block.
struct GoToTimeRange {
  stream::FrameTime start, first, last;
};
bool FindGoToTimeRange(const engine::PlaybackEngine& engine, GoToTimeRange* range);

// Seeks the engine to the first block at or after `time`; false when nothing was found.
bool SeekToTime(engine::PlaybackEngine& engine, const stream::FrameTime& time);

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
