/*
 * Wraps ButtonModel in a Qt widget: each mouse, key, focus and enable event is handed to the
 * model, which holds the button's state, and the widget then repaints the one of its four frames
 * that model_.Frame() picks. SetStrip cuts the frames from a strip and sizes the widget to one
 * frame; SetBitmap does the same for a strip looked up by id. clicked is emitted when MouseUp
 * reports a click and on each Space press.
 */
#include "ui/skin/bitmap_button.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/skin/skin_bitmaps.h"

namespace orvane::skin {

BitmapButton::BitmapButton(QWidget* parent, ButtonKind kind) : QWidget(parent), model_(kind) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover, false);  // hovering is ours: enter and leave events drive it
}

bool BitmapButton::SetBitmap(int resourceId, bool masked) {
  const QImage strip = SkinBitmap(resourceId);
  // A missing bitmap leaves the frames and bitmapId_ as they were.
  if (strip.isNull()) return false;
  bitmapId_ = resourceId;
  SetStrip(strip, masked);
  return true;
}

void BitmapButton::SetStrip(const QImage& strip, bool masked) {
  for (int i = 0; i < 4; ++i) frames_[i] = StripFrame(strip, i, masked);
  const FrameSize size = StripFrameSize(strip.width(), strip.height(), masked);
  resize(size.width, size.height);
  update();
}

void BitmapButton::SetTooltip(const QString& text) { setToolTip(text); }

void BitmapButton::SetCheck(bool checked) {
  model_.SetCheck(checked);
  update();
}

void BitmapButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Before any strip is set the frames are null and nothing is drawn.
  const QImage& frame = frames_[model_.Frame()];
  if (!frame.isNull()) p.drawImage(0, 0, frame);
}

void BitmapButton::enterEvent(QEnterEvent*) {
  model_.MouseEnter();
  update();
}

void BitmapButton::leaveEvent(QEvent*) {
  model_.MouseLeave();
  update();
}

void BitmapButton::mousePressEvent(QMouseEvent* e) {
  // Other mouse buttons get QWidget's default handling and never touch the model.
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  model_.MouseDown();
  update();
}

void BitmapButton::mouseMoveEvent(QMouseEvent* e) {
  // Only a press in progress matters here; a repaint happens only when the pushed look flips as
  // the pointer crosses the button's edge.
  if (model_.pressed()) {
    const bool before = model_.pushedLook();
    model_.MouseMoveWhilePressed(rect().contains(e->position().toPoint()));
    if (before != model_.pushedLook()) update();
  }
}

void BitmapButton::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
  const bool over = rect().contains(e->position().toPoint());
  const bool clicked = model_.MouseUp(over);
  // After a release over the button, the model is told the pointer is over it again, so the
  // hovered look returns.
  if (over) model_.MouseEnter();
  update();
  // Emitted after the model and the repaint request, so a slot already sees the new check state.
  if (clicked) emit this->clicked();
}

void BitmapButton::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(e);
  emit doubleClicked();
  // The second press of a double-click still pushes the button, as a single press does.
  model_.MouseDown();
  update();
}

void BitmapButton::keyPressEvent(QKeyEvent* e) {
  // Auto-repeat is ignored, so holding Space emits one click.
  if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) {
    model_.SpaceKey();
    update();
    emit clicked();
    return;
  }
  QWidget::keyPressEvent(e);
}

void BitmapButton::focusOutEvent(QFocusEvent* e) {
  // A press cut short by losing focus is handed to the model.
  if (model_.pressed()) {
    model_.FocusLost();
    update();
  }
  QWidget::focusOutEvent(e);
}

void BitmapButton::changeEvent(QEvent* e) {
  // Keeps the model's enabled flag in step with the widget's.
  if (e->type() == QEvent::EnabledChange) {
    model_.SetEnabled(isEnabled());
    update();
  }
  QWidget::changeEvent(e);
}

}  // namespace orvane::skin
