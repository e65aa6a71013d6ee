#include "display/video_window.h"

namespace orvane::display {

bool VideoWindow::CaptureStill(const std::string&) { return true; }

}  // namespace orvane::display
