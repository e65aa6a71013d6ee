#include "display/split_layout.h"

#include <gtest/gtest.h>

namespace orvane::display {
namespace {

TEST(SplitLayoutTest, CellsTileTheAreaWithTheExtraPixelsFirst) {
  CellRects rects{};
  CellFlags visible{};
  LayoutCells(641, 481, 4, 4, 0, rects, visible);
  const int expected[4][4] = {{0, 0, 321, 241}, {321, 0, 641, 241}, {0, 241, 321, 481}, {321, 241, 641, 481}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rects[i].left, expected[i][0]);
    EXPECT_EQ(rects[i].top, expected[i][1]);
    EXPECT_EQ(rects[i].right, expected[i][2]);
    EXPECT_EQ(rects[i].bottom, expected[i][3]);
    EXPECT_EQ(visible[i], 1);
  }
  // Sixteen cells over 640 x 448: 160 x 112 each, the last one ending at the corner.
  LayoutCells(640, 448, 16, 16, 0, rects, visible);
  EXPECT_EQ(rects[15].left, 480);
  EXPECT_EQ(rects[15].top, 336);
  EXPECT_EQ(rects[15].right, 640);
  EXPECT_EQ(rects[15].bottom, 448);
}

TEST(SplitLayoutTest, GridIsTheNextSquareForOddSplits) {
  const int table[][2] = {{1, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 3}, {9, 3}, {10, 4}, {16, 4}};
  for (const auto& row : table) EXPECT_EQ(GridSize(row[0]), row[1]) << row[0];
}

TEST(SplitLayoutTest, SixChannelsInFourCellsMakeTwoPagesThatCycle) {
  SplitLayout s;
  s.channelCount = 6;
  ASSERT_TRUE(s.SetSplit(4, -1));
  EXPECT_EQ(s.page, 0);
  s.Layout(640, 448);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s.IsVisible(i), i < 4) << i;
  // Channels 4 and 5 sit in the top row of page 1.
  EXPECT_EQ(s.cellRect[4].left, 0);
  EXPECT_EQ(s.cellRect[4].top, 0);
  EXPECT_EQ(s.cellRect[5].left, 320);
  EXPECT_EQ(s.cellRect[5].top, 0);

  ASSERT_TRUE(s.SetSplit(4, -1));
  EXPECT_EQ(s.page, 1);
  s.Layout(640, 448);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s.IsVisible(i), i >= 4) << i;
  ASSERT_TRUE(s.SetSplit(4, -1));
  EXPECT_EQ(s.page, 0);
  EXPECT_EQ(s.savedSplit, 4);
  EXPECT_EQ(s.savedPage, 0);
}

TEST(SplitLayoutTest, RefusedSplitsChangeNothing) {
  SplitLayout s;
  s.channelCount = 4;
  ASSERT_TRUE(s.SetSplit(4, 0));
  for (int bad : {0, -1, 9, 16}) {
    EXPECT_FALSE(s.SetSplit(bad, 0)) << bad;
    EXPECT_EQ(s.split, 4);
    EXPECT_EQ(s.page, 0);
    EXPECT_EQ(s.savedSplit, 4);
  }
  // Single view keeps the saved split for the way back.
  ASSERT_TRUE(s.SetSplit(1, 2));
  EXPECT_EQ(s.savedSplit, 4);
  EXPECT_EQ(s.savedPage, 0);
}

TEST(SplitLayoutTest, DoubleClickTargetsTheCellUnderThePointerAndComesBack) {
  SplitLayout s;
  s.channelCount = 16;
  ASSERT_TRUE(s.SetSplit(9, 0));
  s.Layout(640, 448);
  int split = 0, page = 0;
  // Channel 5: column 2, row 1 of the 3 x 3 grid.
  ASSERT_TRUE(s.ToggleTarget(s.cellRect[5].left + 3, s.cellRect[5].top + 3, &split, &page));
  EXPECT_EQ(split, 1);
  EXPECT_EQ(page, 5);
  ASSERT_TRUE(s.SetSplit(split, page));
  ASSERT_TRUE(s.ToggleTarget(10, 10, &split, &page));
  EXPECT_EQ(split, 9);
  EXPECT_EQ(page, 0);
  // Outside every cell nothing is targeted.
  s.SetSplit(9, 0);
  s.Layout(640, 448);
  EXPECT_FALSE(s.ToggleTarget(700, 10, &split, &page));
}

TEST(SplitLayoutTest, ChannelsAboveAShrunkCountAreNotShown) {
  SplitLayout s;
  s.channelCount = 16;
  ASSERT_TRUE(s.SetSplit(16, 0));
  s.Layout(640, 448);
  // Down to 6 channels, second page of split 4: channels 4 and 5 in the top row, the bottom row
  // empty. Channel 10's flag and cell from the 16-cell layout are still there underneath.
  s.channelCount = 6;
  ASSERT_TRUE(s.SetSplit(4, 1));
  s.Layout(640, 448);
  EXPECT_FALSE(s.IsVisible(10));
  EXPECT_EQ(s.ChannelAt(330, 300), -1);
  EXPECT_EQ(s.ChannelAt(330, 10), 5);
  int split = 0, page = 0;
  EXPECT_FALSE(s.ToggleTarget(330, 300, &split, &page));
}

}  // namespace
}  // namespace orvane::display
