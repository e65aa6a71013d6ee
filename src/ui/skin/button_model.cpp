#include "ui/skin/button_model.h"

namespace orvane::skin {

FrameSize StripFrameSize(int stripWidth, int stripHeight, bool masked) {
  return {stripWidth / (masked ? 5 : 4), stripHeight};
}

int ButtonModel::Frame() const {
  if (!enabled_) return kFrameDisabled;
  if (pushedLook_ || checked_) return kFramePressed;
  if (hovering_) return kFrameHover;
  return kFrameNormal;
}

bool ButtonModel::SetCheck(bool checked) {
  if (kind_ == ButtonKind::Push) {
    checked_ = false;
    return false;
  }
  checked_ = checked;
  return checked && kind_ == ButtonKind::Radio;
}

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

bool ButtonModel::Toggle() {
  if (kind_ == ButtonKind::CheckBox) return SetCheck(!checked_);
  if (kind_ == ButtonKind::Radio) return SetCheck(true);
  return false;
}

ButtonModel::Release ButtonModel::MouseUp(bool over) {
  const bool wasPressed = pressed_;
  pressed_ = false;
  pushedLook_ = false;
  if (!wasPressed || !over) return {false, false};
  const bool uncheck = Toggle();
  return {true, uncheck};
}

bool ButtonModel::SpaceKey() {
  if (!enabled_) return false;
  return Toggle();
}

}  // namespace orvane::skin
