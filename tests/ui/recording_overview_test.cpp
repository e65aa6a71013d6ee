// The Recording Overview: its time axis without a window (hits, zoom around the pointer, pan),
// and the window over a playing recording in the main window: rows drawn from the survey, a
// click that seeks and turns the split's page, the kept survey that makes reopening instant.
#include "engine/playback_engine.h"

#include "ui/main_window.h"
#include "ui/recording_overview.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "audio/discard_audio_device.h"
#include "evidence/survey_report.h"
#include "stream/frame_time.h"
#include "stream/time_seek.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "ui/command_ids.h"

namespace orvane::ui {
namespace {

evidence::SurveyResult TwoSegments() {
  evidence::SurveyResult r;
  r.haveSpan = true;
  r.firstTime = 1000;
  r.lastTime = 1999;
  r.segments = {{2, 1000, 1400, 40}, {2, 1600, 1999, 40}, {9, 1200, 1300, 10}};
  r.badRuns = {{4096, 3, true, 1500}};
  return r;
}

TEST(OverviewTimeline, HitsZoomAroundThePointerAndPans) {
  OverviewTimeline t;
  t.SetSize(OverviewTimeline::kLabelWidth + 1001, 16 * 20 + OverviewTimeline::kAxisHeight);
  EXPECT_FALSE(t.HitTest(500, 10)) << "nothing to hit before a survey";
  t.SetSurvey(TwoSegments());
  t.SetView(1000, 2000);  // one second a pixel
  const int left = OverviewTimeline::kLabelWidth;

  struct Case {
    int x, y;
    std::optional<int> channel;
    uint32_t time;
  } cases[] = {{left + 300, 2 * 20 + 5, 2, 1300}, {left + 0, 0, 0, 1000}, {left + 1000, 15 * 20 + 19, 15, 2000},
               {left - 5, 40, std::nullopt, 0}, {left + 10, 16 * 20 + 2, std::nullopt, 0}};
  for (const auto& c : cases) {
    const auto hit = t.HitTest(c.x, c.y);
    ASSERT_EQ(hit.has_value(), c.channel.has_value()) << c.x << "," << c.y;
    if (hit) {
      EXPECT_EQ(hit->channel, *c.channel);
      EXPECT_EQ(hit->time, c.time);
    }
  }

  // The segments where they are: channel 2 in two pieces with its gap between, channel 9 once.
  const auto boxes = t.SegmentBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_NEAR(boxes[0].x0, left + 0, 0.01);
  EXPECT_NEAR(boxes[0].x1, left + 401, 0.01);
  EXPECT_EQ(boxes[0].y0, 2 * 20 + 1);
  EXPECT_NEAR(boxes[1].x0, left + 600, 0.01);
  EXPECT_EQ(t.BadRunXs().size(), 1u);
  EXPECT_NEAR(t.BadRunXs()[0], left + 500.5, 0.01);

  // Zooming keeps the time under the pointer where it was; out again comes back.
  t.ZoomAt(left + 250, 4.0);
  EXPECT_NEAR(t.TimeAtX(left + 250), 1250, 0.01);
  EXPECT_NEAR(t.ViewEnd() - t.ViewStart(), 250, 0.01);
  t.ZoomAt(left + 250, 0.25);
  EXPECT_NEAR(t.ViewStart(), 1000, 0.01);
  EXPECT_NEAR(t.ViewEnd(), 2000, 0.01);
  // Far in, ten seconds across is the limit.
  for (int i = 0; i < 20; ++i) t.ZoomAt(left + 500, 10.0);
  EXPECT_NEAR(t.ViewEnd() - t.ViewStart(), OverviewTimeline::kShortestView, 0.01);
  EXPECT_NEAR(t.TimeAtX(left + 500), 1500, 0.01);

  // Dragging right brings earlier times in.
  t.SetView(1000, 2000);
  t.Pan(100);
  EXPECT_NEAR(t.ViewStart(), 900, 0.01);
  EXPECT_FALSE(t.CurrentX(2000).has_value()) << "the playing time off the right edge";
  EXPECT_NEAR(*t.CurrentX(1000), left + 100.5, 0.01);
}

class OverviewWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", dir_.Path().c_str(), 1);
    ::setenv("XDG_CACHE_HOME", dir_.File("cache").c_str(), 1);
    recording_ = dir_.File("rec.QRF");
    ASSERT_EQ(test::RunCommand({ORVANE_QRF_PATH, "synth", "--out", recording_, "--seconds", "8"}).exitCode, 0);
    CommandLine c;
    c.file = recording_;
    w_ = std::make_unique<MainWindow>(c, std::make_unique<audio::DiscardAudioDevice>());
    w_->show();
    ASSERT_TRUE(Until([&] { return w_->engine->GetState() != 0; }));
  }
  void TearDown() override {
    w_.reset();
    ::unsetenv("XDG_CACHE_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
  }
  template <typename F>
  static bool Until(F condition, int limitMs = 20000) {
    return test::WaitFor(
        [&] {
          QApplication::processEvents();
          return condition();
        },
        limitMs);
  }
  RecordingOverview* Overview() {
    const auto all = w_->findChildren<RecordingOverview*>();
    return all.size() == 1 ? all[0] : nullptr;
  }
  bool MenuHas(QMenu* menu, int after, int id) {
    const auto actions = menu->actions();
    for (int i = 0; i + 1 < actions.size(); ++i)
      if (actions[i] == w_->Action(after) && actions[i + 1] == w_->Action(id)) return true;
    return false;
  }

  test::TempDir dir_;
  std::string recording_;
  std::unique_ptr<MainWindow> w_;
};

TEST_F(OverviewWindow, DrawsTheSurveyAndAClickSeeksAndTurnsThePage) {
  EXPECT_TRUE(MenuHas(w_->playerMenu, ID_GO_TO_TIME, ID_RECORDING_OVERVIEW));
  QTest::keyClick(w_.get(), Qt::Key_T, Qt::ControlModifier);
  ASSERT_TRUE(Until([&] { return Overview() != nullptr; })) << "Ctrl+T opens the window";
  RecordingOverview* o = Overview();
  EXPECT_EQ(o->windowTitle(), "Recording Overview");
  EXPECT_FALSE(o->isModal());
  ASSERT_TRUE(Until([&] { return o->Surveyed(); }));
  EXPECT_FALSE(o->FromCache());
  EXPECT_FALSE(o->Progress()->isVisible());
  EXPECT_EQ(w_->engine->GetState() != 0, true) << "playback went on";

  // Rows drawn: green where channel 5 recorded, grey in the empty stretch before the span.
  const OverviewTimeline& t = o->Timeline();
  const auto& s = t.Survey();
  ASSERT_TRUE(s.haveSpan);
  const QImage image = o->Canvas()->grab().toImage();
  const int y5 = t.RowTop(5) + t.RowHeight() / 2;
  const QColor inside = image.pixelColor(static_cast<int>(t.XAtTime((s.firstTime + s.lastTime) / 2.0)), y5);
  // The view starts a little before the span; halfway into that margin nothing was recorded.
  const double margin = 0.01 * std::max(10.0, static_cast<double>(s.lastTime - s.firstTime));
  const QColor before = image.pixelColor(static_cast<int>(t.XAtTime(s.firstTime - margin)), y5);
  EXPECT_GT(inside.green(), inside.red() + 60) << "a segment";
  EXPECT_EQ(before.red(), before.green()) << "a gap";
  // The hashes, and the button that copies them.
  EXPECT_TRUE(o->HashLabel()->text().contains(QString::fromStdString(s.sha256)));
  o->CopyButton()->click();
  EXPECT_TRUE(QApplication::clipboard()->text().contains(QString::fromStdString(s.md5)));

  // In split 4, a click on channel 5 near the end goes there and to its page.
  w_->OnCommand(ID_SPLIT_4);
  w_->OnCommand(ID_PAUSE);
  ASSERT_TRUE(Until([&] { return w_->engine->GetState() == engine::kStatePaused; }));
  const uint32_t target = s.lastTime - 2;
  const int x = static_cast<int>(t.XAtTime(target + 0.5));
  QTest::mouseClick(o->Canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y5));
  stream::FrameTime shown;
  ASSERT_TRUE(Until([&] {
    return w_->engine->GetFrameTime(&shown) == 1 && stream::FrameTimeToBlockTime(shown) + 1 >= target;
  })) << "the picture follows";
  int split = 0, page = 0;
  w_->engine->GetSplit(&split, &page);
  EXPECT_EQ(split, 4);
  EXPECT_EQ(page, 1);
  ASSERT_TRUE(Until([&] {
    w_->OnAviTick();
    return w_->statusStrip->timeText().endsWith(QString::fromStdString(evidence::SurveyTimeText(stream::FrameTimeToBlockTime(shown)).substr(11)));
  })) << "the time text follows: " << w_->statusStrip->timeText().toStdString();
  EXPECT_TRUE(Until([&] {
    const auto now = o->Canvas()->CurrentTime();
    return now.has_value() && *now + 1 >= target;
  })) << "the playing-time line follows";
}

TEST_F(OverviewWindow, TheKeptSurveyMakesTheSecondOpeningInstantUntilTheSourceChanges) {
  w_->OnCommand(ID_RECORDING_OVERVIEW);
  ASSERT_NE(Overview(), nullptr);
  ASSERT_TRUE(Until([&] { return Overview()->Surveyed(); }));
  const std::string sha = Overview()->Timeline().Survey().sha256;
  Overview()->close();
  ASSERT_TRUE(Until([&] { return Overview() == nullptr; }));

  const auto start = std::chrono::steady_clock::now();
  w_->OnCommand(ID_RECORDING_OVERVIEW);
  ASSERT_NE(Overview(), nullptr);
  EXPECT_TRUE(Overview()->Surveyed()) << "shown at once, before any event";
  EXPECT_TRUE(Overview()->FromCache());
  EXPECT_EQ(Overview()->Timeline().Survey().sha256, sha);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  Overview()->close();
  ASSERT_TRUE(Until([&] { return Overview() == nullptr; }));

  // Written since: surveyed again.
  std::filesystem::last_write_time(recording_, std::filesystem::last_write_time(recording_) + std::chrono::seconds(3));
  w_->OnCommand(ID_RECORDING_OVERVIEW);
  ASSERT_NE(Overview(), nullptr);
  EXPECT_FALSE(Overview()->FromCache());
  // Closing during the survey stops it; nothing is left running.
  Overview()->close();
  ASSERT_TRUE(Until([&] { return Overview() == nullptr; }));
}

// The real program on a private X server: Ctrl+T opens the window, whose survey is kept in the
// cache folder and whose rows are drawn.
TEST(OverviewOnX, CtrlTOpensTheWindowAndItsRowsAreDrawn) {
  for (const char* tool : {"xvfb-run", "Xvfb", "xdotool", "ffmpeg"})
    if (test::RunCommand({"/bin/sh", "-c", std::string("command -v ") + tool}).exitCode != 0)
      GTEST_SKIP() << tool << " is not installed: no X server for the viewer";
  test::TempDir dir;
  const std::string recording = dir.File("demo.QRF"), shot = dir.File("overview.png");
  ASSERT_EQ(test::RunCommand({ORVANE_QRF_PATH, "synth", "--out", recording, "--seconds", "6"}).exitCode, 0);
  const auto run = test::RunCommand(
      {"/usr/bin/env", "XDG_CONFIG_HOME=" + dir.File("config"), "XDG_CACHE_HOME=" + dir.File("cache"),
       "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0", "xvfb-run", "-a", "-s", "-screen 0 1280x1024x24",
       std::string(ORVANE_SOURCE_DIR) + "/scripts/overview-screenshot", ORVANE_VIEWER_PATH, recording, shot});
  if (run.out.find("overview") == std::string::npos && run.err.find("xvfb-run: error") != std::string::npos)
    GTEST_SKIP() << "no X server could start: " << run.err;
  ASSERT_NE(run.out.find("screenshot"), std::string::npos) << run.out << run.err;
  EXPECT_NE(run.out.find("kept " + dir.File("cache") + "/orvane-viewer/"), std::string::npos) << run.out;
  const QImage image(QString::fromStdString(shot));
  ASSERT_FALSE(image.isNull());
  int green = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) == QColor(0x2e, 0x9e, 0x4f)) ++green;
  EXPECT_GT(green, image.width() * image.height() / 5) << "sixteen rows of recorded segments";
}

}  // namespace
}  // namespace orvane::ui
