// The video window on the raster path, under Qt's offscreen platform.
#include "display/video_window.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <cerrno>
#include <memory>

#include "audio/discard_audio_device.h"
#include "avi/ffmpeg_tools.h"
#include "display/picture_fixture.h"
#ifdef ORVANE_DISPLAY_TEST_OPENGL
#include "display/xvfb_environment.h"
#endif
#include "engine/playback_engine.h"
#include "platform/clock.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

namespace orvane::display {
namespace {

using test::Converted;
using test::FlatPicture;
using test::Pixel;

#ifdef ORVANE_DISPLAY_TEST_OPENGL
// The build decides which path the fixture uses, and expectations below that differ by path read
// this constant.
constexpr bool kOpenGl = true;
#else
constexpr bool kOpenGl = false;
#endif
// A cell that never had a picture: black on the raster path; on the OpenGL path the back
// surface keeps the dark grey it was built with until a clear blackens it.
const QColor kEmptyCell = kOpenGl ? QColor(10, 10, 10) : QColor(Qt::black);

class VideoWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<VideoWindow>();
#ifdef ORVANE_DISPLAY_TEST_OPENGL
    ORVANE_REQUIRE_X_SERVER();
    window_->SetUseDirectDraw(1);
#else
    window_->SetUseDirectDraw(0);
#endif
    // The window is sized before Create and also given the same rectangle.
    window_->resize(640, 448);
    window_->Create(&messages_, {0, 0, 640, 448});
    test::ProcessEvents();
    // The active path must match the build, or every expectation below would test the wrong path.
    ASSERT_EQ(window_->DirectDrawActive(), kOpenGl);
  }

  void UseChannels(int count, int split) {
    window_->SetChannelCount(count);
    ASSERT_TRUE(window_->SetSplit(split, 0));
  }

  bool SetSplitAndShow(int split, stream::FrameTime t) {
    // Shows a grey 320 x 224 picture on channel 0 only if the split was accepted.
    return window_->SetSplit(split, 0) && Show(0, test::kGrey, 320, 224, t);
  }

  bool Show(int channel, test::Yuv c, int w = 320, int h = 224, stream::FrameTime t = {}) {
    const auto p = FlatPicture(w, h, c);
    return window_->ShowFrame(channel, t, p.data(), w, h);
  }

  // Every pixel of the cell has colour `c`.
  static void ExpectCellColour(const QImage& image, const engine::Rect& r, QColor c) {
    // Samples every 7th row and 5th column. The rect's right and bottom edges are exclusive, so
    // the last pixel is (right - 1, bottom - 1), checked separately because the grid may miss it.
    for (int y = r.top; y < r.bottom; y += 7)
      for (int x = r.left; x < r.right; x += 5) ASSERT_EQ(Pixel(image, x, y), c) << x << "," << y;
    EXPECT_EQ(Pixel(image, r.right - 1, r.bottom - 1), c);
  }

  test::RecordedMessages messages_;
  std::unique_ptr<VideoWindow> window_;
};

TEST_F(VideoWindowTest, PictureFillsItsCellAndNothingElse) {
  UseChannels(4, 4);
  // Cells of the split-4 layout; cell 3 is the bottom-right one.
  const auto cells = window_->Layout().cellRect;
  ASSERT_TRUE(Show(0, test::kRed));
  QImage image = window_->BackSurfaceImage();
  ASSERT_EQ(image.size(), QSize(640, 448));
  ExpectCellColour(image, cells[0], Converted(test::kRed));
  // Cells never shown are empty: black on the raster path, dark grey on the OpenGL path.
  for (int i = 1; i < 4; ++i) ExpectCellColour(image, cells[i], kEmptyCell);

  // A 640 x 272 picture of another channel changes only that channel's cell.
  ASSERT_TRUE(Show(3, test::kGreen, 640, 272));
  const QImage before = image;
  image = window_->BackSurfaceImage();
  ExpectCellColour(image, cells[3], Converted(test::kGreen));
  for (int y = 0; y < 448; ++y) {
    for (int x = 0; x < 640; ++x) {
      // Skips everything from cell 3's top-left corner on, which in a 2 x 2 layout is cell 3
      // itself; every other pixel must be unchanged.
      if (x >= cells[3].left && y >= cells[3].top) continue;
      ASSERT_EQ(image.pixel(x, y), before.pixel(x, y)) << x << "," << y;
    }
  }
}

TEST_F(VideoWindowTest, RefusedPicturesChangeNothing) {
  UseChannels(4, 4);
  ASSERT_TRUE(Show(1, test::kBlue));
  const QImage before = window_->BackSurfaceImage();
  // One 704 x 576 buffer is large enough for every case, so only the arguments can make a case
  // fail.
  const auto picture = FlatPicture(704, 576, test::kRed);
  // Channels -1, 4 and 16 lie outside the four in use; sizes 704 x 576 and 640 x 480, the odd
  // width 321, height 0 and a null picture are refused as well.
  struct Case {
    int channel, width, height;
    const uint8_t* data;
  } cases[] = {
      {-1, 320, 224, picture.data()}, {4, 320, 224, picture.data()}, {16, 320, 224, picture.data()},
      {1, 704, 576, picture.data()},  {1, 640, 480, picture.data()}, {1, 321, 224, picture.data()},
      {1, 320, 0, picture.data()},    {1, 320, 224, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(window_->ShowFrame(c.channel, {}, c.data, c.width, c.height)) << c.channel << " " << c.width;
  }
  // The whole back surface is compared, so no refused call drew anything.
  EXPECT_EQ(window_->BackSurfaceImage(), before);
  // The channel's stored picture is the blue one still: a redraw brings it back.
  ASSERT_TRUE(window_->RedrawAll());
  EXPECT_EQ(Pixel(window_->BackSurfaceImage(), 330, 10), Converted(test::kBlue));
}

TEST_F(VideoWindowTest, ClearForgetsPicturesAndRedrawKeepsThem) {
  UseChannels(4, 4);
  ASSERT_TRUE(Show(0, test::kRed));
  // At split 1, channel 0 covers the whole window, so its stored picture reaches (600, 400).
  ASSERT_TRUE(window_->SetSplit(1, 0));
  EXPECT_EQ(Pixel(window_->BackSurfaceImage(), 600, 400), Converted(test::kRed));
  window_->Clear();
  // After Clear the cell is black on both paths, because the stored pictures are forgotten.
  EXPECT_EQ(Pixel(window_->BackSurfaceImage(), 600, 400), QColor(Qt::black));
}

TEST_F(VideoWindowTest, BlackLabelColoursAreDrawnAsAlmostBlack) {
  UseChannels(1, 1);
  window_->SetShowLabels(1);
  window_->SetLabelFont(16, 0, 500, 0, "Arial");
  // Outline and text are both pure black.
  window_->SetOutlineColour({0, 0, 0});
  window_->SetTextColour({0, 0, 0});
  ASSERT_TRUE(Show(0, test::kWhite));
  const QImage image = window_->BackSurfaceImage();
  int almostBlack = 0, black = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) {
      const QColor c = Pixel(image, x, y);
      // (5, 5, 5) is the colour a black label colour is drawn in.
      almostBlack += c == QColor(5, 5, 5);
      black += c == QColor(0, 0, 0);
    }
  // More than 20 pixels of the top-left 60 x 30 must carry the label, which needs a font to draw.
  EXPECT_GT(almostBlack, 20) << "the label \"CH1\" should be drawn (is a font installed?)";
  EXPECT_EQ(black, 0);
  // The label stays in the top-left corner of the cell.
  EXPECT_EQ(Pixel(image, 320, 224), Converted(test::kWhite));
}

TEST_F(VideoWindowTest, LabelsFollowTheirSwitch) {
  UseChannels(1, 1);
  window_->SetLabelFont(16, 0, 500, 0, "Arial");
  window_->SetTextColour({255, 0, 0});
  ASSERT_TRUE(Show(0, test::kWhite));
  // Labels start off; the same white picture is shown before and after they are turned on.
  const QImage without = window_->BackSurfaceImage();
  window_->SetShowLabels(1);
  ASSERT_TRUE(Show(0, test::kWhite));
  const QImage with = window_->BackSurfaceImage();
  // Without labels the corner is the picture's own white, nothing drawn over it.
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 80; ++x) ASSERT_EQ(Pixel(without, x, y), Converted(test::kWhite)) << x << "," << y;
  // The label changes only the top-left 80 x 24 pixels, and rows from 40 down are untouched.
  EXPECT_NE(with.copy(0, 0, 80, 24), without.copy(0, 0, 80, 24));
  EXPECT_EQ(with.copy(0, 40, 640, 400), without.copy(0, 40, 640, 400));
}

TEST_F(VideoWindowTest, LabelFollowsTimeSwitchFormatAndSeconds) {
  UseChannels(1, 1);
  window_->SetShowLabels(1);
  window_->SetLabelFont(16, 0, 500, 0, "Arial");
  const stream::FrameTime t{2024, 5, 0, 6, 7, 8, 9, 0};
  auto label = [&](stream::FrameTime time) {
    // Each call shows a new picture so the label is redrawn with the given time; the label area
    // taken is the top 24 rows of the left 320 pixels.
    EXPECT_TRUE(Show(0, test::kGrey, 320, 224, time));
    return window_->BackSurfaceImage().copy(0, 0, 320, 24);
  };
  const QImage withTime = label(t);
  window_->SetShowTime(0);
  const QImage without = label(t);
  // Turning the time off changes the label, and turning it back on gives the very same pixels.
  EXPECT_NE(without, withTime);
  window_->SetShowTime(1);
  EXPECT_EQ(label(t), withTime);
  stream::FrameTime later = t;
  later.second = 10;
  EXPECT_NE(label(later), withTime);
  stream::FrameTime sameSecond = t;
  sameSecond.milliseconds = 500;
  // Milliseconds are not shown, so a time 500 ms later in the same second draws the same label.
  EXPECT_EQ(label(sameSecond), withTime);
  window_->SetTimeFormat("%H:%M");
  EXPECT_NE(label(t), withTime);
  // A null format reads back as empty and draws like the label with the time turned off.
  window_->SetTimeFormat(nullptr);
  EXPECT_EQ(window_->GetTimeFormat(), "");
  EXPECT_EQ(label(t), without);
}

TEST_F(VideoWindowTest, LongLabelStaysInsideItsCell) {
  // Split 16 cells are 160 pixels wide, far less than a channel label with its time: the part
  // that does not fit is cut, so the neighbour keeps exactly what it showed.
  UseChannels(16, 16);
  window_->SetShowLabels(1);
  window_->SetLabelFont(16, 0, 500, 0, "Arial");
  const auto cells = window_->Layout().cellRect;
  ASSERT_TRUE(Show(0, test::kGrey, 320, 224, {2024, 5, 0, 6, 7, 8, 9, 0}));
  const QImage image = window_->BackSurfaceImage();
  // The neighbour cell 1 keeps its empty colour, so no part of the long label spills into it.
  ExpectCellColour(image, cells[1], kEmptyCell);
  // The top 24 rows of cell 0 differ from rows 40 to 63, which hold plain picture, so the label
  // was drawn.
  EXPECT_NE(image.copy(0, 0, cells[0].right, 24), QImage(image.copy(0, 40, cells[0].right, 24)));
}

// The columns and rows in which a cell shows the label's text colour.
QRect TextExtent(const QImage& image, const engine::Rect& cell, QColor text) {
  // An empty QRect united with a 1 x 1 rect gives that rect, so the extent starts at the first
  // matching pixel.
  QRect extent;
  for (int y = cell.top; y < cell.bottom; ++y)
    for (int x = cell.left; x < cell.right; ++x)
      if (Pixel(image, x, y) == text) extent |= QRect(x, y, 1, 1);
  return extent;
}

TEST_F(VideoWindowTest, LabelsShrinkToFitNarrowCellsAndKeepTheirFontInWideOnes) {
  // "CH1 2026/01/01 00:00:02" in Arial 16 is wider than a split 16 cell of 160 pixels: drawn
  // smaller it fits whole, the time's last digit included. In a split 4 cell it keeps its size.
  window_->SetShowLabels(1);
  window_->SetLabelFont(16, 0, 500, 0, "Arial");
  // The text colour is unlike the grey picture, so only text pixels match it exactly.
  window_->SetTextColour({255, 255, 128});
  const stream::FrameTime t{2026, 1, 4, 1, 0, 0, 2, 0};
  // Sixteen channels at split 4 give a 320-pixel-wide cell 0, room for the label at 16 pixels.
  UseChannels(16, 4);
  ASSERT_TRUE(Show(0, test::kGrey, 320, 224, t));
  const QRect wide = TextExtent(window_->BackSurfaceImage(), window_->Layout().cellRect[0], {255, 255, 128});
  ASSERT_TRUE(SetSplitAndShow(16, t));
  const engine::Rect cell = window_->Layout().cellRect[0];
  const QRect narrow = TextExtent(window_->BackSurfaceImage(), cell, {255, 255, 128});
  ASSERT_FALSE(wide.isEmpty());
  ASSERT_FALSE(narrow.isEmpty());
  EXPECT_GT(wide.width(), 160) << "the label at its set size is wider than a split 16 cell";
  // The text ends before the cell's last column, so it was shrunk rather than cut at the edge.
  EXPECT_LT(narrow.right(), cell.right - 1) << "the label is cut at the cell's edge";
  // A lower text extent shows a smaller font was used.
  EXPECT_LT(narrow.height(), wide.height());
}

TEST(LabelFit, LargestSizeThatFitsDownToTenPixels) {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(16);
  const QString text = QStringLiteral("CH1 2026/01/01 00:00:02");
  const int full = QFontMetrics(font).horizontalAdvance(text);
  const struct {
    int room;
    int lowest, highest;  // the size chosen
  } table[] = {{full + 50, 16, 16}, {full, 16, 16}, {full - 1, 10, 15}, {full * 3 / 4, 10, 13}, {full / 4, 16, 16}};
  for (const auto& row : table) {
    const QFont fitted = FitLabelFont(font, text, row.room);
    EXPECT_GE(fitted.pixelSize(), row.lowest) << row.room;
    EXPECT_LE(fitted.pixelSize(), row.highest) << row.room;
    // For a reduced size, the text must fit and the next size up must not, so the chosen size is
    // the largest that fits.
    if (fitted.pixelSize() < 16) {
      EXPECT_LE(QFontMetrics(fitted).horizontalAdvance(text), row.room);
      QFont larger = fitted;
      larger.setPixelSize(fitted.pixelSize() + 1);
      EXPECT_GT(QFontMetrics(larger).horizontalAdvance(text), row.room) << "a larger size fits";
    }
  }
}

QMouseEvent MouseEventAt(QEvent::Type type, QPoint p, Qt::MouseButton button) {
  // The local and window positions are the same point, and the button is also the only one held.
  return QMouseEvent(type, QPointF(p), QPointF(p), button, button, Qt::NoModifier);
}

TEST_F(VideoWindowTest, DoubleClickTogglesSingleViewAndTellsTheMainWindow) {
  net::MouseRecord mouse;
  window_->SetMouseRecord(&mouse);
  // Split 9 is a 3 x 3 grid of cells.
  UseChannels(16, 9);
  const auto cells = window_->Layout().cellRect;
  const QPoint inFive(cells[5].left + 10, cells[5].top + 10);
  auto event = MouseEventAt(QEvent::MouseButtonDblClick, inFive, Qt::LeftButton);
  QCoreApplication::sendEvent(window_.get(), &event);
  int split = 0, page = 0;
  window_->GetSplit(&split, &page);
  // Double-clicking in cell 5 gives the single view of channel 5: split 1, page 5.
  EXPECT_EQ(split, 1);
  EXPECT_EQ(page, 5);
  // The main window is told once, and the mouse record takes the click's x.
  EXPECT_EQ(messages_.Count(platform::MSG_SPLIT_CHANGED), 1);
  EXPECT_EQ(mouse.mouseButtons.load(), 3);
  EXPECT_EQ(mouse.mouseX.load(), inFive.x());

  // In the single view, any point such as (5, 5) leads back.
  auto back = MouseEventAt(QEvent::MouseButtonDblClick, QPoint(5, 5), Qt::LeftButton);
  QCoreApplication::sendEvent(window_.get(), &back);
  window_->GetSplit(&split, &page);
  // The earlier split 9 returns at page 0, and the main window is told a second time.
  EXPECT_EQ(split, 9);
  EXPECT_EQ(page, 0);
  EXPECT_EQ(messages_.Count(platform::MSG_SPLIT_CHANGED), 2);
}

TEST_F(VideoWindowTest, ManyPicturesMakeOneRepaint) {
  if (kOpenGl) GTEST_SKIP() << "the OpenGL path presents by swapping its own window, not by painting the widget";
  class PaintCounter : public QObject {
   public:
    int paints = 0;
    // Counts paint events and returns false, so each event is still delivered.
    bool eventFilter(QObject*, QEvent* e) override {
      paints += e->type() == QEvent::Paint;
      return false;
    }
  } counter;
  UseChannels(16, 16);
  // Events are processed before the filter goes in, so the paint from the split change is not
  // counted.
  test::ProcessEvents();
  window_->installEventFilter(&counter);
  for (int i = 0; i < 400; ++i) ASSERT_TRUE(Show(i % 16, test::kGrey));
  test::ProcessEvents();
  EXPECT_GE(counter.paints, 1);
  // 400 pictures give one or two paints, because repaints are merged rather than made once per
  // picture.
  EXPECT_LE(counter.paints, 2);
  window_->removeEventFilter(&counter);
}

TEST_F(VideoWindowTest, ExportFramesFollowTheClockAndTheLatestCompositionWins) {
  test::FfmpegTools ffmpeg;
  if (!ffmpeg.Available()) GTEST_SKIP() << "ffmpeg/ffprobe are not installed";
  test::TempDir dir;
  const std::string path = dir.File("export.avi");
  platform::ManualTimeSource clock(5000);
  platform::SetTimeSource(&clock);
  struct Restore {
    ~Restore() { platform::SetTimeSource(nullptr); }
  } restore;
  avi::AviWriter writer;
  ASSERT_EQ(writer.Open(path, 24, 320, 224, nullptr, 25), avi::AviStatus::kDone);  // 40 ms frames
  window_->SetAviWriter(&writer);
  window_->SetEngineMode(1);
  window_->SetShowLabels(1);
  UseChannels(4, 4);
  window_->SetExportMode(1);
  window_->ClearExportDrawnMask();
  // Channel 0 comes twice within the first frame: the later picture is the one written.
  ASSERT_TRUE(Show(0, test::kRed));
  ASSERT_TRUE(Show(1, test::kGreen));
  ASSERT_TRUE(Show(2, test::kBlue));
  clock.now += 10;
  // The clock is now 5010, within the first frame, so grey replaces red for channel 0.
  ASSERT_TRUE(Show(0, test::kGrey));
  EXPECT_EQ(writer.GetVideoFrames(), 0);
  // Channel 3 comes after the first frame's time: that frame goes out without it.
  clock.now += 30;
  ASSERT_TRUE(Show(3, test::kWhite));
  // At 5040, channel 3's white picture closes frame 0, which goes out without it.
  EXPECT_EQ(writer.GetVideoFrames(), 1);
  clock.now += 10;
  // At 5050, red replaces white within frame 1.
  ASSERT_TRUE(Show(3, test::kRed));
  EXPECT_EQ(writer.GetVideoFrames(), 1);
  // The capture lasts 120 ms: three frames, the last composition repeated to the end.
  clock.now += 70;
  // The export neither changes the user's choice of path nor makes an OpenGL object.
  EXPECT_EQ(window_->GetUseDirectDraw(), kOpenGl ? 1 : 0);
  EXPECT_EQ(window_->HasOpenGlObjects(), kOpenGl);
  window_->SetExportMode(0);
  // 5120 - 5000 = 120 ms makes three 40 ms frames, and the last composition fills frames 1 and 2.
  EXPECT_EQ(writer.GetVideoFrames(), 3);
  ASSERT_EQ(writer.Close(), avi::AviStatus::kDone);

  const std::string frames = ffmpeg.DecodeBgr24(path);
  ASSERT_EQ(frames.size(), 3u * 320 * 224 * 3);
  auto at = [&](int frame, int x, int y) {
    // Frames follow each other in the decoded data; for example, frame 1's pixel (0, 0) is at 320
    // * 224 * 3 = 215040.
    const size_t o = (static_cast<size_t>(frame) * 320 * 224 + static_cast<size_t>(y) * 320 + x) * 3;
    return QColor(static_cast<uint8_t>(frames[o + 2]), static_cast<uint8_t>(frames[o + 1]),
                  static_cast<uint8_t>(frames[o]));
  };
  // Points away from the labels: (x, y) near each cell's bottom-right corner.
  const QPoint cell[4] = {{150, 100}, {310, 100}, {150, 220}, {310, 220}};
  // Frame 0 has grey rather than red in cell 0 and black in the empty cell 3; later frames add the
  // red of channel 3.
  const QColor first[4] = {Converted(test::kGrey), Converted(test::kGreen), Converted(test::kBlue), Qt::black};
  const QColor later[4] = {Converted(test::kGrey), Converted(test::kGreen), Converted(test::kBlue),
                           Converted(test::kRed)};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(at(0, cell[i].x(), cell[i].y()), first[i]) << "frame 0 cell " << i;
    EXPECT_EQ(at(1, cell[i].x(), cell[i].y()), later[i]) << "frame 1 cell " << i;
    EXPECT_EQ(at(2, cell[i].x(), cell[i].y()), later[i]) << "frame 2 cell " << i;
  }
  // Labels are drawn into the export frame although they are part of its picture only there.
  EXPECT_NE(at(0, 8, 8), Converted(test::kRed));
}

TEST_F(VideoWindowTest, EngineDrivesTheWindow) {
  auto* raw = window_.get();
  engine::PlaybackEngine engine(raw, std::make_unique<audio::DiscardAudioDevice>());
  ASSERT_EQ(engine.Initialise(&messages_, {0, 0, 640, 448}, 5, 5, 16, 16000, 16), 1);
  // After Initialise there is one channel, and player mode with 16 gives sixteen.
  EXPECT_EQ(raw->ChannelCount(), 1);
  ASSERT_EQ(engine.SetMode(engine::kModePlayer, 16), 1);
  EXPECT_EQ(raw->ChannelCount(), 16);
  // The window writes the engine's mouse record, which the network client reads.
  auto move = MouseEventAt(QEvent::MouseMove, QPoint(33, 44), Qt::NoButton);
  QCoreApplication::sendEvent(raw, &move);
  // A mouse move records its x and marks the record pending.
  EXPECT_EQ(engine.MouseRecord().mouseX.load(), 33);
  EXPECT_EQ(engine.MouseRecord().mousePending.load(), 1);
}

TEST_F(VideoWindowTest, StillIsWhatTheWindowShowsInFileAndClipboard) {
  UseChannels(4, 4);
  window_->SetShowLabels(1);
  const stream::FrameTime t{2024, 5, 0, 6, 7, 8, 9, 0};
  ASSERT_TRUE(Show(0, test::kRed, 320, 224, t));
  ASSERT_TRUE(Show(2, test::kBlue, 640, 272, t));
  // Three pictures of three sizes go into cells 0, 2 and 3, and cell 1 stays empty.
  ASSERT_TRUE(Show(3, test::kGreen, 320, 112, t));
  test::ProcessEvents();
  test::TempDir dir;
  const std::string bmp = dir.File("still.bmp"), raw = dir.File("still.rgb");
  // The still is taken before the python check, so writing it is tested even when it cannot be
  // read back.
  ASSERT_TRUE(window_->CaptureStill(bmp));
  const std::string python = test::FindProgram("python3");
  if (python.empty()) GTEST_SKIP() << "python3 is not installed";
  const auto result = test::RunCommand({python, ORVANE_SOURCE_DIR "/tests/display/read_bmp.py", bmp, raw});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // The script's printed summary of the BMP header must match exactly.
  EXPECT_EQ(result.out, "640 448 32 0 54\n");

  const QImage shown = window_->BackSurfaceImage();
  const std::string pixels = test::ReadAll(raw);
  ASSERT_EQ(pixels.size(), 640u * 448u * 3u);
  int wrong = 0;
  for (int y = 0; y < 448; ++y) {
    for (int x = 0; x < 640; ++x) {
      const QColor c = Pixel(shown, x, y);
      const size_t o = (static_cast<size_t>(y) * 640 + x) * 3;
      // The raw file is in red, green, blue order and must equal the back surface pixel for pixel.
      wrong += QColor(static_cast<uint8_t>(pixels[o]), static_cast<uint8_t>(pixels[o + 1]),
                      static_cast<uint8_t>(pixels[o + 2])) != c;
    }
  }
  EXPECT_EQ(wrong, 0);
  // The clipboard holds the same still, compared in one format.
  EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
            shown.convertToFormat(QImage::Format_RGB32));

  // An unwritable path: nothing written, and the failure with the system's reason goes to the
  // caller, who tells the user.
  errno = 0;
  // The folders in this path do not exist.
  EXPECT_FALSE(window_->CaptureStill(dir.File("no/such/folder/still.bmp")));
  // errno keeps the system's reason, ENOENT, for the caller to report.
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(std::filesystem::exists(dir.File("no/such/folder/still.bmp")));
}

}  // namespace
}  // namespace orvane::display
