/*
 * Checks PlaceControls, which turns the layout table into one placement per control for a mode and
 * a window size. A sizer callback supplies each control's own size. Place collects the placements
 * by control id and gives every control 26 x 27, so any other width or height shows stretching.
 */
#include "ui/layout_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "ui/command_ids.h"

namespace orvane::ui {
namespace {

std::map<int, Placement> Place(int mode, int w, int h) {
  std::map<int, Placement> out;
  for (const Placement& p : PlaceControls(mode, w, h, [](int) { return Size{26, 27}; })) out[p.id] = p;
  return out;
}

TEST(LayoutTable, AtTheReferenceSizeEveryControlSitsAtItsTableOrigin) {
  ASSERT_EQ(kLayoutTable.size(), 40u);
  std::set<int> ids;
  for (const LayoutRow& r : kLayoutTable) EXPECT_TRUE(ids.insert(r.id).second) << "row twice: " << r.id;
  // 608 x 300 is the reference size: no edge-anchored control moves, so each sits at the table's
  // own x and y. Stretched and hidden rows are skipped.
  const auto placed = Place(1, 608, 300);
  for (const LayoutRow& r : kLayoutTable) {
    const Placement& p = placed.at(r.id);
    if (r.anchor == kStretched || !p.visible) continue;
    EXPECT_EQ(p.x, r.x) << r.id;
    EXPECT_EQ(p.y, r.y) << r.id;
  }
}

TEST(LayoutTable, DefaultWindowPlacesEdgesAndStretchedControls) {
  // WindowForVideo adds 5 to the width and 100 to the height, so 640 x 448 gives 645 x 548.
  const Size window = WindowForVideo(640, 448);
  EXPECT_EQ(window.width, 645);
  EXPECT_EQ(window.height, 548);
  const auto p = Place(1, 645, 548);
  // Right-anchored controls shift by the window's growth past 608. At 645 the close button is at
  // 619, which is 582 + 645 - 608, while left-anchored ones such as Open File stay put.
  const struct {
    int id, x, y;
  } cases[] = {
      {IDC_WINDOW_ICON, 5, 5},       {IDC_MINIMIZE, 597, 2},  {IDC_CLOSE, 619, 2},      {ID_MODE_PLAYER, 160, 2},
      {ID_OPEN_FILE, 10, 510},       {ID_PLAY, 204, 510},     {ID_SPLIT_16, 429, 510},  {ID_MUTE, 537, 510},
      {IDC_VOLUME_SLIDER, 569, 517}, {IDC_SAVE_AVI, 360, 2},  {IDC_STATUS_STRIP, 13, 474}, {IDC_POSITION_SLIDER, 13, 496},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(p.at(c.id).visible) << c.id;
    EXPECT_EQ(p.at(c.id).x, c.x) << c.id;
    EXPECT_EQ(p.at(c.id).y, c.y) << c.id;
  }
  // The status strip stretches: at width 645 it is 529 wide (116 less) and sits 74 above the
  // bottom (548 - 74 = 474). The position slider widens but keeps its own height.
  EXPECT_EQ(p.at(IDC_STATUS_STRIP).width, 529);
  EXPECT_EQ(p.at(IDC_STATUS_STRIP).height, 17);
  EXPECT_EQ(p.at(IDC_POSITION_SLIDER).width, 619);
  EXPECT_EQ(p.at(IDC_POSITION_SLIDER).height, 27);  // its own height is kept
  EXPECT_EQ(p.at(ID_PLAY).width, 26);
}

TEST(LayoutTable, EachModeShowsItsOwnControls) {
  const auto player = Place(1, 645, 548);
  const auto client = Place(2, 645, 548);
  for (int id : {ID_OPEN_FILE, ID_PLAY, ID_FAST_REWIND, IDC_STILL_CAPTURE, IDC_SPLIT_1, ID_SPLIT_9, IDC_POSITION_SLIDER}) {
    EXPECT_TRUE(player.at(id).visible) << id;
    EXPECT_FALSE(client.at(id).visible) << id;
  }
  for (int id : {ID_CONNECT, ID_DVR_PAUSE, ID_DVR_RECORD, ID_DVR_CHANNEL_1, ID_DVR_SPLIT_16, ID_DVR_SELECT}) {
    EXPECT_FALSE(player.at(id).visible) << id;
    EXPECT_TRUE(client.at(id).visible) << id;
  }
  for (int id : {IDC_WINDOW_ICON, IDC_TITLE_LABEL, IDC_CLOSE, ID_MODE_CLIENT, IDC_STATUS_STRIP, IDC_SAVE_AVI}) {
    EXPECT_TRUE(player.at(id).visible && client.at(id).visible) << id;
  }
}

TEST(LayoutTable, MuteAndVolumeHideInNarrowWindows) {
  const struct {
    int mode, width;
    bool shown;
  } cases[] = {{1, 517, false}, {1, 518, true}, {2, 635, false}, {2, 636, true}};
  for (const auto& c : cases) {
    const auto p = Place(c.mode, c.width, 548);
    EXPECT_EQ(p.at(ID_MUTE).visible, c.shown) << c.mode << " " << c.width;
    EXPECT_EQ(p.at(IDC_VOLUME_SLIDER).visible, c.shown) << c.mode << " " << c.width;
    EXPECT_TRUE(p.at(ID_MODE_PLAYER).visible);
  }
}

}  // namespace
}  // namespace orvane::ui
