/*
 * Draws a horizontal slider from track and thumb images and passes Qt mouse and key events to a
 * SliderModel. Each post the model returns is sent as a window message event carrying the control
 * id and the position. Loading a track resizes the widget to the track image, and loading a thumb
 * sets the model's thumb length. Paint and input handlers call SyncTrackLength first, so the model
 * always measures against the current width.
 */
#include "ui/skin/bitmap_slider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include "ui/skin/skin_bitmaps.h"
#include "ui/skin/window_message_event.h"

namespace orvane::skin {

namespace {

// A null image stays null, so a missing second track or pressed thumb falls back to the normal
// picture when drawn; every other image ends up in ARGB32.
QImage Prepared(const QImage& image, bool transparent, uint32_t key, int kx, int ky) {
  if (image.isNull()) return image;
  return transparent ? ColourKeyed(image, key, kx, ky) : image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

BitmapSlider::BitmapSlider(QWidget* parent, int controlId) : QWidget(parent), controlId_(controlId) {
  setFocusPolicy(Qt::StrongFocus);
}

bool BitmapSlider::SetTrackBitmaps(int normalId, int secondId, bool transparent, uint32_t key, int kx, int ky) {
  const QImage normal = SkinBitmap(normalId);
  // A missing normal bitmap fails and leaves the current images in place; a second id of 0 gives a
  // null image.
  if (normal.isNull()) return false;
  SetTrackImages(normal, secondId != 0 ? SkinBitmap(secondId) : QImage(), transparent, key, kx, ky);
  return true;
}

bool BitmapSlider::SetThumbBitmaps(int normalId, int pressedId, bool transparent, uint32_t key, int kx, int ky) {
  const QImage normal = SkinBitmap(normalId);
  if (normal.isNull()) return false;
  SetThumbImages(normal, pressedId != 0 ? SkinBitmap(pressedId) : QImage(), transparent, key, kx, ky);
  return true;
}

void BitmapSlider::SetTrackImages(const QImage& normal, const QImage& second, bool transparent, uint32_t key,
                                  int kx, int ky) {
  track_ = Prepared(normal, transparent, key, kx, ky);
  track2_ = Prepared(second, transparent, key, kx, ky);
  resize(track_.size());
  SyncTrackLength();
  update();
}

void BitmapSlider::SetThumbImages(const QImage& normal, const QImage& pressed, bool transparent, uint32_t key,
                                  int kx, int ky) {
  thumb_ = Prepared(normal, transparent, key, kx, ky);
  thumbPressed_ = Prepared(pressed, transparent, key, kx, ky);
  model_.SetThumbLength(thumb_.width());
  SyncTrackLength();
  update();
}

void BitmapSlider::SyncTrackLength() const {
  // Otherwise the track bitmap's own width counts, even after the widget has been resized.
  model_.SetTrackLength(progress_ || track_.isNull() ? width() : track_.width());
}

void BitmapSlider::SetMargins(int left, int top, int right, int /*bottom*/) {
  // The bottom margin is ignored; the top margin only sets the thumb's vertical position.
  model_.SetMargins(left, right);
  marginTop_ = top;
  update();
}

void BitmapSlider::SetRange(int minimum, int maximum, bool redraw) {
  model_.SetRange(minimum, maximum);
  if (redraw) update();
}

void BitmapSlider::SetPosition(int position) {
  model_.SetPosition(position);
  update();
}

void BitmapSlider::SetProgressMode(bool on) {
  progress_ = on;
  SyncTrackLength();
  update();
}

void BitmapSlider::SetDrawFocusRect(bool on, bool redraw) {
  drawFocus_ = on;
  if (redraw) update();
}

void BitmapSlider::Post(const std::optional<SliderPost>& post) {
  if (!post) return;
  // receiver_ is a QPointer, so a destroyed receiver reads as null and messages go to the parent.
  QObject* to = receiver_ ? receiver_.data() : parent();
  WindowMessageEvent::Post(to, post->message, controlId_, post->position);
}

void BitmapSlider::resizeEvent(QResizeEvent*) { SyncTrackLength(); }

void BitmapSlider::paintEvent(QPaintEvent*) {
  SyncTrackLength();
  QPainter p(this);
  const int centre = model_.ThumbCentre();
  if (progress_) {
    // Both halves stretched from whole bitmaps: the played part from the second track.
    const int w = width();
    const QImage& left = track2_.isNull() ? track_ : track2_;
    // With width 200 and centre 50, the left picture is stretched into x 0..50 and the normal
    // track into x 50..200.
    if (!left.isNull() && centre > 0) p.drawImage(QRect(0, 0, centre, height()), left);
    if (!track_.isNull() && centre < w) p.drawImage(QRect(centre, 0, w - centre, height()), track_);
  } else if (!track_.isNull()) {
    if (!track2_.isNull() && isEnabled()) {
      // Here the second track is cropped, not stretched: a 62-wide track with centre 20 takes
      // columns 0..19 from track2_ and the rest from track_. When disabled, only track_ shows.
      p.drawImage(QPoint(0, 0), track2_, QRect(0, 0, centre, track2_.height()));
      p.drawImage(QPoint(centre, 0), track_, QRect(centre, 0, track_.width() - centre, track_.height()));
    } else {
      p.drawImage(0, 0, track_);
    }
  }
  if (isEnabled() && !thumb_.isNull()) {
    const QImage& thumb = model_.dragging() && !thumbPressed_.isNull() ? thumbPressed_ : thumb_;
    // The thumb is placed by the normal thumb's width: centre 31 and width 10 give x 26.
    p.drawImage(centre - thumb_.width() / 2, marginTop_, thumb);
  }
  if (drawFocus_ && isEnabled() && hasFocus()) {
    QStyleOptionFocusRect option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
  }
}

void BitmapSlider::mousePressEvent(QMouseEvent* e) {
  SyncTrackLength();
  if (e->button() != Qt::LeftButton || !isEnabled()) return QWidget::mousePressEvent(e);
  setFocus(Qt::MouseFocusReason);
  // The model starts a drag and returns a track post only if the thumb moved.
  Post(model_.MouseDown(e->position().toPoint().x()));
  update();
}

void BitmapSlider::mouseMoveEvent(QMouseEvent* e) {
  SyncTrackLength();
  const auto post = model_.MouseMove(e->position().toPoint().x());
  Post(post);
  // With no drag, or with the thumb on the same pixel, there is no post and no repaint.
  if (post) update();
}

void BitmapSlider::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
  Post(model_.MouseUp());
  update();
}

void BitmapSlider::keyPressEvent(QKeyEvent* e) {
  SyncTrackLength();
  std::optional<SliderKey> key;
  switch (e->key()) {
    case Qt::Key_PageUp: key = SliderKey::PageUp; break;
    case Qt::Key_PageDown: key = SliderKey::PageDown; break;
    case Qt::Key_End: key = SliderKey::End; break;
    case Qt::Key_Home: key = SliderKey::Home; break;
    // Right and Down step forward and Left and Up step back; PageUp lowers the position by the
    // page step.
    case Qt::Key_Right: case Qt::Key_Down: key = SliderKey::Forward; break;
    case Qt::Key_Left: case Qt::Key_Up: key = SliderKey::Back; break;
    default: break;
  }
  if (!key || !isEnabled()) return QWidget::keyPressEvent(e);
  // While enabled, the model returns a set post for every key, even one that leaves the position
  // unchanged.
  Post(model_.Key(*key));
  update();
}

void BitmapSlider::focusInEvent(QFocusEvent*) { update(); }
void BitmapSlider::focusOutEvent(QFocusEvent*) { update(); }

void BitmapSlider::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange) {
    model_.SetEnabled(isEnabled());
    update();
  }
  QWidget::changeEvent(e);
}

}  // namespace orvane::skin
