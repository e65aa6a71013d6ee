#include "ui/skin/slider_model.h"

#include <algorithm>
#include <cstdlib>

#include "ui/skin/control_messages.h"

namespace orvane::skin {


void SliderModel::SetRange(int minimum, int maximum) {
  min_ = minimum;
  max_ = maximum;
  SetPosition(pos_);
}

void SliderModel::SetPosition(int position) {
  // A reversed range keeps the minimum: the position never leaves [min, max] when it is valid.
  pos_ = std::max(min_, std::min(position, max_));
}

int SliderModel::PositionToPixel(int position) const {
  // Whole numbers in 64 bits: trunc(offset / span * L) exactly, with no rounding of a double
  // to put the thumb one pixel short.
  const long long span = static_cast<long long>(max_) - min_;
  const long long offset = static_cast<long long>(position) - min_;
  // An empty range has no fraction; the offset itself stands in for it (0 for 0..0, so the
  // thumb rests at the start).
  const long long along = span > 0 ? offset * UsableLength() / span : offset * UsableLength();
  return marginBefore_ + static_cast<int>(along) + thumb_ / 2;
}

int SliderModel::PixelToPosition(int pixel) const {
  const long long usable = UsableLength();
  if (usable <= 0) return min_;  // a track no longer than the thumb has one place only
  const long long span = static_cast<long long>(max_) - min_;
  const long long value = min_ + static_cast<long long>(pixel - thumb_ / 2 - marginBefore_) * span / usable;
  if (value <= min_) return min_;
  if (value >= max_) return std::max(min_, max_);
  return static_cast<int>(value);
}

std::optional<SliderPost> SliderModel::MouseDown(int pixel) {
  if (!enabled_) return std::nullopt;
  dragging_ = true;
  grab_ = pixel - ThumbCentre();
  // Far from the thumb the click moves the thumb centre under the cursor; on the thumb the
  // point grabbed stays under the cursor.
  if (std::abs(grab_) > thumb_ / 2) grab_ = 0;
  return MouseMove(pixel);
}

std::optional<SliderPost> SliderModel::MouseMove(int pixel) {
  if (!enabled_ || !dragging_) return std::nullopt;
  const int low = marginBefore_ + thumb_ / 2;
  const int high = track_ - marginAfter_ - thumb_ / 2;
  const int x = std::max(low, std::min(pixel - grab_, std::max(low, high)));
  if (x == ThumbCentre()) return std::nullopt;
  SetPosition(PixelToPosition(x));
  return SliderPost{MSG_SLIDER_TRACK, pos_};
}

std::optional<SliderPost> SliderModel::MouseUp() {
  if (!enabled_ || !dragging_) return std::nullopt;
  dragging_ = false;
  return SliderPost{MSG_SLIDER_SET, pos_};
}

std::optional<SliderPost> SliderModel::Key(SliderKey key) {
  if (!enabled_) return std::nullopt;
  // Computed in 64 bits so a page step at the end of a wide range cannot overflow.
  long long target = pos_;
  switch (key) {
    case SliderKey::PageUp: target -= page_; break;
    case SliderKey::PageDown: target += page_; break;
    case SliderKey::End: target = max_; break;
    case SliderKey::Home: target = min_; break;
    case SliderKey::Forward: target += 1; break;
    case SliderKey::Back: target -= 1; break;
  }
  SetPosition(static_cast<int>(std::max<long long>(min_, std::min<long long>(target, max_))));
  return SliderPost{MSG_SLIDER_SET, pos_};
}

}  // namespace orvane::skin
