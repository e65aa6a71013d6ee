/*
 * Sets up the dialog from the first and last block times of the recording, turns a chosen time
 * into a block position, and shows a date-time box limited to that span. Callers fill
 * GoToTimeRange with FindGoToTimeRange, run the dialog, then pass Time() to FindTimePosition.
 */
#include "ui/dialogs/go_to_time_dialog.h"

#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

#include "stream/time_seek.h"
#include "ui/dialogs/frame_time_qt.h"

namespace orvane::ui {

bool FindGoToTimeRange(const stream::RecordingSource& source, const stream::FrameTime* shown, GoToTimeRange* range) {
  stream::RecordingTimeSpan span;
  if (!stream::FindRecordingTimeSpan(source, &span)) return false;
  stream::BlockTimeToFrameTime(span.first.time, &range->first);
  stream::BlockTimeToFrameTime(span.last.time, &range->last);
  // A null or invalid shown time falls back to the time of the first block.
  range->start = shown != nullptr && stream::IsValidFrameTime(*shown) ? *shown : range->first;
  return true;
}

bool FindTimePosition(const stream::RecordingSource& source, const stream::FrameTime& time, uint64_t* position) {
  stream::TimeSeekResult found;
  if (!stream::FindBlockAtTime(source, stream::FrameTimeToBlockTime(time), &found)) return false;
  *position = found.block.position;
  return true;
}

GoToTimeDialog::GoToTimeDialog(const GoToTimeRange& range, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Go to Time"));
  auto* form = new QFormLayout(this);
  time_ = new QDateTimeEdit(this);
  // UTC matches FrameTimeToQt, so the fields that Time() reads back are the ones shown.
  time_->setTimeSpec(Qt::UTC);
  time_->setDisplayFormat(kFrameTimeShownFormat);
  const QDateTime first = FrameTimeToQt(range.first), last = FrameTimeToQt(range.last);
  // The range is applied only to a valid, ordered pair; otherwise the box keeps its default range.
  if (first.isValid() && last.isValid() && first <= last) time_->setDateTimeRange(first, last);
  time_->setDateTime(FrameTimeToQt(range.start));
  first_ = new QLabel(first.toString(kFrameTimeShownFormat), this);
  last_ = new QLabel(last.toString(kFrameTimeShownFormat), this);
  form->addRow(QStringLiteral("Time:"), time_);
  form->addRow(QStringLiteral("First:"), first_);
  form->addRow(QStringLiteral("Last:"), last_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
}

// Reads the edited fields back as a frame time, with dayOfWeek mapping Qt's Sunday (7) to 0.
stream::FrameTime GoToTimeDialog::Time() const { return FrameTimeFromQt(time_->dateTime()); }

}  // namespace orvane::ui
