// The export's frame rate and where its pictures go on it.
#include <gtest/gtest.h>

#include "avi/export_timeline.h"

namespace orvane::avi {
namespace {

TEST(ExportTimeline, PicturesGoToTheFrameThatCoversTheirTimeOrTheNextFreeOne) {
  ExportTimeline t(10);  // frames of 100 ms
  EXPECT_EQ(t.Place(0), 0u);
  EXPECT_EQ(t.Place(250), 2u);
  EXPECT_EQ(t.Place(299), 3u);  // frame 2 is taken: 1 ms late by 101 ms, in step
  EXPECT_TRUE(t.InStep());
  EXPECT_EQ(t.Place(300), 4u);  // due at frame 3, shown a whole frame later
  EXPECT_FALSE(t.InStep());
  EXPECT_EQ(t.FramesFor(1049), 10u);
  EXPECT_EQ(t.FramesFor(1050), 11u);
}

TEST(ExportTimeline, TheViewersRateWhenItKeepsStepElseTheLowestThatDoes) {
  struct Case {
    const char* name;
    std::vector<uint64_t> times;
    int playerRate, expected;
  };
  const std::vector<Case> cases = {
      {"one picture a second, viewer's 3", {0, 1000, 2000, 3000}, 3, 3},
      {"one picture a second, viewer's 0", {0, 1000, 2000, 3000}, 0, 1},
      // Pushed into the next frame, a picture is still in step while less than a frame late.
      {"two pictures 25 ms apart", {0, 25, 1000, 1025}, 3, 3},
      // A third within 50 ms is two frames on: frames must be shorter than 50 ms.
      {"three pictures within 50 ms", {0, 25, 50, 1000}, 3, 21},
      // Each picture a little later than the one before: 91 ms frames keep up over these seven.
      {"a steady 80 ms", {0, 80, 160, 240, 320, 400, 480}, 3, 11},
      // The second of two pictures due at once is always a frame late.
      {"two at once: as many in step as can be", {0, 0, 500}, 25, 3},
  };
  for (const auto& c : cases) EXPECT_EQ(ChooseExportRate(c.times, c.playerRate), c.expected) << c.name;
}

}  // namespace
}  // namespace orvane::avi
