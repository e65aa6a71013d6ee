// Recorder times to and from the date-time editors of the dialogs.
#pragma once

#include <QDateTime>
#include <QString>

#include "stream/frame_time.h"

namespace orvane::ui {

inline const QString kFrameTimeShownFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Frame times are wall-clock fields already; kept as UTC so Qt shifts nothing for daylight
// saving.
inline QDateTime FrameTimeToQt(const stream::FrameTime& t) {
  return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second), Qt::UTC);
}

inline stream::FrameTime FrameTimeFromQt(const QDateTime& d) {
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

}  // namespace orvane::ui
