// The video window's OpenGL path on an X server with Mesa's software OpenGL.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPainter>
#include <QScreen>
#include <atomic>
#include <memory>
#include <thread>

#include "avi/ffmpeg_tools.h"
#include "display/gl_back_end.h"
#include "display/picture_fixture.h"
#include "display/video_window.h"
#include "display/xvfb_environment.h"
#include "platform/clock.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace orvane::display {
namespace {

using test::Converted;
using test::FlatPicture;
using test::Pixel;

// A picture in four quadrants of different colours, so that a flipped or mirrored draw shows.
std::vector<uint8_t> QuadrantPicture(int w, int h) {
  // The quadrant picks its colour by index into this table: 0 is top-left red, 1 top-right green,
  // 2 bottom-left blue and 3 bottom-right white.
  const test::Yuv colours[4] = {test::kRed, test::kGreen, test::kBlue, test::kWhite};
  // A planar 4:2:0 picture is a full-size luma plane followed by two quarter-size chroma planes,
  // so 320 x 224 takes 71680 + 17920 + 17920 = 107520 bytes; w and h are taken to be even.
  std::vector<uint8_t> p(static_cast<size_t>(w) * h * 3 / 2);
  uint8_t* cb = p.data() + w * h;
  // The second chroma plane begins one quarter-plane after the first.
  uint8_t* cr = cb + w * h / 4;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The row half gives 0 or 2 and the column half 0 or 1; for x = 200, y = 50 in a 320 x 224
      // picture that is 0 + 1, the green quadrant.
      const test::Yuv& c = colours[(y >= h / 2) * 2 + (x >= w / 2)];
      p[static_cast<size_t>(y) * w + x] = c.y;
      // Chroma is sampled once per 2 x 2 block at its even corner. Halves of 320, 224, 640, 272
      // and 112 are all even, so no block straddles two quadrants.
      if (y % 2 == 0 && x % 2 == 0) {
        cb[(y / 2) * (w / 2) + x / 2] = c.cb;
        cr[(y / 2) * (w / 2) + x / 2] = c.cr;
      }
    }
  return p;
}

// How far a channel may be off in a layout: the bits it drops.
int Tolerance(int code) { return code <= 3 ? 8 : 0; }

// Only red, green and blue are compared, each within the tolerance; alpha plays no part.
bool Near(QColor a, QColor b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// Where the context has the fixed pipeline the rectangles are drawn with it; the GLSL program
// that draws them elsewhere (OpenGL ES, core profiles) is made to draw here too, so both are seen.
class DrawWithProgram {
 public:
  // Sets a static flag that the painter reads, so it must exist before the window is made. The
  // destructor sets the flag to false rather than to its earlier value.
  explicit DrawWithProgram(bool on) { GlQuadPainter::useProgramForTesting = on; }
  ~DrawWithProgram() { GlQuadPainter::useProgramForTesting = false; }
};

class VideoWindowGlTest : public ::testing::Test {
 protected:
  void SetUp() override { ORVANE_REQUIRE_X_SERVER(); }

  // A shown window on the OpenGL path in layout `code` (0: the context's own).
  std::unique_ptr<VideoWindow> MakeWindow(int code, int channels, int split) {
    auto window = std::make_unique<VideoWindow>();
    // The forced layout is set before Create because the OpenGL path is built while the window is
    // shown.
    window->ForceSurfaceFormatForTesting(code);
    window->SetChannelCount(channels);
    window->SetSplit(split, 0);
    // Every window here is 640 x 448, so a split of 4 gives 320 x 224 cells and a split of 16
    // gives 160 x 112 cells.
    window->Create(nullptr, {0, 0, 640, 448});
    // This only asks for the OpenGL path. Callers check DirectDrawActive, because a layout that
    // fits nothing leaves the raster path drawing.
    window->SetUseDirectDraw(1);
    WaitActive(*window);
    return window;
  }

  // The path is built as the window is shown; its first present comes with the events.
  static void WaitActive(VideoWindow&) { test::ProcessEvents(); }

  // Fills all four cells of a split-4 window with quadrant pictures of four sizes, so pictures
  // equal to, larger than and smaller than a 320 x 224 cell are each scaled into their cell.
  static void ShowPictures(VideoWindow& window) {
    const auto a = QuadrantPicture(320, 224), b = QuadrantPicture(640, 272), c = QuadrantPicture(320, 112),
               d = QuadrantPicture(640, 224);
    // An ASSERT in this helper returns only from the helper, but the failure still fails the test.
    ASSERT_TRUE(window.ShowFrame(0, {}, a.data(), 320, 224));
    ASSERT_TRUE(window.ShowFrame(1, {}, b.data(), 640, 272));
    ASSERT_TRUE(window.ShowFrame(2, {}, c.data(), 320, 112));
    ASSERT_TRUE(window.ShowFrame(3, {}, d.data(), 640, 224));
  }
};

TEST_F(VideoWindowGlTest, EachLayoutDrawsWhatTheRasterPathDraws) {
  // The raster window is the reference, and its back surface is read before any OpenGL window
  // exists.
  auto raster = std::make_unique<VideoWindow>();
  raster->SetUseDirectDraw(0);
  raster->SetChannelCount(4);
  raster->SetSplit(4, 0);
  raster->Create(nullptr, {0, 0, 640, 448});
  test::ProcessEvents();
  ShowPictures(*raster);
  const QImage expected = raster->BackSurfaceImage();

  // Ten rounds in all: five layouts, each drawn once with the fixed pipeline and once with the
  // GLSL program.
  for (const bool program : {false, true})
    for (int code = 1; code <= 5; ++code) {
      SCOPED_TRACE(testing::Message()
                   << "layout " << code << (program ? ", GLSL program" : ", fixed pipeline"));
      // Declared before the window, so the window is destroyed first and the flag is reset only
      // after it.
      const DrawWithProgram drawing(program);
      auto window = MakeWindow(code, 4, 4);
      ASSERT_TRUE(window->DirectDrawActive());
      // The forced layout must be the one in use, or the round would not test layout `code`.
      EXPECT_EQ(window->SurfaceFormat(), code);
      // Mesa's compatibility contexts have the fixed pipeline and texture swizzles.
      EXPECT_EQ(window->DrawsWithFixedPipeline(), !program);
      ShowPictures(*window);
      const QImage image = window->BackSurfaceImage();
      ASSERT_EQ(image.size(), expected.size());
      int wrong = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
          wrong += !Near(Pixel(image, x, y), Pixel(expected, x, y), Tolerance(code));
      EXPECT_EQ(wrong, 0);
    }
}

// What the screen shows of a window, read back from the X server.
QImage OnScreen(QWidget& window) {
  // About 200 ms of event processing lets the X server show the latest present before the screen
  // is read.
  for (int i = 0; i < 50; ++i) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
  const QPoint origin = window.mapToGlobal(QPoint(0, 0));
  // Grabbing window 0, the root, reads what the screen shows at the widget's place, so any window
  // overlapping it appears in the image too.
  return window.screen()->grabWindow(0, origin.x(), origin.y(), window.width(), window.height()).toImage();
}

TEST_F(VideoWindowGlTest, BothPathsLookTheSameOnTheScreen) {
  // Labels included: at split 16 they are fitted to their cells on both paths alike.
  const stream::FrameTime time{2026, 1, 4, 1, 0, 0, 2, 0};
  auto show = [&](VideoWindow& window) {
    window.SetShowLabels(1);
    window.SetLabelFont(16, 0, 500, 0, "Arial");
    const auto a = QuadrantPicture(320, 224), b = QuadrantPicture(640, 272);
    // Odd channels get the 320 x 224 picture and even channels the 640 x 272 picture, so all 16
    // cells hold a scaled picture under a label.
    for (int ch = 0; ch < 16; ++ch)
      ASSERT_TRUE(
          window.ShowFrame(ch, time, ch % 2 ? a.data() : b.data(), ch % 2 ? 320 : 640, ch % 2 ? 224 : 272));
  };
  QImage raster;
  {
    // This window lives only in this block, so it is gone before the OpenGL window appears at the
    // same screen place, where the screen grab would otherwise see it.
    VideoWindow window;
    window.SetUseDirectDraw(0);
    window.SetChannelCount(16);
    window.SetSplit(16, 0);
    window.Create(nullptr, {0, 0, 640, 448});
    show(window);
    // Both grabs are converted to RGB32 so they compare in one format whatever the screen's format
    // is.
    raster = OnScreen(window).convertToFormat(QImage::Format_RGB32);
    // Checked after the grab: the reference must have come from the raster path.
    ASSERT_FALSE(window.DirectDrawActive());
  }
  ASSERT_EQ(raster.size(), QSize(640, 448));
  for (const bool program : {false, true}) {
    SCOPED_TRACE(program ? "GLSL program" : "fixed pipeline");
    QImage gl;
    {
      const DrawWithProgram drawing(program);
      auto window = MakeWindow(0, 16, 16);
      ASSERT_TRUE(window->DirectDrawActive());
      show(*window);
      gl = OnScreen(*window).convertToFormat(QImage::Format_RGB32);
    }
    ASSERT_EQ(gl.size(), raster.size());
    // The pictures convert alike; the labels' smoothed edges are blended by OpenGL on one path
    // and by the raster painter on the other, which may round a step apart.
    int wrong = 0, rounded = 0;
    for (int y = 0; y < raster.height(); ++y)
      for (int x = 0; x < raster.width(); ++x) {
        const QColor r = Pixel(raster, x, y), g = Pixel(gl, x, y);
        // A pixel more than 2 off in any channel is a real difference; a pixel within 2 but not
        // equal counts as rounding.
        if (!Near(r, g, 2))
          ++wrong;
        else if (r != g)
          ++rounded;
      }
    EXPECT_EQ(wrong, 0);
    // Rounding may touch at most 640 * 448 / 20 = 14336 pixels, 5% of the window.
    EXPECT_LT(rounded, 640 * 448 / 20) << "more than the labels' edges differ";
  }
}

TEST(GlLayoutTest, FramebufferChannelsGiveTheLayout) {
  // Each row is red, green, blue and alpha bits followed by the expected layout. Both 5-5-5 rows
  // give 1, 5-6-5 gives 2 and 8-8-8 with or without alpha gives 5; 10-10-10-2, 4-4-4-4 and 16-bit
  // channels give 0, no layout.
  const int table[][5] = {{5, 5, 5, 0, 1}, {5, 5, 5, 1, 1},    {5, 6, 5, 0, 2}, {8, 8, 8, 0, 5},
                          {8, 8, 8, 8, 5}, {10, 10, 10, 2, 0}, {4, 4, 4, 4, 0}, {16, 16, 16, 16, 0}};
  for (const auto& row : table)
    EXPECT_EQ(SurfaceFormatForChannels(row[0], row[1], row[2], row[3]), row[4])
        << row[0] << row[1] << row[2] << row[3];
  // Codes 0, 6 and -1 name no layout, so their bytesPerPixel is 0.
  for (int code : {0, 6, -1}) EXPECT_EQ(GlLayoutFor(code).bytesPerPixel, 0);
}

TEST_F(VideoWindowGlTest, AFramebufferNoLayoutFitsLeavesTheRasterPathDrawing) {
  // Layout 6 has no pixel description, so the OpenGL path cannot be built for it.
  auto window = MakeWindow(6, 1, 1);
  EXPECT_FALSE(window->DirectDrawActive());
  EXPECT_EQ(window->SurfaceFormat(), 0);
  // The user's choice of path is kept even though the raster path draws.
  EXPECT_EQ(window->GetUseDirectDraw(), 1);
  const auto picture = FlatPicture(320, 224, test::kBlue);
  ASSERT_TRUE(window->ShowFrame(0, {}, picture.data(), 320, 224));
  // (320, 224) is the centre of the only cell at split 1, so it shows the picture however the
  // edges are scaled.
  EXPECT_EQ(Pixel(window->BackSurfaceImage(), 320, 224), Converted(test::kBlue));
  test::ProcessEvents();
  // The widget grab, after events are processed, shows the same colour, so the raster path also
  // presents.
  EXPECT_EQ(Pixel(window->grab().toImage(), 320, 224), Converted(test::kBlue));
}

TEST_F(VideoWindowGlTest, FailuresRebuildOrFallBackToRaster) {
  const auto red = FlatPicture(320, 224, test::kRed), blue = FlatPicture(320, 224, test::kBlue);
  {
    SCOPED_TRACE("failed upload: surfaces go, the next picture rebuilds them, the one after shows");
    auto window = MakeWindow(0, 4, 4);
    ASSERT_TRUE(window->DirectDrawActive());
    // Back surfaces made so far, so that a rebuild after the failure shows as exactly one more.
    const int backs = window->BackSurfaceCreations();
    ASSERT_TRUE(window->ShowFrame(1, {}, red.data(), 320, 224));
    // Failure kind 2 is the failed upload named in the trace.
    window->InjectGlFailureForTesting(2);
    // The failing call reports false, yet the OpenGL path stays active.
    EXPECT_FALSE(window->ShowFrame(0, {}, blue.data(), 320, 224));
    EXPECT_TRUE(window->DirectDrawActive());
    // The next picture also returns false while the surfaces are rebuilt, making exactly one new
    // back surface.
    EXPECT_FALSE(window->ShowFrame(0, {}, blue.data(), 320, 224));
    EXPECT_EQ(window->BackSurfaceCreations(), backs + 1);
    // The third attempt draws, and (100, 100) lies in cell 0.
    EXPECT_TRUE(window->ShowFrame(0, {}, blue.data(), 320, 224));
    EXPECT_EQ(Pixel(window->BackSurfaceImage(), 100, 100), Converted(test::kBlue));
  }
  {
    SCOPED_TRACE("failed stretch: rebuilt and redrawn from the stored pictures");
    auto window = MakeWindow(0, 4, 4);
    ASSERT_TRUE(window->ShowFrame(1, {}, red.data(), 320, 224));
    // Failure kind 3 is the failed stretch named in the trace.
    window->InjectGlFailureForTesting(3);
    EXPECT_FALSE(window->ShowFrame(0, {}, blue.data(), 320, 224));
    EXPECT_TRUE(window->DirectDrawActive());
    const QImage image = window->BackSurfaceImage();
    // Cell 0 at (100, 100) shows the new blue picture and cell 1 at (400, 100) shows the red
    // picture stored earlier, so the rebuild redrew from the stored pictures.
    EXPECT_EQ(Pixel(image, 100, 100), Converted(test::kBlue));
    EXPECT_EQ(Pixel(image, 400, 100), Converted(test::kRed));
  }
  {
    SCOPED_TRACE("lost context: the raster path takes over with every picture");
    auto window = MakeWindow(0, 4, 4);
    ASSERT_TRUE(window->ShowFrame(1, {}, red.data(), 320, 224));
    // Failure kind 1 is the lost context named in the trace.
    window->InjectGlFailureForTesting(1);
    EXPECT_FALSE(window->ShowFrame(0, {}, blue.data(), 320, 224));
    EXPECT_FALSE(window->DirectDrawActive());
    // After the fallback, a new picture is accepted at once on the raster path.
    EXPECT_TRUE(window->ShowFrame(2, {}, red.data(), 320, 224));
    test::ProcessEvents();
    const QImage seen = window->grab().toImage();
    // The grab shows the blue picture that failed on OpenGL, cell 1's earlier red and cell 2's new
    // red at (100, 300), so the raster path drew every stored picture.
    EXPECT_EQ(Pixel(seen, 100, 100), Converted(test::kBlue));
    EXPECT_EQ(Pixel(seen, 400, 100), Converted(test::kRed));
    EXPECT_EQ(Pixel(seen, 100, 300), Converted(test::kRed));
  }
}

TEST_F(VideoWindowGlTest, OnlyTheVideoSurfaceFollowsThePictureSize) {
  auto window = MakeWindow(0, 1, 1);
  ASSERT_TRUE(window->DirectDrawActive());
  const auto big = FlatPicture(640, 224, test::kRed), small = FlatPicture(320, 112, test::kBlue);
  ASSERT_TRUE(window->ShowFrame(0, {}, big.data(), 640, 224));
  // Counts are taken after the first 640 x 224 picture, when a video surface of that size already
  // exists.
  const int videos = window->VideoSurfaceCreations(), backs = window->BackSurfaceCreations();
  ASSERT_TRUE(window->ShowFrame(0, {}, big.data(), 640, 224));
  EXPECT_EQ(window->VideoSurfaceCreations(), videos);
  ASSERT_TRUE(window->ShowFrame(0, {}, small.data(), 320, 112));
  ASSERT_TRUE(window->ShowFrame(0, {}, small.data(), 320, 112));
  // Moving to 320 x 112 makes exactly one new video surface, and the second small picture reuses
  // it.
  EXPECT_EQ(window->VideoSurfaceCreations(), videos + 1);
  // The back surface keeps the window's size and is not remade for a new picture size.
  EXPECT_EQ(window->BackSurfaceCreations(), backs);
  EXPECT_EQ(Pixel(window->BackSurfaceImage(), 320, 224), Converted(test::kBlue));
}

TEST_F(VideoWindowGlTest, WhatTheUserSeesIsTheBackSurfaceAndOverlapsShowInStills) {
  auto window = MakeWindow(0, 4, 4);
  ASSERT_TRUE(window->DirectDrawActive());
  ShowPictures(*window);
  // The back surface is read before any capture; every still is compared with it.
  const QImage back = window->BackSurfaceImage();
  test::TempDir dir;
  const std::string python = test::FindProgram("python3");
  // Without python the BMP cannot be read back, so the test is skipped.
  if (python.empty()) GTEST_SKIP() << "python3 is not installed";
  auto capture = [&](const std::string& name) {
    // About 250 ms of event processing lets the presented window, and later the covering window,
    // reach the screen before the still is taken.
    for (int i = 0; i < 50; ++i) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::string bmp = dir.File(name + ".bmp"), raw = dir.File(name + ".rgb");
    EXPECT_TRUE(window->CaptureStill(bmp));
    // The script turns the BMP into 3 bytes per pixel, which `at` reads as red, green, blue.
    const auto r = test::RunCommand({python, ORVANE_SOURCE_DIR "/tests/display/read_bmp.py", bmp, raw});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return test::ReadAll(raw);
  };
  auto at = [](const std::string& rgb, int x, int y) {
    // Offset of pixel (x, y) in 640-pixel rows of 3 bytes; for example, (2, 1) is at (640 + 2) * 3
    // = 1926.
    const size_t o = (static_cast<size_t>(y) * 640 + x) * 3;
    return QColor(static_cast<uint8_t>(rgb[o]), static_cast<uint8_t>(rgb[o + 1]),
                  static_cast<uint8_t>(rgb[o + 2]));
  };
  const std::string seen = capture("seen");
  ASSERT_EQ(seen.size(), 640u * 448u * 3u);
  int wrong = 0;
  for (int y = 0; y < 448; ++y)
    for (int x = 0; x < 640; ++x) wrong += at(seen, x, y) != Pixel(back, x, y);
  EXPECT_EQ(wrong, 0) << "the presented window differs from the back surface";

  // Another window over the video window's top-left corner shows up in the still.
  QWidget cover;
  // The cover is frameless and kept on top, so its corner area holds only its fill.
  cover.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  // The colour is given both as a style sheet and as a palette with auto-fill, because the check
  // below needs the cover filled with exactly (200, 0, 200).
  cover.setStyleSheet("background: rgb(200, 0, 200)");
  cover.setAutoFillBackground(true);
  QPalette palette;
  palette.setColor(QPalette::Window, QColor(200, 0, 200));
  cover.setPalette(palette);
  // The cover sits at the video window's global top-left and hides 100 x 100 pixels of it.
  cover.setGeometry(window->mapToGlobal(QPoint(0, 0)).x(), window->mapToGlobal(QPoint(0, 0)).y(), 100, 100);
  cover.show();
  const std::string covered = capture("covered");
  ASSERT_EQ(covered.size(), 640u * 448u * 3u);
  // (50, 50) lies under the cover, while (500, 400) lies outside it and still matches the back
  // surface.
  EXPECT_EQ(at(covered, 50, 50), QColor(200, 0, 200));
  EXPECT_EQ(at(covered, 500, 400), Pixel(back, 500, 400));
}

TEST_F(VideoWindowGlTest, ExportFramesComeFromTheExportSurface) {
  test::FfmpegTools ffmpeg;
  if (!ffmpeg.Available()) GTEST_SKIP() << "ffmpeg/ffprobe are not installed";
  // A manual clock starts at 5000 ms; export frames are cut by this clock, not by real time.
  platform::ManualTimeSource clock(5000);
  platform::SetTimeSource(&clock);
  // Clears the time source on every exit from the test, including early returns from a failed
  // ASSERT.
  struct Restore {
    ~Restore() { platform::SetTimeSource(nullptr); }
  } restore;
  // Layout 2 (5-6-5) and layout 5 (8-8-8) give one reduced-precision and one full-precision round.
  for (int code : {2, 5}) {
    SCOPED_TRACE(code);
    test::TempDir dir;
    const std::string path = dir.File("export.avi");
    avi::AviWriter writer;
    // At 25 frames a second each frame spans 40 ms; the frame size is 320 x 224, half the window
    // in each direction.
    ASSERT_EQ(writer.Open(path, 24, 320, 224, nullptr, 25), avi::AviStatus::kDone);
    auto window = MakeWindow(code, 4, 4);
    ASSERT_TRUE(window->DirectDrawActive());
    window->SetAviWriter(&writer);
    window->SetEngineMode(1);
    window->SetExportMode(1);
    window->ClearExportDrawnMask();
    const auto red = FlatPicture(320, 224, test::kRed), green = FlatPicture(640, 272, test::kGreen),
               blue = FlatPicture(320, 112, test::kBlue), grey = FlatPicture(320, 224, test::kGrey);
    ASSERT_TRUE(window->ShowFrame(0, {}, red.data(), 320, 224));
    ASSERT_TRUE(window->ShowFrame(1, {}, green.data(), 640, 272));
    ASSERT_TRUE(window->ShowFrame(2, {}, blue.data(), 320, 112));
    // The first frame's 40 ms are over when channel 0 comes again.
    clock.now += 40;
    ASSERT_TRUE(window->ShowFrame(0, {}, grey.data(), 320, 224));
    // The grey picture starts the second frame, so only the first frame is written.
    EXPECT_EQ(writer.GetVideoFrames(), 1);
    // The grey picture was composed after the last frame: the end still writes it.
    window->SetExportMode(0);
    // Ending the export writes the pending frame that holds the grey picture.
    EXPECT_EQ(writer.GetVideoFrames(), 2);
    ASSERT_EQ(writer.Close(), avi::AviStatus::kDone);
    const std::string frames = ffmpeg.DecodeBgr24(path);
    ASSERT_EQ(frames.size(), 2u * 320u * 224u * 3u);
    // The decoder gives blue, green, red, so the bytes are read back in reverse order.
    auto at = [&](int x, int y) {
      const size_t o = (static_cast<size_t>(y) * 320 + x) * 3;
      return QColor(static_cast<uint8_t>(frames[o + 2]), static_cast<uint8_t>(frames[o + 1]),
                    static_cast<uint8_t>(frames[o]));
    };
    // The export frame is half the window, so its cells are 160 x 112; (150, 100), (310, 100) and
    // (150, 220) lie in cells 0, 1 and 2 of the first frame.
    EXPECT_TRUE(Near(at(150, 100), Converted(test::kRed), Tolerance(code)));
    EXPECT_TRUE(Near(at(310, 100), Converted(test::kGreen), Tolerance(code)));
    EXPECT_TRUE(Near(at(150, 220), Converted(test::kBlue), Tolerance(code)));
    // Channel 3 never had a picture, so its cell is exactly black.
    EXPECT_EQ(at(310, 220), QColor(Qt::black));
  }
}

TEST_F(VideoWindowGlTest, PicturesAWorkerHandsOverReachTheExportInTheirOrder) {
  // The worker gives all its pictures before the user-interface thread draws any. Each is
  // placed by the time the worker showed it, not by when it is drawn: channel 0 comes again
  // after the first frame's 40 ms, and of channel 3's two pictures within the second frame
  // the latest wins.
  test::FfmpegTools ffmpeg;
  if (!ffmpeg.Available()) GTEST_SKIP() << "ffmpeg/ffprobe are not installed";
  platform::ManualTimeSource clock(5000);
  platform::SetTimeSource(&clock);
  struct Restore {
    ~Restore() { platform::SetTimeSource(nullptr); }
  } restore;
  test::TempDir dir;
  const std::string path = dir.File("export.avi");
  avi::AviWriter writer;
  ASSERT_EQ(writer.Open(path, 24, 320, 224, nullptr, 25), avi::AviStatus::kDone);
  auto window = MakeWindow(0, 4, 4);
  ASSERT_TRUE(window->DirectDrawActive());
  window->SetAviWriter(&writer);
  window->SetEngineMode(1);
  window->SetExportMode(1);
  // Channel 0 gets red at 0 ms and grey at 40 ms, channels 1 and 2 get green and blue at 0 ms, and
  // channel 3 gets white at 50 ms and red at 60 ms.
  const test::Yuv sequence[] = {test::kRed, test::kGreen, test::kBlue, test::kGrey, test::kWhite, test::kRed};
  const int channels[] = {0, 1, 2, 0, 3, 3};
  const uint32_t at_ms[] = {0, 0, 0, 40, 50, 60};
  std::thread worker([&] {
    for (int i = 0; i < 6; ++i) {
      // The worker sets the clock before each picture, so each picture carries its own time.
      clock.now = 5000 + at_ms[i];
      const auto p = FlatPicture(320, 224, sequence[i]);
      window->ShowFrame(channels[i], {}, p.data(), 320, 224);
    }
  });
  worker.join();
  // After the worker has finished, no frame has been written: composing for the export waits for
  // the user-interface thread.
  EXPECT_EQ(writer.GetVideoFrames(), 0) << "drawn on the worker";
  // Ending the export draws what was handed over first; the capture lasted 80 ms, two frames.
  clock.now = 5080;
  window->SetExportMode(0);
  EXPECT_EQ(writer.GetVideoFrames(), 2);
  ASSERT_EQ(writer.Close(), avi::AviStatus::kDone);
  const std::string frames = ffmpeg.DecodeBgr24(path);
  ASSERT_EQ(frames.size(), 2u * 320 * 224 * 3);
  auto at = [&](int frame, int x, int y) {
    const size_t o = (static_cast<size_t>(frame) * 320 * 224 + static_cast<size_t>(y) * 320 + x) * 3;
    return QColor(static_cast<uint8_t>(frames[o + 2]), static_cast<uint8_t>(frames[o + 1]),
                  static_cast<uint8_t>(frames[o]));
  };
  // Frame 0 holds the pictures from before 40 ms: red in cell 0 and nothing in cell 3.
  EXPECT_EQ(at(0, 150, 100), Converted(test::kRed));
  EXPECT_EQ(at(0, 310, 220), QColor(Qt::black));
  // In frame 1, channel 0 shows its grey picture, and of white at 50 ms and red at 60 ms, channel
  // 3 shows the red.
  EXPECT_EQ(at(1, 150, 100), Converted(test::kGrey));
  EXPECT_EQ(at(1, 310, 220), Converted(test::kRed));
  // What the window shows is the newest picture of each channel.
  EXPECT_EQ(Pixel(window->BackSurfaceImage(), 600, 400), Converted(test::kRed));
}

// The option goes off and on on the user-interface thread
// while a worker thread shows pictures.
TEST(VideoWindowOptionSwitch, OffAndOnWhilePicturesArrive) {
  ORVANE_REQUIRE_X_SERVER();
  // The window is built on the default path; the rounds below switch the path while pictures keep
  // arriving.
  VideoWindow window;
  window.SetChannelCount(16);
  window.SetSplit(16, 0);
  window.Create(nullptr, {0, 0, 640, 448});
  std::atomic<bool> stop{false};
  std::atomic<int> shown{0};
  // The worker shows the same green picture to channels 0 to 15 in turn until told to stop,
  // counting each picture.
  std::thread worker([&] {
    const auto picture = FlatPicture(320, 224, test::kGreen);
    for (int i = 0; !stop.load(); ++i) {
      window.ShowFrame(i % 16, {}, picture.data(), 320, 224);
      shown.fetch_add(1);
    }
  });
  for (int round = 0; round < 30; ++round) {
    // Odd rounds turn the OpenGL path on and even rounds turn it off: 30 switches while the worker
    // runs.
    window.SetUseDirectDraw(round % 2);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  window.SetUseDirectDraw(1);
  // Waits up to about 4 s for the OpenGL path to become active again.
  for (int i = 0; i < 2000 && !window.DirectDrawActive(); ++i) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const int before = shown.load();
  // Waits for 64 more pictures, four per channel, so every cell gets a picture drawn after the
  // path came back.
  for (int i = 0; i < 2000 && shown.load() < before + 64; ++i) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  stop.store(true);
  worker.join();
  EXPECT_TRUE(window.DirectDrawActive());
  // (630, 440) lies in cell 15, the bottom-right cell of the 4 x 4 grid of 160 x 112 cells.
  EXPECT_EQ(Pixel(window.BackSurfaceImage(), 630, 440), Converted(test::kGreen));
}

}  // namespace
}  // namespace orvane::display
