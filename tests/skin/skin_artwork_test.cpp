// The artwork as the program embeds it: every bitmap present at its size, state frames that
// can be told apart, and the colour-key transparency that the sliders use.
#include <gtest/gtest.h>

#include <QImage>

#include "ui/skin/button_model.h"
#include "ui/skin/frame_geometry.h"
#include "ui/skin/skin_bitmap_table.h"
#include "ui/skin/skin_bitmaps.h"
#include "ui/skin/status_strip_bitmap.h"

namespace orvane::skin {
namespace {

// Widgets and images need the QApplication that qt_app.cpp makes for the whole program.
using SkinArtwork = ::testing::Test;

int DifferingPixels(const QImage& a, const QImage& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

TEST_F(SkinArtwork, EveryBitmapIsEmbeddedAtItsSize) {
  for (const SkinBitmapInfo& info : kSkinBitmaps) {
    const QImage image = SkinBitmap(info.id);
    ASSERT_FALSE(image.isNull()) << info.id;
    EXPECT_EQ(image.size(), QSize(info.width, info.height)) << info.id;
  }
  EXPECT_FALSE(ApplicationIcon().isNull());
  EXPECT_EQ(ApplicationIcon().availableSizes().size(), kApplicationIconSizes.size());
}

TEST_F(SkinArtwork, StateFramesDifferVisiblyAndMasksAreTwoToned) {
  for (const SkinBitmapInfo& info : kSkinBitmaps) {
    if (info.kind != SkinBitmapKind::Button && info.kind != SkinBitmapKind::PlainButton) continue;
    const bool masked = info.kind == SkinBitmapKind::Button;
    const QImage strip = SkinBitmap(info.id);
    const FrameSize f = StripFrameSize(strip.width(), strip.height(), masked);
    QImage frames[4];
    for (int i = 0; i < 4; ++i) frames[i] = strip.copy(i * f.width, 0, f.width, f.height);
    for (int i = 0; i < 4; ++i)
      for (int j = i + 1; j < 4; ++j) {
        // At least a fiftieth of the frame: a dimmed stroke of the smallest icon is that much.
        EXPECT_GT(DifferingPixels(frames[i], frames[j]), f.width * f.height / 50)
            << info.id << " frames " << i << " and " << j;
      }
    if (!masked) continue;
    const QImage mask = strip.copy(kFrameMask * f.width, 0, f.width, f.height);
    int black = 0, white = 0;
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) {
        const int g = qGray(mask.pixel(x, y));
        black += g < 40;
        white += g > 215;
      }
    EXPECT_EQ(black + white, f.width * f.height) << info.id << ": the mask is black and white only";
    EXPECT_GT(black, f.width * f.height / 2) << info.id;
  }
}

TEST_F(SkinArtwork, ColourKeyMakesOnlyTheKeyTransparent) {
  QImage image(3, 1, QImage::Format_RGB32);
  image.setPixel(0, 0, qRgb(255, 0, 255));
  image.setPixel(1, 0, qRgb(255, 0, 0));
  image.setPixel(2, 0, qRgb(0, 0, 255));
  const QImage magenta = ColourKeyed(image, 0xFF00FF, 0, 0);
  EXPECT_EQ(qAlpha(magenta.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(magenta.pixel(1, 0)), 255);
  // Keys are 0x00BBGGRR: 0x0000FF is red, not blue.
  const QImage red = ColourKeyed(image, 0x0000FF, 0, 0);
  EXPECT_EQ(qAlpha(red.pixel(1, 0)), 0);
  EXPECT_EQ(qAlpha(red.pixel(2, 0)), 255);
  // The key taken from a pixel.
  const QImage fromPixel = ColourKeyed(image, kKeyFromPixel, 2, 0);
  EXPECT_EQ(qAlpha(fromPixel.pixel(2, 0)), 0);
  EXPECT_EQ(qAlpha(fromPixel.pixel(0, 0)), 255);
  EXPECT_EQ(qAlpha(ColourKeyed(image, kKeyFromPixel, 9, 9).pixel(0, 0)), 255) << "a key pixel outside is no key";
}

TEST_F(SkinArtwork, KeyedSliderPicturesHaveBothSeeThroughAndSolidPixels) {
  for (int id : {275, 276, 277, 278, 217, 218}) {
    const QImage keyed = ColourKeyed(SkinBitmap(id), kMagentaKey, 0, 0);
    int clear = 0;
    for (int y = 0; y < keyed.height(); ++y)
      for (int x = 0; x < keyed.width(); ++x) clear += qAlpha(keyed.pixel(x, y)) == 0;
    EXPECT_GT(clear, 0) << id;
    EXPECT_LT(clear, keyed.width() * keyed.height() * 3 / 4) << id;
  }
}

TEST_F(SkinArtwork, StatusStripRowsLightUpWhereTheStripDrawsFromThem) {
  const QImage strip = SkinBitmap(strip::kBitmapId);
  auto cut = [&](PixelRect r) { return strip.copy(r.x, r.y, r.width, r.height); };
  auto painted = [](const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += qGray(img.pixel(x, y)) > 30;
    return n;
  };
  for (int row = 0; row < strip::kRows; ++row) EXPECT_GT(painted(cut(strip::PlayIcon(row))), 10) << row;
  for (int row = 0; row < 4; ++row) EXPECT_GT(painted(cut(strip::ConnectionLabel(row))), 40) << row;
  for (int i = 0; i < 9; ++i) {
    EXPECT_GT(DifferingPixels(cut(strip::ChannelIcon(i, 0)), cut(strip::ChannelIcon(i, 1))), 60) << i;
    if (i > 0) {
      EXPECT_GT(DifferingPixels(cut(strip::ChannelIcon(i, 1)), cut(strip::ChannelIcon(i - 1, 1))), 10) << "digit " << i;
    }
  }
  EXPECT_GT(DifferingPixels(cut(strip::LinkIcon(0)), cut(strip::LinkIcon(1))), 20);
  // Nothing lies between the regions: the gaps stay black.
  EXPECT_EQ(painted(strip.copy(118, 0, 10, 96)), 0);
  EXPECT_EQ(painted(strip.copy(344, 0, 12, 96)), 0);
}

TEST(FrameGeometry, PiecesAtTheMainWindowsSize) {
  const auto pieces = FramePieces(58, 176, 645, 548);
  // Corners at natural size, the far ones one pixel in.
  EXPECT_EQ(pieces[0].target, (PixelRect{0, 0, 29, 88}));
  EXPECT_EQ(pieces[1].target, (PixelRect{615, 0, 29, 88}));
  EXPECT_EQ(pieces[2].target, (PixelRect{0, 459, 29, 88}));
  EXPECT_EQ(pieces[3].target, (PixelRect{615, 459, 29, 88}));
  EXPECT_EQ(pieces[3].source, (PixelRect{29, 88, 29, 88}));
  // Edges stretched from strips a tenth of the bitmap wide or high.
  EXPECT_EQ(pieces[4].source, (PixelRect{29, 0, 5, 88}));
  EXPECT_EQ(pieces[4].target, (PixelRect{29, 0, 587, 88}));
  EXPECT_EQ(pieces[5].target, (PixelRect{29, 459, 587, 88}));
  EXPECT_EQ(pieces[6].source, (PixelRect{0, 88, 29, 17}));
  EXPECT_EQ(pieces[6].target, (PixelRect{0, 88, 29, 372}));
  EXPECT_EQ(pieces[7].source, (PixelRect{29, 88, 29, 17}));
  EXPECT_EQ(pieces[7].target, (PixelRect{615, 88, 29, 372}));
}

}  // namespace
}  // namespace orvane::skin
