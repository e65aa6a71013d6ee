/*
 * Turns a block's 32-bit count of UTC seconds into a local standard calendar record, checks the
 * ranges of such a record, and formats it as text. The bias is read from the platform's time zone
 * once and then reused by every conversion. The conversion itself is integer arithmetic with no
 * calls into the C library. The text path passes the fields through mktime and localtime_r, so
 * strftime gets a complete record.
 */
#include "stream/frame_time.h"

#include <ctime>
#include <mutex>

namespace orvane::stream {

// call_once runs tzset and the read of the global timezone once, even with several threads. Later
// calls return the cached value even if the zone setting changes.
int32_t LocalStandardBias() {
  static std::once_flag once;
  static int32_t bias = 0;
  std::call_once(once, [] {
    tzset();
    bias = static_cast<int32_t>(timezone);
  });
  return bias;
}

void BlockTimeToFrameTime(uint32_t time, FrameTime* out) {
  BlockTimeToFrameTime(time, LocalStandardBias(), out);
}

void BlockTimeToFrameTime(uint32_t time, int32_t biasSeconds, FrameTime* out) {
  // Local standard time is UTC minus the seconds west. For example, time 86400 (1970-01-02 00:00
  // UTC) with bias 18000 gives t = 68400: day 0, 19:00.
  const uint32_t t = time - static_cast<uint32_t>(biasSeconds);
  const uint32_t days = t / 86400;
  const uint32_t secs = t % 86400;

  // Civil date from a day count (the proleptic Gregorian calendar, eras of 400 years
  // starting on 0000-03-01).
  const uint32_t z = days + 719468;
  // Traced for days 0: z = 719468, era 4, doe 135080, yoe 369, doy 306, mp 10, day 1, month 1,
  // year 369 + 1600 + 1 = 1970.
  const uint32_t era = z / 146097;
  const uint32_t doe = z - era * 146097;
  const uint32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const uint32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const uint32_t mp = (5 * doy + 2) / 153;
  const uint32_t day = doy - (153 * mp + 2) / 5 + 1;
  // Months are counted from March, so mp 10 and 11 are January and February, which belong to the
  // next year (the +1 below).
  const uint32_t month = mp < 10 ? mp + 3 : mp - 9;
  const uint32_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);

  out->year = static_cast<uint16_t>(year);
  out->month = static_cast<uint16_t>(month);
  // Day 0 (1970-01-01) was a Thursday, which is 4 when Sunday is 0.
  out->dayOfWeek = static_cast<uint16_t>((days + 4) % 7);
  out->day = static_cast<uint16_t>(day);
  out->hour = static_cast<uint16_t>(secs / 3600);
  out->minute = static_cast<uint16_t>(secs % 3600 / 60);
  out->second = static_cast<uint16_t>(secs % 60);
  // Block times count whole seconds, so there is nothing to put here.
  out->milliseconds = 0;
}

bool IsValidFrameTime(const FrameTime& t) {
  return t.year >= 1900 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour <= 23 &&
         t.minute <= 59 && t.second <= 59;
}

std::string FrameTimeText(const FrameTime& time, const std::string& format) {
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

}  // namespace orvane::stream
