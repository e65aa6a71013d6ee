/*
 * Checks the label text for a channel: "CH" and the one-based channel number, a space, then the
 * frame time as local time in the given strftime-style format, or nothing after the space when no
 * time can be shown. The fixture pins the time zone for each test and restores the caller's
 * afterwards.
 */
#include "display/label_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace orvane::display {
namespace {

class LabelTextTest : public ::testing::Test {
 protected:
  // A fixed zone with daylight saving, so that local reading is really exercised.
  void SetUp() override {
    // Whether TZ was set is kept apart from its value, so that TearDown can unset it rather than
    // set it to an empty string.
    const char* tz = std::getenv("TZ");
    savedTz_ = tz ? tz : "";
    hadTz_ = tz != nullptr;
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    // tzset makes the C library read the new TZ before any local conversion in the test.
    tzset();
  }
  void TearDown() override {
    if (hadTz_)
      setenv("TZ", savedTz_.c_str(), 1);
    else
      unsetenv("TZ");
    // Reread TZ so that later tests convert with the restored zone.
    tzset();
  }
  std::string savedTz_;
  bool hadTz_ = false;
};

// Channels are zero-based (2 gives CH3, 15 gives CH16) and the trailing space stays when the time
// is left out. The 1850 case falls back to the epoch, shown as 01 o'clock because the pinned zone
// is one hour ahead of UTC in January.
TEST_F(LabelTextTest, ChannelAndTimeAsTheLabelShowsThem) {
  const stream::FrameTime summer{2024, 7, 0, 14, 23, 5, 9, 0};
  const stream::FrameTime zero{};
  const stream::FrameTime early{1850, 1, 0, 1, 0, 0, 0, 0};
  struct Case {
    int channel;
    stream::FrameTime time;
    bool showTime, hasPicture;
    const char* format;
    const char* expected;
  } cases[] = {
      {2, summer, false, true, "%Y/%m/%d %H:%M:%S", "CH3 "},
      {0, summer, true, true, "%Y/%m/%d %H:%M:%S", "CH1 2024/07/14 23:05:09"},
      {15, summer, true, true, "%H:%M", "CH16 23:05"},
      {0, summer, true, false, "%H:%M", "CH1 "},  // no picture yet: no time
      {0, zero, true, true, "%H:%M", "CH1 "},     // year 0: no time
      {0, early, true, true, "%Y-%m-%d %H", "CH1 1970-01-01 01"},  // before 1900: the zero time, local
      {0, summer, true, true, "", "CH1 "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LabelText(c.channel, c.time, c.showTime, c.hasPicture, c.format), c.expected) << c.expected;
  }
}

// A 200-character format is more than the time text can hold, so only the channel part comes back.
TEST_F(LabelTextTest, OverlongTimeTextIsDroppedNotOverrun) {
  const stream::FrameTime t{2024, 1, 0, 2, 3, 4, 5, 0};
  const std::string longFormat(200, 'x');
  EXPECT_EQ(LabelText(0, t, true, true, longFormat), "CH1 ");
}

}  // namespace
}  // namespace orvane::display
