/*
 * Derives an export's whole frame rate: Player mode from picture height, video format, channel
 * count and gap; Client mode from height and the low-speed answer.
 */
#include "avi/export_rate.h"

#include <algorithm>
#include <bit>

namespace orvane::avi {

int PlayerExportRate(uint16_t channelMask, int height, int videoFormat, int gap) {
  const bool tall = height == 272;
  const double a = tall ? 25 : 30;
  double b;
  if (videoFormat == 0 || videoFormat == 2) b = a;
  else if (videoFormat == 5) b = tall ? 100 : 120;
  else b = tall ? 50 : 60;
  const int n = std::popcount(channelMask);
  if (n == 0) return static_cast<int>(a);
  // For example, 288 lines, format 5, gap 1 and four channels give min(30, 120 / 2 / 4), which is
  // 15.
  return static_cast<int>(std::min(a, b / (gap + 1) / n));
}

int ClientExportRate(int height, LowSpeedAnswer lowSpeed) {
  return height == 272 || lowSpeed == LowSpeedAnswer::Yes ? 25 : 30;
}

}  // namespace orvane::avi
