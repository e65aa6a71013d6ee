#include "ui/status_text.h"

#include <cstdio>
#include <ctime>

namespace orvane::ui {

std::string StateText(int state, double speed) {
  static const char* const kNames[] = {"READY", "Stop", "Play", "Play", "STEPF", "STEPR", "Pause", "SEARCH"};
  if (state < 0 || state > 7) return {};
  std::string text = kNames[state];
  if (state == 2 || state == 3) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " x %.1f   ", speed);
    text += buf;
  }
  return text;
}

std::string TimeText(const stream::FrameTime& time, const std::string& format) {
  time_t seconds = 0;
  if (time.year >= 1900) {
    std::tm tm{};
    tm.tm_year = time.year - 1900;
    tm.tm_mon = time.month - 1;
    tm.tm_mday = time.day;
    tm.tm_hour = time.hour;
    tm.tm_min = time.minute;
    tm.tm_sec = time.second;
    tm.tm_isdst = -1;  // the platform decides daylight saving
    seconds = std::mktime(&tm);
    if (seconds == static_cast<time_t>(-1)) return {};
  }
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return {};
  char buf[128];
  const size_t n = std::strftime(buf, sizeof buf, format.c_str(), &local);
  return std::string(buf, n);
}

}  // namespace orvane::ui
