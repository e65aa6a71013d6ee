// The text of a channel's label: "CH<n> " and, when asked for, the picture's time.
#pragma once

#include <string>

#include "stream/frame_time.h"

namespace orvane::display {

// "CH%d " with channel + 1, then the frame time formatted by `timeFormat` (strftime rules, at
// most 127 characters) when `showTime` is set, the time's year is not 0 and the channel has a
// picture. The time is read as local wall-clock time; a year before 1900 reads as the zero time.
std::string LabelText(int channel, const stream::FrameTime& time, bool showTime, bool hasPicture,
                      const std::string& timeFormat);

}  // namespace orvane::display
