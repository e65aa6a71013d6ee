// The texts of the status strip: the play state with its speed, and the frame time.
#pragma once

#include <string>

#include "stream/frame_time.h"

namespace orvane::ui {

// "READY", "Stop", "Play", "Play", "STEPF", "STEPR", "Pause", "SEARCH" for states 0..7; while
// playing (2 or 3) the speed follows as " x 8.0" and three spaces. An unknown state gives "".
std::string StateText(int state, double speed);

// The frame time as local time in `format` (strftime), at most 127 characters. A year before
// 1900 counts as the 1970 epoch; a time that cannot be converted, or a text that does not
// fit, gives "".
std::string TimeText(const stream::FrameTime& time, const std::string& format);

}  // namespace orvane::ui
