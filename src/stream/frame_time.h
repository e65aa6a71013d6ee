// Calendar time of a frame, and the block time conversion.
#pragma once

#include <cstdint>
#include <string>

namespace orvane::stream {

// The layout of the platform's calendar-time record: eight 16-bit fields.
struct FrameTime {
  uint16_t year = 0;
  uint16_t month = 0;      // 1-12
  uint16_t dayOfWeek = 0;  // 0 = Sunday
  uint16_t day = 0;        // 1-31
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t milliseconds = 0;
};
static_assert(sizeof(FrameTime) == 16);

// Seconds west of UTC of the local standard time (daylight saving not applied).
int32_t LocalStandardBias();

// Converts a block's `time` (seconds since 1970 UTC) into local standard time. The
// subtraction of the bias wraps in 32 bits, as the recorder's own arithmetic does; the
// calendar is the Gregorian one, so 2100 is not a leap year.
void BlockTimeToFrameTime(uint32_t time, FrameTime* out);
void BlockTimeToFrameTime(uint32_t time, int32_t biasSeconds, FrameTime* out);

// year >= 1900, month 1-12, day 1-31, hour 0-23, minute 0-59, second 0-59.
bool IsValidFrameTime(const FrameTime& t);

// The frame time as local wall-clock time in `format` (strftime rules), at most 127
// characters: the status strip's time and the channel labels' time. A year before 1900 reads
// as the zero time (1970 UTC); a time the calendar cannot convert, or a text that does not
// fit, gives "".
std::string FrameTimeText(const FrameTime& time, const std::string& format);

}  // namespace orvane::stream
