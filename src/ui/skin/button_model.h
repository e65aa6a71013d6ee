// The rules of a bitmap button without a window: which frame of its strip it shows, how big a
// frame is, and how clicks, the Space key and check changes move its state. BitmapButton feeds
// it events; tests drive it directly.
#pragma once

namespace orvane::skin {

// Frames of a strip, left to right. A masked strip has a fifth frame, the mask: black where the
// frame is opaque, white where what lies beneath shows through.
enum ButtonFrame { kFrameNormal = 0, kFramePressed = 1, kFrameHover = 2, kFrameDisabled = 3, kFrameMask = 4 };

enum class ButtonKind { Push, CheckBox };

struct FrameSize {
  int width;
  int height;
  bool operator==(const FrameSize&) const = default;
};

// A strip of 4 frames, or of 5 when it carries a mask.
FrameSize StripFrameSize(int stripWidth, int stripHeight, bool masked);

class ButtonModel {
 public:
  explicit ButtonModel(ButtonKind kind = ButtonKind::Push) : kind_(kind) {}

  ButtonKind kind() const { return kind_; }
  bool checked() const { return checked_; }
  bool hovering() const { return hovering_; }
  bool pressed() const { return pressed_; }
  bool pushedLook() const { return pushedLook_; }
  bool enabled() const { return enabled_; }

  // The frame to draw for the current state.
  int Frame() const;

  // A push button never becomes checked.
  void SetCheck(bool checked);

  void SetEnabled(bool enabled);
  void MouseEnter() { if (!pressed_) hovering_ = true; }
  void MouseLeave() { hovering_ = false; }
  void MouseDown();
  // While held, the button looks pushed exactly when the cursor is over it.
  void MouseMoveWhilePressed(bool over) { pushedLook_ = pressed_ && over; }
  // Returns true when the release counts as a click (the cursor is over the button); a check box
  // toggles.
  bool MouseUp(bool over);
  // Space: a check box toggles.
  void SpaceKey();
  void FocusLost() { pressed_ = false; pushedLook_ = false; }

 private:
  void Toggle();

  ButtonKind kind_;
  bool checked_ = false, hovering_ = false, pressed_ = false, pushedLook_ = false, enabled_ = true;
};

}  // namespace orvane::skin
