// The rules of a bitmap slider without a window: geometry between position and pixel, and what
// mouse and keys do. BitmapSlider feeds it events and paints what it says; tests drive it
// directly.
//
// Coordinates are along the slider's axis (x for a horizontal slider; a vertical one passes y
// and its top/bottom margins). Every input returns the message to post to the parent, if any.
#pragma once

#include <cstdint>
#include <optional>

namespace orvane::skin {

struct SliderPost {
  uint32_t message;  // MSG_SLIDER_TRACK or MSG_SLIDER_SET
  int position;
  bool operator==(const SliderPost&) const = default;
};

enum class SliderKey { PageUp, PageDown, End, Home, Forward, Back };  // Forward: Right/Down

class SliderModel {
 public:
  // Range and position.
  void SetRange(int minimum, int maximum);
  void SetPosition(int position);  // clamped to the range
  void SetPageStep(int page) { page_ = page; }
  int minimum() const { return min_; }
  int maximum() const { return max_; }
  int position() const { return pos_; }
  int pageStep() const { return page_; }

  // Geometry: the track's length along the axis, the thumb's length, the margins before and after.
  void SetTrackLength(int length) { track_ = length; }
  void SetThumbLength(int length) { thumb_ = length; }
  void SetMargins(int before, int after) { marginBefore_ = before; marginAfter_ = after; }
  int trackLength() const { return track_; }
  int thumbLength() const { return thumb_; }

  int UsableLength() const { return track_ - marginBefore_ - marginAfter_ - thumb_; }
  int PositionToPixel(int position) const;  // the thumb centre for that position
  int PixelToPosition(int pixel) const;     // clamped to the range
  int ThumbCentre() const { return PositionToPixel(pos_); }
  int ThumbStart() const { return ThumbCentre() - thumb_ / 2; }

  // Input. A disabled slider ignores all of it.
  // Disabling ends a drag: the release would be ignored and leave the thumb stuck to the mouse.
  void SetEnabled(bool enabled) { enabled_ = enabled; if (!enabled) dragging_ = false; }
  bool enabled() const { return enabled_; }
  bool dragging() const { return dragging_; }
  int grabOffset() const { return grab_; }

  std::optional<SliderPost> MouseDown(int pixel);
  std::optional<SliderPost> MouseMove(int pixel);
  std::optional<SliderPost> MouseUp();
  std::optional<SliderPost> Key(SliderKey key);

 private:
  int min_ = 0, max_ = 100, pos_ = 0, page_ = 20;
  int track_ = 0, thumb_ = 0, marginBefore_ = 0, marginAfter_ = 0;
  bool enabled_ = true, dragging_ = false;
  int grab_ = 0;
};

}  // namespace orvane::skin
