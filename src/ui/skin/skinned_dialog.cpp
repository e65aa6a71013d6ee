/*
 * Paints a frameless dialog from a nine-part frame image and clips the window to a rounded-corner
 * mask, which is reapplied on each resize once a frame image is set. A left press on the body
 * starts a move. The window system performs the move when startSystemMove succeeds; otherwise
 * mouseMoveEvent moves the window by hand until the release, keeping the grabbed point under the
 * cursor.
 */
#include "ui/skin/skinned_dialog.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

#include "ui/skin/frame_geometry.h"
#include "ui/skin/skin_bitmaps.h"

namespace orvane::skin {

QRegion RoundedRegion(int width, int height, int ew, int eh) {
  QRegion region(0, 0, width, height);
  // Zero or negative sizes give the plain rectangle.
  if (ew <= 0 || eh <= 0 || width <= 0 || height <= 0) return region;
  // Cut each corner square and add back the quarter ellipse that belongs to the window.
  const int rw = ew / 2, rh = eh / 2;
  const QRegion ellipse(0, 0, ew, eh, QRegion::Ellipse);
  // For 200 x 100 with a 12 x 12 ellipse, rw and rh are 6 and the squares start at (0,0), (194,0),
  // (0,94) and (194,94).
  const struct { int x, y; } corners[] = {{0, 0}, {width - rw, 0}, {0, height - rh}, {width - rw, height - rh}};
  for (const auto& c : corners) {
    const QRect square(c.x, c.y, rw, rh);
    // The ellipse placed so that its quarter lies in this corner square.
    const int ex = c.x == 0 ? 0 : width - ew;
    const int ey = c.y == 0 ? 0 : height - eh;
    region = region.subtracted(QRegion(square)).united(ellipse.translated(ex, ey).intersected(square));
  }
  return region;
}

SkinnedDialog::SkinnedDialog(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
}

bool SkinnedDialog::SetFrameBitmap(int resourceId) {
  const QImage image = SkinBitmap(resourceId);
  if (image.isNull()) return false;
  SetFrameImage(image);
  return true;
}

void SkinnedDialog::SetFrameImage(const QImage& frame) {
  frame_ = frame;
  ApplyRegion();
  update();
}

void SkinnedDialog::SetCornerEllipse(int width, int height) {
  ellipseWidth_ = width;
  // Nothing is reapplied here; the mask changes on the next resize or frame image.
  ellipseHeight_ = height;
}

void SkinnedDialog::ApplyRegion() {
  if (frame_.isNull()) return;
  setMask(RoundedRegion(width(), height(), ellipseWidth_, ellipseHeight_));
}

void SkinnedDialog::PaintFrame(QPainter& p) {
  // The far corners sit one pixel in; the outermost column and row take the frame's own outer
  // colour so no stray background shows along the right and bottom edges.
  p.fillRect(rect(), frame_.pixelColor(0, frame_.height() / 2));
  for (const FramePiece& piece : FramePieces(frame_.width(), frame_.height(), width(), height())) {
    const PixelRect& s = piece.source;
    const PixelRect& t = piece.target;
    // Edges get a negative size when the client area is smaller than the bitmap, and those edges
    // are skipped.
    if (t.width <= 0 || t.height <= 0) continue;
    p.drawImage(QRect(t.x, t.y, t.width, t.height), frame_, QRect(s.x, s.y, s.width, s.height));
  }
}

void SkinnedDialog::paintEvent(QPaintEvent* e) {
  if (frame_.isNull()) return QDialog::paintEvent(e);
  QPainter p(this);
  PaintFrame(p);
}

void SkinnedDialog::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  if (frame_.isNull()) return;
  ApplyRegion();
  update();
}

void SkinnedDialog::BeginBodyDrag(QMouseEvent* e) {
  QWindow* handle = window()->windowHandle();
  // When the system move starts, no manual tracking is set up.
  if (handle != nullptr && handle->startSystemMove()) return;
  manualDrag_ = true;
  // The offset from the window's top-left lets move() keep the grabbed point under the cursor.
  dragOffset_ = e->globalPosition().toPoint() - window()->frameGeometry().topLeft();
}

void SkinnedDialog::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && dragByBody_) {
    BeginBodyDrag(e);
    return;
  }
  QDialog::mousePressEvent(e);
}

void SkinnedDialog::mouseMoveEvent(QMouseEvent* e) {
  // The window follows the mouse only while the left button is still held.
  if (manualDrag_ && (e->buttons() & Qt::LeftButton)) {
    window()->move(e->globalPosition().toPoint() - dragOffset_);
    return;
  }
  QDialog::mouseMoveEvent(e);
}

void SkinnedDialog::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && manualDrag_) {
    manualDrag_ = false;
    return;
  }
  QDialog::mouseReleaseEvent(e);
}

}  // namespace orvane::skin
