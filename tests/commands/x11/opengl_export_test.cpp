// The main window on an X server, where its video window draws through OpenGL ("Use DDraw" is
// on by default): Save AVI reads the composed frames back from OpenGL, still capture writes
// the picture shown. Skipped where no X server can be started.
#include "engine/playback_engine.h"

#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "audio/discard_audio_device.h"
#include "avi/ffmpeg_tools.h"
#include "dialogs/dialog_test_support.h"
#include "display/xvfb_environment.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "ui/command_ids.h"
#include "ui/dialogs/compressor_dialog.h"

namespace orvane::ui {
namespace {

namespace fs = std::filesystem;

// Polls `condition` while running the Qt event loop on each try, so queued signals, timers and
// repaints reach the window during the wait. It returns whether the condition held within the
// limit, which is 15 seconds unless one is given.
template <typename F>
bool Until(F condition, int limitMs = 15000) {
  return test::WaitFor(
      [&] {
        QApplication::processEvents();
        return condition();
      },
      limitMs);
}

TEST(OpenGlWindow, SaveAviAndStillCaptureFromWhatIsShown) {
  ORVANE_REQUIRE_X_SERVER();
  test::FfmpegTools ffmpeg;
  if (!ffmpeg.Available()) GTEST_SKIP() << "ffprobe/ffmpeg not installed";
  // The temporary folder also becomes XDG_CONFIG_HOME, so the window starts from fresh settings
  // and writes none of its own outside the test. The variable is unset at the end of the test.
  test::TempDir dir;
  ::setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
  const std::string recording = dir.File("rec.QRF");
  // The command-line tool makes the recording: 6 seconds, 4 channels, 224 lines high. A non-zero
  // exit stops the test before any window exists.
  ASSERT_EQ(test::RunCommand({ORVANE_QRF_PATH, "synth", "--out", recording, "--seconds", "6", "--channels", "4",
                              "--height", "224"})
                .exitCode,
            0);
  // The prompts are made before the window and destroyed after it, so they answer every open and
  // save question the window asks.
  test::AnsweringPrompts prompts;
  {
    MainWindow w(CommandLine{}, std::make_unique<audio::DiscardAudioDevice>());
    w.show();
    // With fresh settings, "Use DDraw" starts at 1.
    ASSERT_EQ(w.engine->GetUseDirectDraw(), 1);
    prompts.openAnswer = QString::fromStdString(recording);
    w.OnCommand(ID_OPEN_FILE);
    // The recording counts as loaded once the engine reports its 224-line picture and Play is
    // enabled.
    ASSERT_TRUE(Until([&] { return w.engine->GetPictureHeight() == 224 && w.Button(ID_PLAY)->isEnabled(); }));
    EXPECT_TRUE(Until([&] { return w.videoWindow->DirectDrawActive(); })) << "drawing through OpenGL";

    prompts.saveAnswer = QString::fromStdString(dir.File("gl.avi"));
    // The timer checks every 5 ms for the compressor dialog that Save AVI opens. It accepts the
    // dialog with its offered choice, then stops so that later modal windows are left alone. It is
    // started before the click, so it is already running while the click is handled.
    auto* answer = new QTimer(&w);
    answer->setInterval(5);
    QObject::connect(answer, &QTimer::timeout, [answer] {
      if (auto* d = dynamic_cast<CompressorDialog*>(QApplication::activeModalWidget())) {
        answer->stop();
        d->accept();
      }
    });
    answer->start();
    QTest::mouseClick(w.Button(IDC_SAVE_AVI), Qt::LeftButton);
    // captureActive is read straight after the click, so the dialog was answered before the click
    // returned.
    ASSERT_EQ(w.engine->captureActive.load(), 1);
    ASSERT_TRUE(Until([&] { return w.engine->AviWriter().GetVideoFrames() >= 5; }));
    // A second click on the same button stops the capture.
    QTest::mouseClick(w.Button(IDC_SAVE_AVI), Qt::LeftButton);
    EXPECT_EQ(w.engine->captureActive.load(), 0);

    // Afterwards every entry in this folder is counted, so it must end up holding exactly the one
    // still.
    w.captureFolder = dir.File("stills");
    QTest::mouseClick(w.Button(IDC_STILL_CAPTURE), Qt::LeftButton);
    // The window is closed and then destroyed at the end of the block, before the files are read
    // back.
    w.OnCommand(ID_EXIT);
  }
  const std::string frames = ffmpeg.DecodeBgr24(dir.File("gl.avi"));
  // The frames are the 640×448 composed window, not the 224-line recording: 640 × 448 × 3 = 860160
  // bytes each. The decoded stream must therefore be a whole number of those, and at least one.
  const size_t frameBytes = 640 * 448 * 3;
  ASSERT_GE(frames.size(), frameBytes);
  EXPECT_EQ(frames.size() % frameBytes, 0u);
  EXPECT_NE(frames.find_first_not_of('\0'), std::string::npos) << "pictures, not black";
  size_t stills = 0;
  for (const auto& e : fs::directory_iterator(dir.File("stills"))) {
    EXPECT_EQ(e.path().extension(), ".bmp");
    // A bitmap larger than its raw 24-bit pixels alone shows a header on top of a full 640×448
    // picture.
    EXPECT_GT(fs::file_size(e.path()), 640u * 448u * 3u);
    ++stills;
  }
  EXPECT_EQ(stills, 1u);
  ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace orvane::ui
