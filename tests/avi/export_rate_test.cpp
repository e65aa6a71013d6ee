/*
 * Checks the frame rate chosen for exports against fixed cases: for Player captures from a channel
 * mask, picture height, format and gap, and for Client captures from the height and the low-speed
 * answer.
 */
#include <gtest/gtest.h>

#include "avi/export_rate.h"

namespace orvane::avi {
namespace {

TEST(ExportRate, PlayerAndClient) {
  struct Case {
    uint16_t mask;
    int height, format, gap, rate;
  } player[] = {
      {0x000F, 272, 5, 0, 25},  // min(25, 100 / 1 / 4)
      {0x00FF, 272, 5, 0, 12},
      {0x0001, 224, 0, 0, 30},
      {0x0000, 224, 5, 3, 30},  // no channel: the cap
      {0xFFFF, 224, 5, 1, 3},   // 120 / 2 / 16
      {0x0003, 272, 3, 4, 5},   // 50 / 5 / 2
      {0x0001, 224, 2, 0, 30},
  };
  // A failure prints the case's mask, in decimal, and its height.
  for (const auto& c : player)
    EXPECT_EQ(PlayerExportRate(c.mask, c.height, c.format, c.gap), c.rate) << c.mask << " " << c.height;
  // A height of 224 gives 30 unless the answer is Yes; 272 gives 25 either way.
  EXPECT_EQ(ClientExportRate(224, LowSpeedAnswer::No), 30);
  EXPECT_EQ(ClientExportRate(224, LowSpeedAnswer::Yes), 25);
  EXPECT_EQ(ClientExportRate(272, LowSpeedAnswer::No), 25);
}

}  // namespace
}  // namespace orvane::avi
