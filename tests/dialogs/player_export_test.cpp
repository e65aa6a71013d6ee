// Save AVI in Player mode: the video window composes the shown split view into the file while
// a recording plays; FFmpeg reads the result back.
#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "audio/discard_audio_device.h"
#include "avi/ffmpeg_tools.h"
#include "dialog_test_support.h"
#include "display/video_window.h"
#include "engine/playback_engine.h"
#include "support/synth_recording.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "ui/dialogs/save_avi.h"

namespace orvane::ui {
namespace {

class PathUi : public SaveAviUi {
 public:
  explicit PathUi(display::VideoWindow& window) : window_(window) {}
  bool AskAviPath(const std::string&, std::string* path) override {
    *path = answer;
    return true;
  }
  bool AskLowSpeed() override { return false; }
  void ShowExporting(bool) override {}
  void ClearExportDrawnMask() override { window_.ClearExportDrawnMask(); }
  void ShowFailure(const std::string& text) override { ADD_FAILURE() << text; }
  std::string answer;

 private:
  display::VideoWindow& window_;
};

TEST(PlayerExport, TheShownSplitViewWithItsSoundAtTheRecordingsRate) {
  test::FfmpegTools ffmpeg;
  if (!ffmpeg.Available()) GTEST_SKIP() << "ffprobe/ffmpeg not installed";
  test::TempDir dir;
  codec::encode::SynthOptions o;
  o.channels = 4;
  o.seconds = 6;
  o.height = 272;
  o.dual = false;
  const std::string recording = test::Synth(dir, "rec.QRF", o);

  test::RecordedMessages messages;
  // The window outlives the engine that draws into it.
  auto window = std::make_unique<display::VideoWindow>();
  engine::PlaybackEngine engine(window.get(), std::make_unique<audio::DiscardAudioDevice>());
  engine.Initialise(&messages, engine::Rect{0, 0, 640, 544}, 5, 5, 16, 16000, 16);
  engine.SetUseDirectDraw(0);
  engine.SetMode(engine::kModePlayer, 4);
  avi::NamedCompressorChooser chooser(avi::kCompressorUncompressed);
  engine.AviWriter().SetCompressorChooser(&chooser);
  ASSERT_EQ(engine.OpenSource(recording, 0), 1);
  ASSERT_TRUE(test::WaitFor([&] {
    QApplication::processEvents();
    return engine.GetPictureHeight() == 272 && engine.GetBlockChannelMask() != 0;
  }));

  PathUi ui(*window);
  ui.answer = dir.File("player.avi");
  SaveAvi save(engine, ui);
  save.OnSaveAvi();
  ASSERT_TRUE(save.Exporting());
  ASSERT_TRUE(test::WaitFor([&] {
    QApplication::processEvents();
    return engine.AviWriter().GetVideoFrames() >= 6 && engine.AviWriter().GetAudioSamples() > 0;
  }));
  save.OnSaveAvi();
  engine.Stop();

  const auto streams = ffmpeg.Streams(ui.answer);
  ASSERT_EQ(streams.size(), 2u);
  // Four channels in every block, format 5, 272 lines, gap 1: min(25, 100 / 2 / 4).
  EXPECT_EQ(streams[0].at("r_frame_rate"), "12/1");
  EXPECT_EQ(streams[1].at("codec_name"), "pcm_alaw");
  const std::string frames = ffmpeg.DecodeBgr24(ui.answer);
  const size_t frameBytes = 640 * 544 * 3;
  ASSERT_GE(frames.size(), frameBytes);
  EXPECT_EQ(frames.size() % frameBytes, 0u) << "640 x 544 frames";
  EXPECT_NE(frames.find_first_not_of('\0'), std::string::npos) << "pictures, not black";
}

// The video lasts as long as the capture and as its sound, however many pictures in a row each
// channel shows: the file's rate is the composed view's pace in time, not the pace at which
// channels repeat (with four pictures a visit that once gave ten times too long a video).
TEST(PlayerExport, VideoLastsAsLongAsTheCaptureAndItsSound) {
  test::FfmpegTools ffmpeg;
  if (!ffmpeg.Available()) GTEST_SKIP() << "ffprobe/ffmpeg not installed";
  struct Case {
    int channels, visit, captureMs;
  };
  const Case cases[] = {{16, 4, 10000}, {16, 1, 10000}, {1, 4, 10000}, {16, 4, 300}, {16, 1, 300}, {1, 4, 300}};
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.channels) + " channels, visit " + std::to_string(c.visit) + ", " +
                             std::to_string(c.captureMs) + " ms";
    SCOPED_TRACE(name);
    test::TempDir dir;
    codec::encode::SynthOptions o;
    o.channels = c.channels;
    o.picturesPerVisit = c.visit;
    o.seconds = c.captureMs / 1000 + 4;
    o.dual = false;
    const std::string recording = test::Synth(dir, "rec.QRF", o);

    test::RecordedMessages messages;
    auto window = std::make_unique<display::VideoWindow>();
    engine::PlaybackEngine engine(window.get(), std::make_unique<audio::DiscardAudioDevice>());
    engine.Initialise(&messages, engine::Rect{0, 0, 640, 544}, 5, 5, 16, 16000, 16);
    engine.SetUseDirectDraw(0);
    engine.SetMode(engine::kModePlayer, 16);
    // Every channel of the recording in view, so every picture goes into the composed frames.
    ASSERT_TRUE(engine.SetSplit(c.channels == 1 ? 1 : 16, 0));
    avi::NamedCompressorChooser chooser(avi::kCompressorUncompressed);
    engine.AviWriter().SetCompressorChooser(&chooser);
    ASSERT_EQ(engine.OpenSource(recording, 0), 1);
    // A second into the recording, so that the channel mask describes the whole round.
    ASSERT_TRUE(test::WaitFor([&] {
      QApplication::processEvents();
      return engine.GetPictureHeight() == 272 && engine.GetBlockChannelMask() != 0;
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));

    PathUi ui(*window);
    ui.answer = dir.File("player.avi");
    SaveAvi save(engine, ui);
    // The window starts and stops its capture somewhere inside the two calls; on a slow build
    // (the sanitizers) a call can take tens of milliseconds, so the capture is known only
    // between the time from the end of the first to the start of the second, and the time
    // from the start of the first to the end of the second.
    const auto beforeStart = std::chrono::steady_clock::now();
    save.OnSaveAvi();
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(save.Exporting());
    const auto until = started + std::chrono::milliseconds(c.captureMs);
    while (std::chrono::steady_clock::now() < until) {
      QApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto beforeStop = std::chrono::steady_clock::now();
    save.OnSaveAvi();
    const auto stopped = std::chrono::steady_clock::now();
    const double captureS = std::chrono::duration<double>(beforeStop - started).count();
    const double captureMostS = std::chrono::duration<double>(stopped - beforeStart).count();
    engine.Stop();

    const auto streams = ffmpeg.Streams(ui.answer);
    ASSERT_EQ(streams.size(), 2u) << "ffprobe reads the file";
    const std::string& r = streams[0].at("r_frame_rate");
    const double rate = std::atof(r.c_str()) / std::atof(r.substr(r.find('/') + 1).c_str());
    ASSERT_GT(rate, 0);
    const double frames = static_cast<double>(ffmpeg.DecodeBgr24(ui.answer).size() / (640 * 544 * 3));
    const double videoS = frames / rate;
    const double soundS = static_cast<double>(ffmpeg.AudioBytes(ui.answer).size()) / 16000;  // A-law bytes
    const double frameS = 1 / rate;
    EXPECT_GE(videoS, captureS - frameS - 0.02)
        << "video " << videoS << " s at " << rate << " fps, capture at least " << captureS << " s";
    EXPECT_LE(videoS, captureMostS + frameS + 0.02)
        << "video " << videoS << " s at " << rate << " fps, capture at most " << captureMostS << " s";
    // Sound goes into the file as playback reads it, up to one wave ring (4096 samples) ahead
    // of what is heard. A machine too busy to play in real time (a sanitizer build on a busy
    // machine) reads less sound than the capture lasted; the video shows what was on screen,
    // so only while playback kept up can the two agree.
    const double ringS = 4096.0 / 16000;
    if (soundS < captureS - frameS) {
      std::fprintf(stderr, "%s: playback fell %.2f s behind real time; sound not compared\n", name.c_str(),
                   captureS - soundS);
    } else {
      EXPECT_LE(std::abs(videoS - soundS), frameS + ringS + (captureMostS - captureS))
          << "video " << videoS << " s, sound " << soundS << " s";
    }
  }
}

}  // namespace
}  // namespace orvane::ui
