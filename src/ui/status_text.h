// The play-state text of the status strip. (Its time text is stream::FrameTimeText.)
#pragma once

#include <string>

namespace orvane::ui {

// "READY", "Stop", "Play", "Play", "STEPF", "STEPR", "Pause", "SEARCH" for states 0..7; while
// playing (2 or 3) the speed follows as " x 8.0" and three spaces. An unknown state gives "".
std::string StateText(int state, double speed);

}  // namespace orvane::ui
