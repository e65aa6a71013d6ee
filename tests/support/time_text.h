// A block time as qrf prints frame times: "YYYY-MM-DD HH:MM:SS" in local standard time.
#pragma once

#include <cstdio>
#include <string>

#include "stream/frame_time.h"

namespace orvane::test {

inline std::string TimeText(uint32_t blockTime) {
  stream::FrameTime t;
  stream::BlockTimeToFrameTime(blockTime, &t);
  char s[64];
  std::snprintf(s, sizeof s, "%04u-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return s;
}

}  // namespace orvane::test
