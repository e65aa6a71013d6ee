/*
 * Builds the label text: "CH", the one-based channel number and a space, then the formatted frame
 * time only when it is shown, set, and the channel has a picture.
 */
#include "display/label_text.h"

#include <cstdio>

namespace orvane::display {

std::string LabelText(int channel, const stream::FrameTime& time, bool showTime, bool hasPicture,
                      const std::string& timeFormat) {
  char text[16];
  // Channel 0 gives "CH1 ".
  std::snprintf(text, sizeof text, "CH%d ", channel + 1);
  std::string label = text;
  if (!showTime || time.year == 0 || !hasPicture) return label;
  return label + stream::FrameTimeText(time, timeFormat);
}

}  // namespace orvane::display
