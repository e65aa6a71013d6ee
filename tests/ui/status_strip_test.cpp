/*
 * Tests StatusStripPieces, which turns a display mode, a play state and a network state into
 * pieces, each a source rectangle in the strip bitmap and a target point. It also tests the
 * StatusStrip widget, which paints those pieces from a bitmap it is given and draws its texts over
 * a black background.
 */
#include "ui/status_strip.h"

#include <gtest/gtest.h>

#include <QImage>


namespace orvane::ui {
namespace {

TEST(StatusStrip, PlayerModeShowsTheIconOfThePlayState) {
  // Bitmap row for each play state 0 to 7; for example, state 2 takes row 1, which is the
  // rectangle at y 16.
  const int rowFor[] = {4, 4, 1, 2, 1, 2, 3, 5};
  for (int state = 0; state < 8; ++state) {
    const auto pieces = StatusStripPieces(1, state, 3);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].source, QRect(0, rowFor[state] * 16, 16, 16)) << state;
    EXPECT_EQ(pieces[0].target, QPoint(4, 0));
  }
  // A state outside the table falls back to row 0.
  EXPECT_EQ(StatusStripPieces(1, 9, 0)[0].source.y(), 0);
}

TEST(StatusStrip, ClientModeLightsTheChannelsOnlyWhenConnected) {
  for (int network : {0, 1, 2, 3, 4}) {
    const auto pieces = StatusStripPieces(2, 0, network);
    // The channel cells use the second bitmap row only when the network state is 3.
    const int row = network == 3 ? 16 : 0;
    size_t i = 0;
    if (network <= 3) {
      ASSERT_EQ(pieces.size(), 11u);
      // The label is 102 pixels wide from x 16, and its row is the network state itself.
      EXPECT_EQ(pieces[0].source, QRect(16, network * 16, 102, 16));
      EXPECT_EQ(pieces[0].target, QPoint(0, 0));
      i = 1;
    } else {
      ASSERT_EQ(pieces.size(), 10u);  // no label for an unknown state
    }
    for (int c = 0; c < 9; ++c, ++i) {
      EXPECT_EQ(pieces[i].source, QRect(128 + 24 * c, row, 24, 16));
      EXPECT_EQ(pieces[i].target, QPoint(112 + 24 * c, 0));
    }
    EXPECT_EQ(pieces[i].source, QRect(356, row, 21, 16));
    EXPECT_EQ(pieces[i].target, QPoint(340, 0));
  }
}

// The bitmap holds six 16-pixel rows, and only column 0's play and stop icons are coloured.
TEST(StatusStrip, PaintsPiecesAndGreenTextOnBlack) {
  // A bitmap whose row 1 (play) is red and row 4 (stop) blue.
  QImage bitmap(386, 96, QImage::Format_RGB32);
  bitmap.fill(Qt::black);
  for (int y = 16; y < 32; ++y)
    for (int x = 0; x < 16; ++x) bitmap.setPixel(x, y, qRgb(255, 0, 0));
  for (int y = 64; y < 80; ++y)
    for (int x = 0; x < 16; ++x) bitmap.setPixel(x, y, qRgb(0, 0, 255));
  StatusStrip strip;
  strip.resize(529, 17);
  strip.SetBitmap(bitmap);
  strip.SetDisplayMode(1);
  strip.SetPlayState(2);
  strip.SetTexts("Play x 8.0   ", "2026/12/13 05:07:09");
  const QImage shot = strip.grab().toImage();
  // Play state 2 takes the red row, drawn at x 4, so x 10 is red and x 2 is still black.
  EXPECT_EQ(shot.pixel(10, 8), qRgb(255, 0, 0));
  EXPECT_EQ(shot.pixel(2, 8), qRgb(0, 0, 0));
  int green = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 32; x < shot.width(); ++x) green += qGreen(shot.pixel(x, y)) > 128 && qRed(shot.pixel(x, y)) < 64;
  EXPECT_GT(green, 50) << "the texts are drawn";
  strip.SetPlayState(0);
  // Play state 0 takes row 4, the blue stop icon.
  EXPECT_EQ(strip.grab().toImage().pixel(10, 8), qRgb(0, 0, 255));
}

}  // namespace
}  // namespace orvane::ui
