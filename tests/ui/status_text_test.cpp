/*
 * Checks StateText against a table of state numbers and speeds: each named state, playing at
 * several speeds with its trailing spaces, and unknown states that give empty text.
 */
#include "ui/status_text.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace orvane::ui
