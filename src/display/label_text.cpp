#include "display/label_text.h"

#include <cstdio>
#include <ctime>

namespace orvane::display {

namespace {

time_t LocalSeconds(const stream::FrameTime& t) {
  if (t.year < 1900) return 0;
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_isdst = -1;
  const time_t s = std::mktime(&tm);
  return s == static_cast<time_t>(-1) ? 0 : s;
}

}  // namespace

std::string LabelText(int channel, const stream::FrameTime& time, bool showTime, bool hasPicture,
                      const std::string& timeFormat) {
  char text[160];
  std::snprintf(text, sizeof text, "CH%d ", channel + 1);
  std::string label = text;
  if (!showTime || time.year == 0 || !hasPicture) return label;
  const time_t seconds = LocalSeconds(time);
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return label;
  char formatted[128];
  const size_t n = std::strftime(formatted, sizeof formatted, timeFormat.c_str(), &local);
  label.append(formatted, n);
  return label;
}

}  // namespace orvane::display
