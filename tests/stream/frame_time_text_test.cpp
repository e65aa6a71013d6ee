// The frame time as text, as the status strip and the channel labels show it.
#include "stream/frame_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace orvane::stream {
namespace {

class FrameTimeTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    saved_ = tz ? tz : "";
    had_ = tz != nullptr;
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
  }
  void TearDown() override {
    if (had_) ::setenv("TZ", saved_.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }
  std::string saved_;
  bool had_ = false;
};

TEST_F(FrameTimeTextTest, FormatsFrameTimesAsLocalTime) {
  stream::FrameTime t{2026, 12, 0, 13, 5, 7, 9, 0};
  EXPECT_EQ(FrameTimeText(t, "%Y/%m/%d %H:%M:%S"), "2026/12/13 05:07:09");
  EXPECT_EQ(FrameTimeText(t, "%d.%m.%y"), "13.12.26");
  // Fields out of range are carried over as the calendar does.
  stream::FrameTime carry{2026, 12, 0, 31, 23, 59, 60, 0};
  EXPECT_EQ(FrameTimeText(carry, "%Y-%m-%d %H:%M:%S"), "2027-01-01 00:00:00");
  // Before 1900 counts as the epoch.
  stream::FrameTime old{1899, 1, 0, 1, 0, 0, 0, 0};
  EXPECT_EQ(FrameTimeText(old, "%Y-%m-%d %H:%M:%S"), "1970-01-01 00:00:00");
  // A text that does not fit in 127 characters is no text.
  EXPECT_EQ(FrameTimeText(t, std::string(127, 'x')).size(), 127u);
  EXPECT_EQ(FrameTimeText(t, std::string(128, 'x')), "");
}

}  // namespace
}  // namespace orvane::stream
