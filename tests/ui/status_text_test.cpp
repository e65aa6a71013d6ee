#include "ui/status_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace orvane::ui {
namespace {

TEST(StatusText, StateNamesAndSpeed) {
  const struct {
    int state;
    double speed;
    const char* text;
  } cases[] = {
      {0, 1.0, "READY"}, {1, 1.0, "Stop"},           {2, 8.0, "Play x 8.0   "}, {3, 16.0, "Play x 16.0   "},
      {2, 1.0, "Play x 1.0   "}, {4, 1.0, "STEPF"}, {5, 1.0, "STEPR"},          {6, 8.0, "Pause"},
      {7, 1.0, "SEARCH"}, {8, 1.0, ""},              {-1, 1.0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(StateText(c.state, c.speed), c.text) << c.state;
}

class TimeTextTest : public ::testing::Test {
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

TEST_F(TimeTextTest, FormatsFrameTimesAsLocalTime) {
  stream::FrameTime t{2026, 12, 0, 13, 5, 7, 9, 0};
  EXPECT_EQ(TimeText(t, "%Y/%m/%d %H:%M:%S"), "2026/12/13 05:07:09");
  EXPECT_EQ(TimeText(t, "%d.%m.%y"), "13.12.26");
  // Fields out of range are carried over as the calendar does.
  stream::FrameTime carry{2026, 12, 0, 31, 23, 59, 60, 0};
  EXPECT_EQ(TimeText(carry, "%Y-%m-%d %H:%M:%S"), "2027-01-01 00:00:00");
  // Before 1900 counts as the epoch.
  stream::FrameTime old{1899, 1, 0, 1, 0, 0, 0, 0};
  EXPECT_EQ(TimeText(old, "%Y-%m-%d %H:%M:%S"), "1970-01-01 00:00:00");
  // A text that does not fit in 127 characters is no text.
  EXPECT_EQ(TimeText(t, std::string(127, 'x')).size(), 127u);
  EXPECT_EQ(TimeText(t, std::string(128, 'x')), "");
}

}  // namespace
}  // namespace orvane::ui
