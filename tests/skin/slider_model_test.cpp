/*
 * Exercises SliderModel, the geometry and input logic of the bitmap slider, with no widget
 * involved. A helper builds the main window's volume setup. The geometry tests map positions to
 * thumb-centre pixels and back. The input tests drive MouseDown, MouseMove, MouseUp and Key and
 * check the SliderPost each returns, a message id with a position, or nothing. Mouse input runs as
 * down, moves and up: after MouseUp, and after disabling, MouseMove posts nothing.
 */
#include "ui/skin/slider_model.h"

#include <gtest/gtest.h>

#include "ui/skin/control_messages.h"

namespace orvane::skin {
namespace {


// The main window's volume slider: track 62, thumb 10, margins 4 and 4, range 0..65535.
SliderModel Volume() {
  // Page step 20 is set here, so the key cases expect PageUp and PageDown to move by 20.
  SliderModel m;
  m.SetTrackLength(62);
  m.SetThumbLength(10);
  m.SetMargins(4, 4);
  m.SetRange(0, 65535);
  m.SetPageStep(20);
  return m;
}

TEST(SliderGeometry, PositionAndPixelFollowTheUsableLength) {
  SliderModel m = Volume();
  ASSERT_EQ(m.UsableLength(), 44);  // 62 - 4 - 4 - 10
  struct Case { int position, pixel; };
  // pixel = 4 + trunc(position / 65535 * 44) + 5
  for (const Case c : {Case{0, 9}, Case{65535, 53}, Case{32767, 30}, Case{1489, 9}, Case{1490, 10}}) {
    EXPECT_EQ(m.PositionToPixel(c.position), c.pixel) << c.position;
  }
  // position = trunc((pixel - 5 - 4) / 44 * 65535), clamped
  struct Back { int pixel, position; };
  // Pixel 31 gives 22/44 * 65535 = 32767.5, which truncates to 32767. Pixel 0 lies before the
  // usable length and clamps to 0; pixel 61 lies past it and clamps to 65535.
  for (const Back b : {Back{9, 0}, Back{53, 65535}, Back{31, 32767}, Back{10, 1489}, Back{0, 0}, Back{61, 65535}}) {
    EXPECT_EQ(m.PixelToPosition(b.pixel), b.position) << b.pixel;
  }
}

// With no margins, the usable length is 110 - 10 = 100 pixels for 100 positions, so 150 lands at 0
// + 50 + 5 = 55. SetPosition clamps values outside the range to its ends.
TEST(SliderGeometry, NonZeroMinimumShiftsBothWays) {
  SliderModel m;
  m.SetTrackLength(110);
  m.SetThumbLength(10);
  m.SetRange(100, 200);
  EXPECT_EQ(m.PositionToPixel(100), 5);
  EXPECT_EQ(m.PositionToPixel(150), 55);
  EXPECT_EQ(m.PixelToPosition(55), 150);
  m.SetPosition(500);
  EXPECT_EQ(m.position(), 200);
  m.SetPosition(-3);
  EXPECT_EQ(m.position(), 100);
}

// A press far from the thumb centres the thumb under the cursor, with grab offset 0, starts a drag
// and posts TRACK. MouseUp then posts SET with the same position.
TEST(SliderInput, TrackClickFarFromThumbJumpsTheCentreUnderTheCursor) {
  SliderModel m = Volume();  // thumb centre at 9
  m.SetRange(0, 4400);       // 100 positions a pixel, so the centre can land on any pixel
  auto post = m.MouseDown(40);
  EXPECT_EQ(m.grabOffset(), 0);
  ASSERT_TRUE(post.has_value());
  EXPECT_EQ(post->message, MSG_SLIDER_TRACK);
  EXPECT_EQ(post->position, m.PixelToPosition(40));
  EXPECT_EQ(m.ThumbCentre(), 40);
  EXPECT_TRUE(m.dragging());
  const auto up = m.MouseUp();
  ASSERT_TRUE(up.has_value());
  EXPECT_EQ(*up, (SliderPost{MSG_SLIDER_SET, post->position}));
  EXPECT_FALSE(m.dragging());
  EXPECT_FALSE(m.MouseMove(20).has_value()) << "no tracking after release";
}

// Position 32767 gives 4 + trunc(21.9997) + 5 = 30. A press at 33 grabs 3 pixels right of the
// centre. A move to 37 therefore puts the centre at 34.
TEST(SliderInput, GrabbingTheThumbKeepsTheGrabPoint) {
  SliderModel m = Volume();
  m.SetPosition(32767);  // centre 30, thumb covers 25..34
  EXPECT_FALSE(m.MouseDown(33).has_value()) << "pressing on the thumb does not move it";
  EXPECT_EQ(m.grabOffset(), 3);
  const auto moved = m.MouseMove(37);
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->message, MSG_SLIDER_TRACK);
  EXPECT_EQ(moved->position, 37235);  // pixel 34 -> trunc(25 / 44 * 65535)
  // Dragging beyond the end stops the centre at the end of the usable length.
  m.MouseMove(500);
  EXPECT_EQ(m.position(), 65535);
  EXPECT_EQ(m.ThumbCentre(), 53);
  m.MouseMove(-500);
  EXPECT_EQ(m.position(), 0);
}

// With an empty range, the thumb stays at pixel 0, yet every mouse call still posts position 0
// instead of nothing.
TEST(SliderInput, EmptyRangeKeepsThumbAtStartAndStillReportsTracking) {
  SliderModel m;
  m.SetTrackLength(582);
  m.SetThumbLength(15);
  m.SetRange(0, 0);
  EXPECT_EQ(m.ThumbStart(), 0);
  const auto down = m.MouseDown(300);
  ASSERT_TRUE(down.has_value());
  EXPECT_EQ(*down, (SliderPost{MSG_SLIDER_TRACK, 0}));
  for (int x : {310, 200, 400}) {
    const auto move = m.MouseMove(x);
    ASSERT_TRUE(move.has_value()) << x;
    EXPECT_EQ(*move, (SliderPost{MSG_SLIDER_TRACK, 0}));
  }
  EXPECT_EQ(m.ThumbStart(), 0);
  EXPECT_EQ(*m.MouseUp(), (SliderPost{MSG_SLIDER_SET, 0}));
}

// The page moves clamp at both ends: from 10, PageUp gives 0; from 65530, PageDown gives 65535;
// Back from 0 stays 0. Home and End jump to the range ends. Forward and Back step by one.
TEST(SliderInput, KeysMoveThePositionAndPostSet) {
  struct Case { int start; SliderKey key; int expected; };
  const Case cases[] = {
      {100, SliderKey::PageDown, 120}, {100, SliderKey::PageUp, 80},   {10, SliderKey::PageUp, 0},
      {65530, SliderKey::PageDown, 65535}, {100, SliderKey::End, 65535}, {100, SliderKey::Home, 0},
      {100, SliderKey::Forward, 101},  {100, SliderKey::Back, 99},     {0, SliderKey::Back, 0},
  };
  for (const Case& c : cases) {
    SliderModel m = Volume();
    m.SetPosition(c.start);
    const auto post = m.Key(c.key);
    ASSERT_TRUE(post.has_value());
    EXPECT_EQ(*post, (SliderPost{MSG_SLIDER_SET, c.expected})) << c.start << " key " << static_cast<int>(c.key);
  }
  // Page Down on a range that ends at the largest integer cannot wrap around.
  SliderModel wide;
  // 2147483640 + 20 does not fit in an int. The result must clamp to the maximum rather than wrap
  // to a negative value.
  wide.SetRange(0, 2147483647);
  wide.SetPosition(2147483640);
  EXPECT_EQ(wide.Key(SliderKey::PageDown)->position, 2147483647);
}

// Disabling during a drag ends the drag. While disabled, every input returns nothing, and enabling
// again does not bring the drag back.
TEST(SliderInput, DisabledSliderIgnoresEverythingAndDisablingEndsADrag) {
  SliderModel m = Volume();
  m.MouseDown(40);
  m.SetEnabled(false);
  EXPECT_FALSE(m.dragging());
  EXPECT_FALSE(m.MouseDown(20).has_value());
  EXPECT_FALSE(m.MouseMove(30).has_value());
  EXPECT_FALSE(m.MouseUp().has_value());
  EXPECT_FALSE(m.Key(SliderKey::PageDown).has_value());
  m.SetEnabled(true);
  EXPECT_FALSE(m.MouseMove(50).has_value()) << "the drag does not come back with the enable";
}

}  // namespace
}  // namespace orvane::skin
