// A caption-less top-level dialog drawn from a frame bitmap (nine parts: see frame_geometry.h),
// with rounded corners kept after every resize and, if asked, moved by dragging its body.
//
//   class MainWindow : public skin::SkinnedDialog { ... };
//   SetDragByBody(true);
//   SetFrameBitmap(290);
//   SetCornerEllipse(12, 12);
//
// A subclass that handles the left button itself (the main window's resize corner) calls
// BeginBodyDrag() where the body should move the window, and passes the mouse moves and the
// release it does not use on to SkinnedDialog's handlers: where the window system cannot move
// the window, the dialog follows the mouse itself.
#pragma once

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QRegion>

namespace orvane::skin {

// The client rectangle with its corners rounded by an ellipse of the given size; a plain
// rectangle when either size is 0.
QRegion RoundedRegion(int width, int height, int ellipseWidth, int ellipseHeight);

class SkinnedDialog : public QDialog {
  Q_OBJECT

 public:
  explicit SkinnedDialog(QWidget* parent = nullptr);

  void SetDragByBody(bool on) { dragByBody_ = on; }
  bool dragByBody() const { return dragByBody_; }
  bool SetFrameBitmap(int resourceId);
  void SetFrameImage(const QImage& frame);
  const QImage& frameImage() const { return frame_; }
  // Used from the next size change on.
  void SetCornerEllipse(int width, int height);

 protected:
  // Starts moving the window with the mouse; the window system moves it while the button is
  // held, or we follow the mouse ourselves where it cannot.
  void BeginBodyDrag(QMouseEvent* e);
  void PaintFrame(QPainter& p);

  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  void ApplyRegion();

  bool dragByBody_ = true;
  QImage frame_;
  int ellipseWidth_ = 0, ellipseHeight_ = 0;
  bool manualDrag_ = false;
  QPoint dragOffset_;
};

}  // namespace orvane::skin
