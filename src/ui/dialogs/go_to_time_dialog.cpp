#include "ui/dialogs/go_to_time_dialog.h"

#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

#include "stream/time_seek.h"

namespace orvane::ui {

namespace {
const QString kShownFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Frame times are wall-clock fields already; kept as UTC so Qt shifts nothing for daylight
// saving.
QDateTime ToQt(const stream::FrameTime& t) {
  return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second), Qt::UTC);
}

stream::FrameTime FromQt(const QDateTime& d) {
  stream::FrameTime t;
  t.year = static_cast<uint16_t>(d.date().year());
  t.month = static_cast<uint16_t>(d.date().month());
  t.day = static_cast<uint16_t>(d.date().day());
  t.dayOfWeek = static_cast<uint16_t>(d.date().dayOfWeek() % 7);
  t.hour = static_cast<uint16_t>(d.time().hour());
  t.minute = static_cast<uint16_t>(d.time().minute());
  t.second = static_cast<uint16_t>(d.time().second());
  return t;
}
}  // namespace

bool FindGoToTimeRange(const stream::RecordingSource& source, const stream::FrameTime* shown, GoToTimeRange* range) {
  stream::RecordingTimeSpan span;
  if (!stream::FindRecordingTimeSpan(source, &span)) return false;
  stream::BlockTimeToFrameTime(span.first.time, &range->first);
  stream::BlockTimeToFrameTime(span.last.time, &range->last);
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
  time_->setTimeSpec(Qt::UTC);
  time_->setDisplayFormat(kShownFormat);
  const QDateTime first = ToQt(range.first), last = ToQt(range.last);
  if (first.isValid() && last.isValid() && first <= last) time_->setDateTimeRange(first, last);
  time_->setDateTime(ToQt(range.start));
  first_ = new QLabel(first.toString(kShownFormat), this);
  last_ = new QLabel(last.toString(kShownFormat), this);
  form->addRow(QStringLiteral("Time:"), time_);
  form->addRow(QStringLiteral("First:"), first_);
  form->addRow(QStringLiteral("Last:"), last_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
}

stream::FrameTime GoToTimeDialog::Time() const { return FromQt(time_->dateTime()); }

}  // namespace orvane::ui
