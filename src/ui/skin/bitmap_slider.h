// A slider drawn from track and thumb bitmaps (see skin_bitmap_table.h) that reports to its
// parent with posted window messages: MSG_SLIDER_TRACK while the thumb is dragged,
// MSG_SLIDER_SET on release and after a key, each with wParam = the control id and
// lParam = the position.
//
//   auto* volume = new BitmapSlider(this, 1638);
//   volume->SetTrackBitmaps(277, 276, true, kMagentaKey);   // normal track, left-of-thumb track
//   volume->SetThumbBitmaps(275, 278, true, kMagentaKey);   // thumb, pressed thumb
//   volume->SetMargins(4, 1, 4, 0);
//   volume->SetRange(0, 65535);
//
// In progress mode the track is as wide as the control and both track bitmaps are stretched:
// the second one left of the thumb centre, the normal one right of it. The rules (geometry,
// mouse, keys) live in SliderModel. Horizontal only: the main window has no vertical slider.
#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>

#include "ui/skin/slider_model.h"

namespace orvane::skin {

class BitmapSlider : public QWidget {
  Q_OBJECT

 public:
  explicit BitmapSlider(QWidget* parent = nullptr, int controlId = 0);

  int controlId() const { return controlId_; }
  void SetControlId(int id) { controlId_ = id; }
  // Where the messages go; the parent widget unless set.
  void SetMessageReceiver(QObject* receiver) { receiver_ = receiver; }

  // Key colours are 0x00BBGGRR, or kKeyFromPixel (skin_bitmaps.h) to take the pixel at
  // (keyX, keyY). Loading a track resizes the control to the track bitmap.
  bool SetTrackBitmaps(int normalId, int secondId, bool transparent, uint32_t keyColour = 0xFF00FF,
                       int keyX = 0, int keyY = 0);
  bool SetThumbBitmaps(int normalId, int pressedId, bool transparent, uint32_t keyColour = 0xFF00FF,
                       int keyX = 0, int keyY = 0);
  // The same from pictures already loaded (null images for "none").
  void SetTrackImages(const QImage& normal, const QImage& second, bool transparent, uint32_t keyColour,
                      int keyX, int keyY);
  void SetThumbImages(const QImage& normal, const QImage& pressed, bool transparent, uint32_t keyColour,
                      int keyX, int keyY);

  void SetMargins(int left, int top, int right, int bottom);
  void SetRange(int minimum, int maximum, bool redraw = true);
  void SetPosition(int position);
  int GetPosition() const { return model_.position(); }
  int minimum() const { return model_.minimum(); }
  int maximum() const { return model_.maximum(); }
  void SetPageStep(int page) { model_.SetPageStep(page); }
  void SetTooltip(const QString& text) { setToolTip(text); }
  void SetProgressMode(bool on);
  void SetDrawFocusRect(bool on, bool redraw = true);

  const SliderModel& model() const {
    SyncTrackLength();
    return model_;
  }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;
  void changeEvent(QEvent*) override;

 private:
  void Post(const std::optional<SliderPost>& post);
  // Progress mode and a slider without a track measure the track by the control itself, as it
  // is now: a hidden control gets no resize events.
  void SyncTrackLength() const;

  mutable SliderModel model_;
  int controlId_;
  QPointer<QObject> receiver_;
  QImage track_, track2_, thumb_, thumbPressed_;
  bool progress_ = false, drawFocus_ = false;
  int marginTop_ = 0;
};

}  // namespace orvane::skin
