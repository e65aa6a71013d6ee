// Save AVI as the plain flow: in Client mode against dvr-sim with the live thread writing the
// file, read back with FFmpeg; and the ways an export does not start or leaves nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "audio/discard_audio_device.h"
#include "avi/ffmpeg_tools.h"
#include "engine/playback_engine.h"
#include "support/dvr_sim_process.h"
#include "support/synth_recording.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "ui/dialogs/save_avi.h"

namespace orvane::ui {
namespace {

namespace fs = std::filesystem;
using test::WaitFor;

// Answers the dialog's questions from public fields the test sets, and records what it was asked
// and shown so the test can check both.
class FakeSaveAviUi : public SaveAviUi {
 public:
  // An empty answer stands for a cancelled file dialog and returns false; each suggested name is
  // kept so a test can see what default was offered.
  bool AskAviPath(const std::string& suggested, std::string* path) override {
    suggestions.push_back(suggested);
    *path = answer;
    return !answer.empty();
  }
  // Counted so a test can tell whether a mode asks the question at all.
  bool AskLowSpeed() override {
    ++lowSpeedQuestions;
    return lowSpeed;
  }
  void ShowExporting(bool on) override { buttonShowsStop = on; }
  void ShowFailure(const std::string& text) override { failures.push_back(text); }

  std::string answer;
  bool lowSpeed = false;
  int lowSpeedQuestions = 0;
  bool buttonShowsStop = false;
  std::vector<std::string> suggestions;
  std::vector<std::string> failures;
};

// A fresh headless display and engine for every test, with an uncompressed compressor chosen by
// name so no compressor dialog is needed.
class SaveAviFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = std::make_unique<engine::PlaybackEngine>(&display, std::make_unique<audio::DiscardAudioDevice>());
    engine->Initialise(&messages, engine::Rect{0, 0, 640, 448}, 5, 5, 16, 16000, 16);
    engine->AviWriter().SetCompressorChooser(&chooser);
  }
  // The engine goes first, while the display, message sink and chooser it was handed are still
  // alive.
  void TearDown() override { engine.reset(); }

  // Plays a recording until pictures have been shown.
  void PlayRecording() {
    codec::encode::SynthOptions o;
    o.channels = 1;
    o.seconds = 3;
    o.height = 224;
    engine->SetMode(engine::kModePlayer, 1);
    ASSERT_EQ(engine->OpenSource(test::Synth(dir, "rec.QRF", o), 0), 1);
    // Two shown pictures mean the source is open and playing before a test starts an export.
    ASSERT_TRUE(WaitFor([&] { return display.GetSnapshot().shownTotal >= 2; }));
  }

  test::TempDir dir;
  engine::HeadlessDisplay display;
  test::RecordedMessages messages;
  avi::NamedCompressorChooser chooser{avi::kCompressorUncompressed};
  std::unique_ptr<engine::PlaybackEngine> engine;
  FakeSaveAviUi ui;
};

TEST_F(SaveAviFlow, LiveExportsInBothAnswersPlayInFfmpeg) {
  test::FfmpegTools ffmpeg;
  if (!ffmpeg.Available()) GTEST_SKIP() << "ffprobe/ffmpeg not installed";
  const struct {
    const char* height;
    bool lowSpeed;
    const char* frameHeight;
    const char* rate;
  } cases[] = {{"224", false, "448", "30/1"}, {"224", true, "448", "25/1"}, {"272", false, "544", "25/1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.height) + (c.lowSpeed ? " low speed" : ""));
    // Port 0 lets the simulator pick a free port, read back from sim.port.
    test::Sim sim({"--port", "0", "--fps", "25", "--key-interval", "5", "--height", c.height});
    engine->SetMode(engine::kModeClient, 1);
    ASSERT_EQ(engine->Connect("127.0.0.1", sim.port, "secret"), 1);
    // Waits until the stream's picture size is known, so the export opens with the right frame
    // size.
    ASSERT_TRUE(WaitFor([&] { return 2 * engine->GetPictureHeight() == std::stoi(c.frameHeight); }));
    SaveAvi save(*engine, ui);
    // A distinct file per case: live224n.avi, live224y.avi, live272n.avi.
    ui.answer = dir.File(std::string("live") + c.height + (c.lowSpeed ? "y" : "n") + ".avi");
    ui.lowSpeed = c.lowSpeed;
    save.OnSaveAvi();
    ASSERT_TRUE(save.Exporting());
    EXPECT_TRUE(ui.buttonShowsStop);
    // The engine holds the user's answer only while exporting; stopping sets it back to No.
    EXPECT_EQ(engine->lowSpeedAnswer.load(), c.lowSpeed ? avi::LowSpeedAnswer::Yes : avi::LowSpeedAnswer::No);
    if (c.lowSpeed) {
      // The main window's timer asks for a picture on every tick.
      ASSERT_TRUE(WaitFor([&] {
        // With the low-speed answer a frame is written only on a tick, so the test sets the tick
        // event every 20 ms.
        engine->aviTickEvent.Set();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return engine->AviWriter().GetVideoFrames() >= 8 && engine->AviWriter().GetAudioSamples() > 0;
      }));
    } else {
      ASSERT_TRUE(WaitFor(
          [&] { return engine->AviWriter().GetVideoFrames() >= 8 && engine->AviWriter().GetAudioSamples() > 0; }));
    }
    // The second click stops the export and closes the file.
    save.OnSaveAvi();
    EXPECT_FALSE(save.Exporting());
    EXPECT_FALSE(ui.buttonShowsStop);
    EXPECT_EQ(engine->lowSpeedAnswer.load(), avi::LowSpeedAnswer::No);
    engine->Disconnect();

    const auto streams = ffmpeg.Streams(ui.answer);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].at("codec_type"), "video");
    EXPECT_EQ(streams[0].at("r_frame_rate"), c.rate);
    EXPECT_EQ(streams[1].at("codec_name"), "pcm_alaw");
    EXPECT_EQ(streams[1].at("sample_rate"), "16000");
    const std::string frames = ffmpeg.DecodeBgr24(ui.answer);
    // 640 x 3 bytes a line, so 448 lines make 860160 bytes a frame.
    const size_t frameBytes = 640 * 3 * std::stoul(c.frameHeight);
    ASSERT_GE(frames.size(), frameBytes);
    EXPECT_EQ(frames.size() % frameBytes, 0u) << "640 x " << c.frameHeight;
    // The first non-zero byte lies at 1920, one whole line in, so the top line of the first frame
    // is black.
    EXPECT_EQ(frames.find_first_not_of('\0', 0), 640u * 3) << "the top line is black, the next is not";
  }
  EXPECT_EQ(ui.lowSpeedQuestions, 3);
  EXPECT_EQ(ui.suggestions[0], "DVR.avi");
  // The second case is offered the first case's file, live224n.avi.
  EXPECT_EQ(ui.suggestions[1], dir.File("live224n.avi")) << "the last file is offered again";
}

TEST_F(SaveAviFlow, CancelledChoicesStartNothingAndResumePlay) {
  PlayRecording();
  SaveAvi save(*engine, ui);
  // Opening the dialogs pauses playback; whatever the user answers, play must go on forward at
  // normal speed.
  engine->Pause();
  ui.answer.clear();  // the file dialog is cancelled
  save.OnSaveAvi();
  EXPECT_FALSE(save.Exporting());
  EXPECT_EQ(engine->GetRequest(), engine::kRequestForward) << "play resumes";
  EXPECT_EQ(engine->GetSpeed(), 1.0);
  EXPECT_EQ(ui.lowSpeedQuestions, 0) << "Player mode does not ask";

  // A cancelled compressor choice ends the export before it starts, with no file left on disk.
  avi::CancellingCompressorChooser cancelling;
  engine->AviWriter().SetCompressorChooser(&cancelling);
  ui.answer = dir.File("cancelled.avi");
  save.OnSaveAvi();
  EXPECT_EQ(save.LastOpenStatus(), avi::AviStatus::kCancelled);
  EXPECT_FALSE(save.Exporting());
  EXPECT_FALSE(ui.buttonShowsStop);
  EXPECT_EQ(engine->GetRequest(), engine::kRequestForward);
  EXPECT_FALSE(fs::exists(ui.answer));
}

TEST_F(SaveAviFlow, AnExportStoppedBeforeAnyPictureLeavesNoFile) {
  PlayRecording();
  SaveAvi save(*engine, ui);
  ui.answer = dir.File("empty.avi");
  // The headless display never composes a frame, so no picture reaches the file.
  save.OnSaveAvi();  // the headless display composes no frames
  ASSERT_TRUE(save.Exporting());
  save.StopCapture();
  EXPECT_FALSE(save.Exporting());
  // StopCapture does not call ShowExporting, so the button still shows stop.
  EXPECT_TRUE(ui.buttonShowsStop) << "the close path leaves the button alone";
  EXPECT_FALSE(fs::exists(ui.answer));
}

// With no source opened the dialog never asks for a path.
TEST_F(SaveAviFlow, NothingHappensWithoutASource) {
  SaveAvi save(*engine, ui);
  ui.answer = dir.File("none.avi");
  save.OnSaveAvi();
  EXPECT_TRUE(ui.suggestions.empty());
  EXPECT_FALSE(save.Exporting());
}

}  // namespace
}  // namespace orvane::ui
