/*
 * Looks the state up in a fixed table of eight names. Only states 2 and 3 append the speed, to one
 * decimal, so 8 gives " x 8.0   ".
 */
#include "ui/status_text.h"

#include <cstdio>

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

}  // namespace orvane::ui
