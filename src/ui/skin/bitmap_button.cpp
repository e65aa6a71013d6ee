#include "ui/skin/bitmap_button.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/skin/skin_bitmaps.h"
#include "ui/skin/window_message_event.h"

namespace orvane::skin {

using platform::MSG_UNCHECK;

BitmapButton::BitmapButton(QWidget* parent, ButtonKind kind) : QWidget(parent), model_(kind) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover, false);  // hovering is ours: enter and leave events drive it
}

void BitmapButton::SetKind(ButtonKind kind) {
  const bool checked = model_.checked();
  model_ = ButtonModel(kind);
  model_.SetEnabled(isEnabled());
  model_.SetCheck(checked);
  update();
}

bool BitmapButton::SetBitmap(int resourceId, bool masked) {
  const QImage strip = SkinBitmap(resourceId);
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

void BitmapButton::SetCaption(const QString& caption) {
  caption_ = caption;
  update();
}

void BitmapButton::SetCheck(bool checked) {
  if (model_.SetCheck(checked)) UncheckGroup();
  update();
}

void BitmapButton::UncheckGroup() {
  if (group_ == 0 || parentWidget() == nullptr) return;
  for (auto* other : parentWidget()->findChildren<BitmapButton*>(Qt::FindDirectChildrenOnly)) {
    if (other != this && other->group_ == group_)
      WindowMessageEvent::Post(other, MSG_UNCHECK, 0, 0);
  }
}

bool BitmapButton::event(QEvent* e) {
  if (WindowMessageEvent::From(e, MSG_UNCHECK) != nullptr) {
    if (model_.checked()) {
      model_.Uncheck();
      update();
    }
    return true;
  }
  return QWidget::event(e);
}

void BitmapButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QImage& frame = frames_[model_.Frame()];
  if (!frame.isNull()) p.drawImage(0, 0, frame);
  if (caption_.isEmpty()) return;
  QRect box = rect().adjusted(2, 2, -2, -2);
  const int flags = Qt::AlignCenter | Qt::TextSingleLine;
  if (!isEnabled()) {
    p.setPen(palette().color(QPalette::Light));
    p.drawText(box, flags, caption_);
    p.setPen(palette().color(QPalette::Disabled, QPalette::ButtonText));
    p.drawText(box.translated(-1, -1), flags, caption_);
    return;
  }
  if (model_.pushedLook()) box.translate(1, 1);
  p.setPen(palette().color(QPalette::ButtonText));
  p.drawText(box, flags, caption_);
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
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  model_.MouseDown();
  update();
}

void BitmapButton::mouseMoveEvent(QMouseEvent* e) {
  if (model_.pressed()) {
    const bool before = model_.pushedLook();
    model_.MouseMoveWhilePressed(rect().contains(e->position().toPoint()));
    if (before != model_.pushedLook()) update();
  }
}

void BitmapButton::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
  const bool over = rect().contains(e->position().toPoint());
  const ButtonModel::Release r = model_.MouseUp(over);
  if (over) model_.MouseEnter();
  if (r.uncheckGroup) UncheckGroup();
  update();
  if (r.clicked) emit clicked();
}

void BitmapButton::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(e);
  emit doubleClicked();
  // The second press of a double-click still pushes the button, as a single press does.
  model_.MouseDown();
  update();
}

void BitmapButton::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) {
    if (model_.SpaceKey()) UncheckGroup();
    update();
    emit clicked();
    return;
  }
  QWidget::keyPressEvent(e);
}

void BitmapButton::focusOutEvent(QFocusEvent* e) {
  if (model_.pressed()) {
    model_.FocusLost();
    update();
  }
  QWidget::focusOutEvent(e);
}

void BitmapButton::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange) {
    model_.SetEnabled(isEnabled());
    update();
  }
  QWidget::changeEvent(e);
}

}  // namespace orvane::skin
