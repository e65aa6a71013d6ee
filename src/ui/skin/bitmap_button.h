// A button drawn from a strip of state frames (see skin_bitmap_table.h for the strips).
//
//   auto* play = new BitmapButton(this, ButtonKind::Push);
//   play->SetBitmap(200, true);          // 130 x 27 masked strip -> a 26 x 27 button
//   play->SetTooltip("Play");
//   connect(play, &BitmapButton::clicked, ...);
//
// Check boxes toggle on click and Space; a push button never stays checked. The state rules
// live in ButtonModel.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <array>

#include "ui/skin/button_model.h"

namespace orvane::skin {

class BitmapButton : public QWidget {
  Q_OBJECT

 public:
  explicit BitmapButton(QWidget* parent = nullptr, ButtonKind kind = ButtonKind::Push);

  ButtonKind kind() const { return model_.kind(); }

  // Loads strip `resourceId` and resizes the button to one frame, keeping its position.
  // Returns false when there is no such bitmap.
  bool SetBitmap(int resourceId, bool masked);
  // Uses an already loaded strip (tests, or pictures made at run time).
  void SetStrip(const QImage& strip, bool masked);
  int bitmapId() const { return bitmapId_; }

  // An empty text removes the tooltip.
  void SetTooltip(const QString& text);

  void SetCheck(bool checked);
  bool GetCheck() const { return model_.checked(); }

  // Which frame is showing now (for tests and for people reading a screenshot).
  int CurrentFrame() const { return model_.Frame(); }

 signals:
  void clicked();
  void doubleClicked();

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void focusOutEvent(QFocusEvent*) override;
  void changeEvent(QEvent*) override;

 private:
  ButtonModel model_;
  int bitmapId_ = 0;
  std::array<QImage, 4> frames_;
};

}  // namespace orvane::skin
