/*
 * Tests ButtonModel, which turns mouse, key and focus events into a strip frame index and a
 * checked state. The frame follows a priority: disabled, then pushed or checked, then hovering,
 * then normal. A click counts only when the release lands inside, and only a check box toggles on
 * a click or Space.
 */
#include "ui/skin/button_model.h"

#include <gtest/gtest.h>

namespace orvane::skin {
namespace {

TEST(ButtonFrames, StripSizeGivesOneFrame) {
  // The width splits into five frames when the flag is true and four when false: 130/5 = 26, 92/4
  // = 23, 365/5 = 73, 80/5 = 16, with the height unchanged.
  EXPECT_EQ(StripFrameSize(130, 27, true), (FrameSize{26, 27}));
  EXPECT_EQ(StripFrameSize(92, 22, false), (FrameSize{23, 22}));
  EXPECT_EQ(StripFrameSize(365, 22, true), (FrameSize{73, 22}));
  EXPECT_EQ(StripFrameSize(80, 16, true), (FrameSize{16, 16}));
}

TEST(ButtonFrames, FrameFollowsStateInPriorityOrder) {
  ButtonModel b(ButtonKind::CheckBox);
  EXPECT_EQ(b.Frame(), kFrameNormal);
  b.MouseEnter();
  EXPECT_EQ(b.Frame(), kFrameHover);
  b.MouseDown();
  EXPECT_EQ(b.Frame(), kFramePressed) << "pushed beats hovering";
  b.MouseMoveWhilePressed(false);
  EXPECT_EQ(b.Frame(), kFrameNormal) << "held but outside: not pushed";
  b.MouseMoveWhilePressed(true);
  EXPECT_EQ(b.Frame(), kFramePressed);
  EXPECT_TRUE(b.MouseUp(true));
  EXPECT_TRUE(b.checked());
  EXPECT_EQ(b.Frame(), kFramePressed) << "checked shows the pressed frame";
  b.SetEnabled(false);
  EXPECT_EQ(b.Frame(), kFrameDisabled) << "disabled beats checked";
}

TEST(ButtonClicks, KindsDecideWhatAClickAndSpaceDo) {
  ButtonModel push(ButtonKind::Push), check(ButtonKind::CheckBox);
  for (ButtonModel* b : {&push, &check}) {
    b->MouseDown();
    b->MouseUp(true);
  }
  EXPECT_FALSE(push.checked());
  EXPECT_TRUE(check.checked());
  // A second click: the check box toggles off.
  check.MouseDown();
  check.MouseUp(true);
  EXPECT_FALSE(check.checked());
  // Releasing outside is no click.
  check.MouseDown();
  EXPECT_FALSE(check.MouseUp(false));
  EXPECT_FALSE(check.checked());
  // Space.
  check.SpaceKey();
  EXPECT_TRUE(check.checked());
  push.SpaceKey();
  EXPECT_FALSE(push.checked());
  // A push button cannot be checked from outside either.
  push.SetCheck(true);
  EXPECT_FALSE(push.checked());
}

TEST(ButtonClicks, LosingFocusWhileHeldLetsGo) {
  ButtonModel b(ButtonKind::CheckBox);
  b.MouseDown();
  // Losing focus drops the press, so the later release is no click.
  b.FocusLost();
  EXPECT_FALSE(b.pressed());
  EXPECT_FALSE(b.MouseUp(true)) << "the release after losing the capture is no click";
  EXPECT_FALSE(b.checked());
}

}  // namespace
}  // namespace orvane::skin
