// The thin widgets over the rules: what they post, how big they are, how they look.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <vector>

#include "ui/skin/bitmap_button.h"
#include "ui/skin/bitmap_slider.h"
#include "ui/skin/skinned_dialog.h"
#include "ui/skin/transparent_label.h"
#include "ui/skin/window_message_event.h"

namespace orvane::skin {
namespace {


// One posted window message, kept as its id and two parameters. The defaulted equality lets a
// whole recorded sequence be checked with a single EXPECT_EQ against a vector.
struct Received {
  uint32_t message;
  intptr_t wParam, lParam;
  bool operator==(const Received&) const = default;
};

// A parent window that keeps every window message posted to it.
class RecordingParent : public QWidget {
 public:
  // Messages in the order they arrived. Only MSG_SLIDER_TRACK and MSG_SLIDER_SET are kept.
  std::vector<Received> messages;

 protected:
  // Tries each slider message id with WindowMessageEvent::From. A match is recorded and consumed
  // by returning true. Any other event goes on to QWidget::event, so painting and the other
  // ordinary events still work.
  bool event(QEvent* e) override {
    for (uint32_t m : {MSG_SLIDER_TRACK, MSG_SLIDER_SET}) {
      if (const auto* w = WindowMessageEvent::From(e, m)) {
        messages.push_back({w->message(), w->wParam(), w->lParam()});
        return true;
      }
    }
    return QWidget::event(e);
  }
};

// Widgets and images need the QApplication that qt_app.cpp makes for the whole program.
using SkinWidgets = ::testing::Test;

// The button takes the size of one frame: 26x27 for bitmap 200 with a mask, 23x22 for bitmap 264
// without. The position set before SetBitmap survives, so SetBitmap resizes without moving. A
// refused id returns false and keeps the earlier size.
TEST_F(SkinWidgets, ButtonTakesTheSizeOfOneFrameAndKeepsItsPlace) {
  QWidget parent;
  BitmapButton play(&parent), close(&parent);
  play.move(30, 40);
  ASSERT_TRUE(play.SetBitmap(200, true));
  EXPECT_EQ(play.geometry(), QRect(30, 40, 26, 27));
  ASSERT_TRUE(close.SetBitmap(264, false));
  EXPECT_EQ(close.size(), QSize(23, 22));
  EXPECT_FALSE(close.SetBitmap(99999, false)) << "an unknown bitmap is refused";
  EXPECT_EQ(close.size(), QSize(23, 22));
}

// With a mask the 50-pixel strip gives a 10x10 button. The test paints the mask into columns
// 40..49, the fifth 10-pixel frame.
TEST_F(SkinWidgets, MaskedFrameLetsTheParentShowThroughItsCorners) {
  // A strip whose frames are solid green and whose mask is white only at pixel (0, 0).
  QImage strip(50, 10, QImage::Format_RGB32);
  // Every frame starts solid green. The mask columns are then painted black, apart from one white
  // pixel.
  strip.fill(Qt::green);
  for (int x = 40; x < 50; ++x)
    for (int y = 0; y < 10; ++y) strip.setPixel(x, y, qRgb(0, 0, 0));
  // Column 40 is x 0 of the mask frame, so only the button's top-left pixel is white in the mask.
  strip.setPixel(40, 0, qRgb(255, 255, 255));
  QWidget parent;
  parent.resize(20, 20);
  // A red filled background means any pixel the button leaves uncovered shows as exact red in the
  // grab.
  parent.setAutoFillBackground(true);
  QPalette pal = parent.palette();
  pal.setColor(QPalette::Window, Qt::red);
  parent.setPalette(pal);
  BitmapButton button(&parent);
  button.SetStrip(strip, true);
  ASSERT_EQ(button.size(), QSize(10, 10));
  // Grabbing the parent draws the child over it, so the masked-out pixel reveals the parent and
  // not an empty one.
  const QImage shot = parent.grab().toImage();
  EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::red)) << "white mask pixel: the parent shows";
  EXPECT_EQ(shot.pixelColor(5, 5), QColor(Qt::green)) << "black mask pixel: the frame shows";
}

// A click needs both press and release inside the button. The first click checks the box, and the
// checked box shows the pressed frame. A press at (5,5) with a release at (60,60), outside the
// button, gives no click and leaves it checked. Disabling shows the disabled frame even while
// checked.
TEST_F(SkinWidgets, ButtonClickSignalsOnlyWhenReleasedOverIt) {
  QWidget parent;
  BitmapButton check(&parent, ButtonKind::CheckBox);
  check.SetBitmap(371, true);
  int clicks = 0;
  QObject::connect(&check, &BitmapButton::clicked, [&] { ++clicks; });
  QTest::mouseClick(&check, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(check.GetCheck());
  EXPECT_EQ(check.CurrentFrame(), kFramePressed);
  QTest::mousePress(&check, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(&check, Qt::LeftButton, {}, QPoint(60, 60));
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(check.GetCheck());
  check.setEnabled(false);
  EXPECT_EQ(check.CurrentFrame(), kFrameDisabled);
}

// The parent records the posted messages. The control is 62x9 from the track bitmap. The expected
// PageDown step of 20 comes without any call to set a page step here.
TEST_F(SkinWidgets, SliderPostsItsIdAndPositionToTheParent) {
  RecordingParent parent;
  BitmapSlider volume(&parent, 1638);
  ASSERT_TRUE(volume.SetTrackBitmaps(277, 276, true, 0xFF00FF));
  ASSERT_TRUE(volume.SetThumbBitmaps(275, 278, true, 0xFF00FF));
  volume.SetMargins(4, 1, 4, 0);
  volume.SetRange(0, 65535);
  EXPECT_EQ(volume.size(), QSize(62, 9)) << "the control takes the track's size";

  // A press and release at the same point near the track's middle: a jump and its end, not a drag.
  QTest::mousePress(&volume, Qt::LeftButton, {}, QPoint(31, 4));
  QTest::mouseRelease(&volume, Qt::LeftButton, {}, QPoint(31, 4));
  volume.setFocus();
  QTest::keyClick(&volume, Qt::Key_PageDown);
  // The messages are posted, so they reach the parent only after the pending events are processed.
  QCoreApplication::processEvents();
  // The expected position comes from the slider's own model rather than a hard-coded number, so
  // this test checks the order and content of messages, not the pixel arithmetic.
  const int clicked = volume.model().PixelToPosition(31);
  const std::vector<Received> expected{
      {MSG_SLIDER_TRACK, 1638, clicked}, {MSG_SLIDER_SET, 1638, clicked}, {MSG_SLIDER_SET, 1638, clicked + 20}};
  EXPECT_EQ(parent.messages, expected);
  EXPECT_EQ(volume.GetPosition(), clicked + 20);
}

// In progress mode the track length is the widget width, 619, not the bitmap width. The comment's
// arithmetic uses a 15-pixel thumb: trunc(0.5 * 604) + 7 = 302 + 7 = 309.
TEST_F(SkinWidgets, ProgressSliderMeasuresItsTrackByItsWidthAndDrawsBothTracks) {
  QWidget parent;
  BitmapSlider position(&parent, 1658);
  position.SetTrackBitmaps(215, 216, false);
  position.SetThumbBitmaps(218, 217, true, 0xFF00FF);
  position.SetProgressMode(true);
  position.resize(619, 14);
  position.SetRange(0, 1000);
  position.SetPosition(500);
  EXPECT_EQ(position.model().trackLength(), 619);
  const int centre = position.model().ThumbCentre();
  EXPECT_EQ(centre, 309);  // trunc(0.5 * (619 - 15)) + 15 / 2
  // The grab is compared with the raw resource images. x 100 lies left of the thumb centre at 309
  // and should match 216, the played track. x 500 lies right of it and should match 215.
  const QImage shot = position.grab().toImage();
  const QImage played(QStringLiteral(":/skin/216.png")), rest(QStringLiteral(":/skin/215.png"));
  // Row 6 runs through the groove; left of the thumb the played track shows, right the other.
  EXPECT_EQ(shot.pixel(100, 6), played.pixel(20, 6));
  EXPECT_EQ(shot.pixel(500, 6), rest.pixel(20, 6));
  // Without this check, the two comparisons above could pass with only one track bitmap drawn.
  EXPECT_NE(played.pixel(20, 6), rest.pixel(20, 6));
}

// The mask is checked after shrinking and after growing. With a 12x12 corner ellipse, each extreme
// corner pixel is cut away, while points 6 pixels along an edge and (3,3) stay inside.
TEST_F(SkinWidgets, SkinnedDialogKeepsRoundedCornersAfterEveryResize) {
  SkinnedDialog dialog;
  ASSERT_TRUE(dialog.SetFrameBitmap(290));
  dialog.SetCornerEllipse(12, 12);
  dialog.show();
  for (QSize size : {QSize(645, 548), QSize(578, 486), QSize(900, 700)}) {
    dialog.resize(size);
    // Flushes posted events so anything queued by the resize has run before mask() is read.
    QCoreApplication::sendPostedEvents();
    const QRegion mask = dialog.mask();
    const int w = size.width(), h = size.height();
    for (QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
      EXPECT_FALSE(mask.contains(corner)) << w << "x" << h << " corner " << corner.x() << "," << corner.y();
    for (QPoint inside : {QPoint(6, 0), QPoint(0, 6), QPoint(w - 7, h - 1), QPoint(w / 2, h / 2), QPoint(3, 3)})
      EXPECT_TRUE(mask.contains(inside)) << w << "x" << h << " point " << inside.x() << "," << inside.y();
  }
}

// Events are sent with sendEvent, so each is handled at once. A press in the body at (200,280), a
// move by the offset and a release should move the window by exactly that offset. After
// SetDragByBody(false), the same drag leaves it where it was.
TEST_F(SkinWidgets, DraggingTheBodyMovesTheWindowOnlyWhenAsked) {
  // Offscreen there is no window manager to move the window, so the dialog follows the mouse
  // itself, as it does on any desktop that cannot.
  SkinnedDialog dialog;
  dialog.SetFrameBitmap(290);
  dialog.resize(400, 300);
  dialog.move(100, 100);
  dialog.show();
  auto drag = [&](QPoint by) {
    const QPoint local(200, 280);
    // Recomputed on each drag, because the first drag has moved the window.
    const QPoint global = dialog.mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&dialog, &press);
    QMouseEvent move(QEvent::MouseMove, local + by, global + by, Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&dialog, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, local + by, global + by, Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(&dialog, &release);
  };
  const QPoint start = dialog.pos();
  drag(QPoint(50, 30));
  EXPECT_EQ(dialog.pos(), start + QPoint(50, 30));
  dialog.SetDragByBody(false);
  drag(QPoint(50, 30));
  EXPECT_EQ(dialog.pos(), start + QPoint(50, 30));
}

// SetTextColour takes 0x00BBGGRR, so 0x0000FF reads back as pure red.
TEST_F(SkinWidgets, TransparentLabelDrawsItsTextOverTheParent) {
  QWidget parent;
  parent.resize(120, 30);
  parent.setAutoFillBackground(true);
  QPalette pal = parent.palette();
  pal.setColor(QPalette::Window, QColor(10, 20, 30));
  parent.setPalette(pal);
  TransparentLabel label(&parent);
  label.SetTextColour(0x0000FFu);  // 0x00BBGGRR: red
  EXPECT_EQ(label.textColour(), QColor(255, 0, 0));
  label.setGeometry(0, 0, 120, 30);
  label.setText(QStringLiteral("Orvane Viewer"));
  const QImage shot = parent.grab().toImage();
  bool sawParent = false, sawText = false;
  // The scan looks for an untouched background pixel and any strongly red one. Text edges can be
  // blended with the background, so the red test uses thresholds instead of exact colour.
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      sawParent |= c == QColor(10, 20, 30);
      sawText |= c.red() > 150 && c.green() < 80;
    }
  EXPECT_TRUE(sawParent) << "the label fills nothing itself";
  EXPECT_TRUE(sawText);
}

}  // namespace
}  // namespace orvane::skin
