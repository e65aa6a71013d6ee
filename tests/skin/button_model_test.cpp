#include "ui/skin/button_model.h"

#include <gtest/gtest.h>

namespace orvane::skin {
namespace {

TEST(ButtonFrames, StripSizeGivesOneFrame) {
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
  EXPECT_TRUE(b.MouseUp(true).clicked);
  EXPECT_TRUE(b.checked());
  EXPECT_EQ(b.Frame(), kFramePressed) << "checked shows the pressed frame";
  b.SetEnabled(false);
  EXPECT_EQ(b.Frame(), kFrameDisabled) << "disabled beats checked";
}

TEST(ButtonClicks, KindsDecideWhatAClickAndSpaceDo) {
  ButtonModel push(ButtonKind::Push), check(ButtonKind::CheckBox), radio(ButtonKind::Radio);
  for (ButtonModel* b : {&push, &check, &radio}) {
    b->MouseDown();
    b->MouseUp(true);
  }
  EXPECT_FALSE(push.checked());
  EXPECT_TRUE(check.checked());
  EXPECT_TRUE(radio.checked());
  // A second click: the check box toggles off, the radio button stays on and asks for nothing.
  check.MouseDown();
  check.MouseUp(true);
  EXPECT_FALSE(check.checked());
  radio.MouseDown();
  EXPECT_TRUE(radio.MouseUp(true).uncheckGroup);
  EXPECT_TRUE(radio.checked());
  // Releasing outside is no click.
  check.MouseDown();
  EXPECT_FALSE(check.MouseUp(false).clicked);
  EXPECT_FALSE(check.checked());
  // Space.
  EXPECT_FALSE(check.SpaceKey());
  EXPECT_TRUE(check.checked());
  EXPECT_FALSE(push.SpaceKey());
  EXPECT_FALSE(push.checked());
  // A push button cannot be checked from outside either.
  EXPECT_FALSE(push.SetCheck(true));
  EXPECT_FALSE(push.checked());
}

TEST(ButtonClicks, OnlyARadioBecomingCheckedAsksToUncheckItsGroup) {
  ButtonModel radio(ButtonKind::Radio), check(ButtonKind::CheckBox);
  EXPECT_TRUE(radio.SetCheck(true));
  EXPECT_FALSE(radio.SetCheck(false));
  EXPECT_FALSE(check.SetCheck(true));
  radio.SetCheck(true);
  radio.Uncheck();
  EXPECT_FALSE(radio.checked());
}

TEST(ButtonClicks, LosingFocusWhileHeldLetsGo) {
  ButtonModel b(ButtonKind::CheckBox);
  b.MouseDown();
  b.FocusLost();
  EXPECT_FALSE(b.pressed());
  EXPECT_FALSE(b.MouseUp(true).clicked) << "the release after losing the capture is no click";
  EXPECT_FALSE(b.checked());
}

}  // namespace
}  // namespace orvane::skin
