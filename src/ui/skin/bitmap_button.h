// A button drawn from a strip of state frames (see skin_bitmap_table.h for the strips).
//
//   auto* play = new BitmapButton(this, ButtonKind::Push);
//   play->SetBitmap(200, true);          // 130 x 27 masked strip -> a 26 x 27 button
//   play->SetTooltip("Play");
//   connect(play, &BitmapButton::clicked, ...);
//
// Check boxes toggle on click and Space; radio buttons become checked and uncheck every other
// BitmapButton of the same parent and group by posting MSG_UNCHECK to them. A push button
// never stays checked. The state rules live in ButtonModel.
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
  void SetKind(ButtonKind kind);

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

  // Radio buttons with the same parent and the same non-zero group uncheck each other.
  void SetGroup(int group) { group_ = group; }
  int group() const { return group_; }

  // The caption drawn over the frame (the main window's buttons have none).
  void SetCaption(const QString& caption);

  // Which frame is showing now (for tests and for people reading a screenshot).
  int CurrentFrame() const { return model_.Frame(); }

 signals:
  void clicked();
  void doubleClicked();

 protected:
  bool event(QEvent* e) override;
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
  void UncheckGroup();

  ButtonModel model_;
  int bitmapId_ = 0;
  int group_ = 0;
  QString caption_;
  std::array<QImage, 4> frames_;
};

}  // namespace orvane::skin
