/*
 * Applies ButtonModel's rules: the frame is chosen by priority, only check boxes can be checked,
 * and clicks are counted on release.
 */
#include "ui/skin/button_model.h"

namespace orvane::skin {

FrameSize StripFrameSize(int stripWidth, int stripHeight, bool masked) {
  // Integer division: a 130-wide masked strip gives 26-pixel frames, and a 92-wide plain strip
  // gives 23-pixel frames.
  return {stripWidth / (masked ? 5 : 4), stripHeight};
}

int ButtonModel::Frame() const {
  // Disabled wins over everything, then the pushed look or checked state, then hover.
  if (!enabled_) return kFrameDisabled;
  if (pushedLook_ || checked_) return kFramePressed;
  if (hovering_) return kFrameHover;
  return kFrameNormal;
}

void ButtonModel::SetCheck(bool checked) { checked_ = kind_ == ButtonKind::CheckBox && checked; }

void ButtonModel::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled) {
    // A disabled button can neither be held nor hovered; it must not come back looking pushed.
    pressed_ = pushedLook_ = hovering_ = false;
  }
}

void ButtonModel::MouseDown() {
  if (!enabled_) return;
  hovering_ = false;
  pressed_ = true;
  pushedLook_ = true;
}

void ButtonModel::Toggle() {
  if (kind_ == ButtonKind::CheckBox) SetCheck(!checked_);
}

bool ButtonModel::MouseUp(bool over) {
  const bool wasPressed = pressed_;
  pressed_ = false;
  pushedLook_ = false;
  // A click needs this button's own press and the cursor still over it; the press is cleared
  // either way.
  if (!wasPressed || !over) return false;
  Toggle();
  return true;
}

void ButtonModel::SpaceKey() {
  if (enabled_) Toggle();
}

}  // namespace orvane::skin
