// The playback engine driving its thread over synthesized recordings, with a manual clock
// so that pacing is checked without waiting, a manual sound device and the headless display.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <vector>
#include <thread>

#include "audio/manual_audio_device.h"
#include "codec/colour_convert.h"
#include "codec/dual_picture.h"
#include "codec/encode/synth.h"
#include "codec/video_decoder.h"
#include "support/synth_recording.h"
#include "engine/playback_engine.h"
#include "platform/clock.h"
#include "stream/recording_source.h"
#include "support/stream_fixture.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

namespace orvane::engine {
namespace {

using test::WaitFor;

using test::Synth;

codec::encode::SynthOptions PicturesOnly(int channels, int seconds, int height = 224) {
  codec::encode::SynthOptions o;
  o.channels = channels;
  o.seconds = seconds;
  o.height = height;
  o.audioChannels = 0;
  o.dual = false;
  return o;
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetTimeSource(&time_); }
  void TearDown() override {
    engine_.reset();
    platform::SetTimeSource(nullptr);
  }
  PlaybackEngine& Engine() {
    if (!engine_) {
      auto device = std::make_unique<audio::ManualAudioDevice>();
      device_ = device.get();
      engine_ = std::make_unique<PlaybackEngine>(&display_, std::move(device));
      engine_->Initialise(nullptr, Rect{0, 0, 640, 448}, 5, 5, 16, 16000, 16);
      engine_->SetMode(kModePlayer, 16);
    }
    return *engine_;
  }
  bool WaitState(int state) {
    return WaitFor([&] { return Engine().GetState() == state; });
  }

  test::TempDir dir_;
  // Time that moves only when the engine sleeps.
  platform::ManualTimeSource time_{1000};
  HeadlessDisplay display_;
  audio::ManualAudioDevice* device_ = nullptr;
  std::unique_ptr<PlaybackEngine> engine_;
};

TEST(EngineRules, SplitCountFromChannelCount) {
  struct Case {
    int channels, split;
  } cases[] = {{16, 16}, {10, 16}, {9, 9}, {5, 9}, {4, 4}, {3, 4}, {2, 4}, {1, 1}, {0, 1}};
  for (const auto& c : cases) {
    HeadlessDisplay display;
    PlaybackEngine e(&display, std::make_unique<audio::ManualAudioDevice>());
    e.Initialise(nullptr, Rect{}, 5, 5, c.channels, 16000, 16);
    EXPECT_EQ(e.GetSplitCount(), c.split) << c.channels << " channels";
    EXPECT_EQ(display.GetSnapshot().channelCount, 1) << "the window starts with one picture";
  }
}

// The main window enters Player mode with split -1, "keep the split count": the window must
// get the count, never -1 (which would show no picture at all).
TEST(EngineRules, PlayerModeWithoutASplitKeepsTheSplitCount) {
  HeadlessDisplay display;
  PlaybackEngine e(&display, std::make_unique<audio::ManualAudioDevice>());
  e.Initialise(nullptr, Rect{}, 5, 5, 16, 16000, 16);
  const struct {
    int split, count;
  } cases[] = {{-1, 16}, {0, 16}, {4, 4}, {-1, 4}, {17, 4}, {16, 16}};
  for (const auto& c : cases) {
    ASSERT_EQ(e.SetMode(kModePlayer, c.split), 1);
    EXPECT_EQ(e.GetSplitCount(), c.count) << c.split;
    EXPECT_EQ(display.GetSnapshot().channelCount, c.count) << c.split;
  }
}

TEST(EngineRules, SpeedRulesWithoutAThread) {
  PlaybackEngine e(nullptr, std::make_unique<audio::ManualAudioDevice>());
  struct Case {
    double play;
    double speed;
  } plays[] = {{0, 1}, {-2, 2}, {20, 8}, {0.5, 0.5}, {8, 8}};
  for (const auto& c : plays) {
    e.Play(c.play);
    EXPECT_EQ(e.GetSpeed(), c.speed) << c.play;
    EXPECT_EQ(e.GetRequest(), kRequestForward);
    e.PlayReverse(c.play);
    EXPECT_EQ(e.GetSpeed(), c.speed) << c.play;
    EXPECT_EQ(e.GetRequest(), kRequestBackward);
  }
  struct PauseCase {
    double before, after;
  } pauses[] = {{8, 1}, {16, 1}, {32, 1}, {64, 1}, {2, 2}, {0.5, 0.5}};
  for (const auto& c : pauses) {
    e.SetSpeed(c.before);
    e.Pause();
    EXPECT_EQ(e.GetSpeed(), c.after) << c.before;
    EXPECT_EQ(e.GetRequest(), kRequestPause);
  }
  // Not playing: the first press of either fast key gives 8.
  e.SetSpeed(1);
  e.FastForward();
  EXPECT_EQ(e.GetSpeed(), 8);
  e.FastReverse();
  EXPECT_EQ(e.GetSpeed(), 8) << "after a forward request";
  stream::FrameTime t;
  EXPECT_EQ(e.GetFrameTime(&t), 0);
  EXPECT_EQ(e.SetMode(3, 4), 0);
}

TEST_F(EngineTest, OpensPlaysForwardAndTheFastKeysDouble) {
  const std::string path = Synth(dir_, "rec.QRF", PicturesOnly(4, 2));
  Engine().SetRepeat(1);  // keep playing forward whatever happens
  ASSERT_EQ(Engine().OpenSource(path, 0), 1);
  ASSERT_TRUE(WaitState(kStateForward)) << "opening starts forward play by itself";
  EXPECT_TRUE(WaitFor([&] { return display_.GetSnapshot().shownTotal > 10; }));

  for (double expected : {8.0, 16.0, 32.0, 32.0}) {
    Engine().FastForward();
    EXPECT_EQ(Engine().GetSpeed(), expected);
    ASSERT_TRUE(WaitState(kStateForward));
  }
  Engine().FastReverse();
  EXPECT_EQ(Engine().GetSpeed(), 8) << "the other direction starts again at 8";
  // Backward play may reach the start and pause before we look: either shows the request taken.
  ASSERT_TRUE(WaitFor([&] { return Engine().GetState() == kStateBackward || Engine().GetState() == kStatePaused; }));
  Engine().FastForward();
  EXPECT_EQ(Engine().GetSpeed(), 8) << "from backward play, forward at 8";
  // The engine takes one request at a time: let it take this one, or the pause below would
  // replace it and meet a paused engine (backward play may have paused at the start).
  ASSERT_TRUE(WaitState(kStateForward));
  Engine().Pause();
  EXPECT_EQ(Engine().GetSpeed(), 1) << "pausing after fast play returns to normal speed";
  ASSERT_TRUE(WaitState(kStatePaused));
  stream::FrameTime t;
  EXPECT_EQ(Engine().GetFrameTime(&t), 1);
  Engine().Stop();
  EXPECT_EQ(Engine().GetState(), kStateStopped);
  EXPECT_EQ(Engine().IsSourceOpen(), 1);
  EXPECT_EQ(Engine().GetFrameTime(&t), 0) << "no thread, no frame time";
}

// One picture per (gap + 1) frame intervals divided by the speed.
TEST_F(EngineTest, PacingByGapIntervalAndSpeed) {
  struct Case {
    int gap, height;
    double speed;
    uint32_t msPerPicture;
  } cases[] = {
      {1, 224, 1.0, 33},   // 2 x 16666 us
      {1, 224, 2.0, 16},
      {1, 272, 1.0, 25},   // 2 x 12500 us
      {3, 272, 0.5, 100},
      {2, 224, 1.0, 49},   // 3 x 16666 us
  };
  for (const auto& c : cases) {
    auto o = PicturesOnly(1, 1, c.height);
    o.gap = c.gap;
    const std::string path = Synth(dir_, "paced.QRF", o);
    engine_.reset();
    display_.KeepHistory(true);
    Engine().SetSpeed(c.speed);
    const uint64_t before = display_.History().size();
    ASSERT_EQ(Engine().OpenSource(path, 0), 1);
    ASSERT_TRUE(WaitState(kStatePaused)) << "the end of the data pauses";
    const auto h = display_.History();
    ASSERT_GT(h.size(), before + 5);
    for (size_t i = before + 2; i < h.size(); ++i)
      EXPECT_EQ(h[i].tick - h[i - 1].tick, c.msPerPicture) << "gap " << c.gap << " speed " << c.speed;
    display_.KeepHistory(false);
  }
}

TEST_F(EngineTest, FastPlayJumpsAfterNinePictures) {
  const std::string path = Synth(dir_, "rec.QRF", PicturesOnly(16, 20));
  for (double speed : {16.0, 32.0}) {
    engine_.reset();
    display_.KeepHistory(true);
    std::vector<uint64_t> positions;
    display_.SetObserver(
        [&](const HeadlessDisplay::Shown&, const uint8_t*) { positions.push_back(Engine().GetPosition()); });
    Engine().SetSpeed(speed);
    const size_t before = display_.History().size();
    ASSERT_EQ(Engine().OpenSource(path, 0), 1);
    ASSERT_TRUE(WaitState(kStatePaused));
    display_.SetObserver(nullptr);
    const auto h = display_.History();
    for (size_t i = before + 1; i < h.size(); ++i) EXPECT_EQ(h[i].tick, h[before].tick) << "fast play never sleeps";

    // Nine pictures go through decoding between two jumps of speed x 20480 bytes. After a
    // jump the non-key pictures up to the next key picture are passed over (what they were
    // coded against was jumped over) and do not count; a key picture read right after the
    // jump mixes bytes from both places and fails to decode, so eight or nine appear.
    const uint64_t jump = static_cast<uint64_t>(speed) * 20480;
    std::vector<size_t> jumps;
    for (size_t i = 1; i < positions.size(); ++i) {
      const uint64_t step = positions[i] - positions[i - 1];
      if (step >= jump) {
        EXPECT_LT(step, jump + 40000) << i;
        jumps.push_back(i);
      } else {
        EXPECT_LT(step, 40000u) << i;
      }
    }
    ASSERT_GE(jumps.size(), 2u) << positions.size() << " pictures";
    EXPECT_EQ(jumps[0], 9u);
    for (size_t k = 1; k < jumps.size(); ++k) {
      EXPECT_GE(jumps[k] - jumps[k - 1], 8u);
      EXPECT_LE(jumps[k] - jumps[k - 1], 9u);
    }
  }
}

TEST_F(EngineTest, BackwardFastPlayNearTheStartDoesNotJump) {
  const std::string path = Synth(dir_, "rec.QRF", PicturesOnly(2, 1));
  Engine().SetSpeed(32);
  ASSERT_EQ(Engine().OpenSource(path, 0), 1);
  ASSERT_TRUE(WaitState(kStatePaused));  // forward to the end at 32
  const uint64_t shownForward = display_.GetSnapshot().shownTotal + Engine().GetSkippedPictures();
  ASSERT_LT(Engine().GetSize(), 655360u) << "the whole recording is closer to the start than one jump";
  Engine().FastReverse();
  Engine().FastReverse();
  Engine().FastReverse();
  ASSERT_TRUE(WaitFor([&] { return Engine().GetState() == kStatePaused && Engine().GetPosition() == 0; }));
  // Going backward only key pictures are shown; the others are counted as passed over.
  EXPECT_GT(display_.GetSnapshot().shownTotal + Engine().GetSkippedPictures() - shownForward, 9u)
      << "it read on backward instead of jumping";
}

TEST_F(EngineTest, SteppingAndSeeking) {
  auto o = PicturesOnly(1, 1);
  o.audioChannels = 4;  // runs of audio frames between the pictures
  const std::string path = Synth(dir_, "rec.QRF", o);
  ASSERT_EQ(Engine().OpenSource(path, 0), 1);
  ASSERT_TRUE(WaitState(kStatePaused));  // played to the end
  const uint64_t played = display_.GetSnapshot().shownTotal;
  Engine().Seek(0);
  ASSERT_TRUE(WaitFor([&] { return display_.GetSnapshot().shownTotal == played + 1; }));
  ASSERT_TRUE(WaitState(kStatePaused));
  const uint64_t shown = display_.GetSnapshot().shownTotal;
  const uint64_t at = Engine().GetPosition();
  const uint32_t sound = Engine().AudioBytesWritten();
  for (int i = 1; i <= 3; ++i) {
    Engine().StepForward();
    ASSERT_TRUE(WaitFor([&] { return display_.GetSnapshot().shownTotal == shown + i && Engine().GetState() == kStatePaused; }));
  }
  EXPECT_GT(Engine().GetPosition(), at);
  Engine().StepBackward();
  ASSERT_TRUE(WaitFor([&] { return display_.GetSnapshot().shownTotal == shown + 4 && Engine().GetState() == kStatePaused; }));

  Engine().Seek(Engine().GetSize() / 2);
  ASSERT_TRUE(WaitFor([&] { return display_.GetSnapshot().shownTotal == shown + 5 && Engine().GetState() == kStatePaused; }));
  EXPECT_GE(Engine().GetPosition(), Engine().GetSize() / 2 / 4096 * 4096);
  EXPECT_EQ(Engine().AudioBytesWritten(), sound) << "stepping and seeking play no sound";
}

// A non-key picture codes only what changed since the frame before it. Going backward, after a
// seek and after a jump that frame was not decoded, and decoding over what the buffer holds
// instead shows another camera's picture under a channel's name. Whatever the engine does,
// every picture it shows must be one that decoding the recording from its start gives.
TEST_F(EngineTest, EveryPictureShownIsOneThatForwardDecodingGives) {
  auto o = PicturesOnly(4, 6);
  o.audioChannels = 2;
  o.dual = true;  // pairs of channels in one picture too
  const std::string path = Synth(dir_, "rec.QRF", o);
  auto key = [](int channel, const uint8_t* picture, int width, int height) {
    return std::to_string(channel) + ":" +
           std::string(reinterpret_cast<const char*>(picture), codec::PictureBytes(width, height));
  };
  std::set<std::string> decoded;
  {
    stream::RecordingSource source;
    ASSERT_EQ(source.Open(path, 0), 1);
    source.SetVideoFormat(5);
    codec::VideoDecoder decoder;
    decoder.Init(5);
    std::vector<uint8_t> frame(stream::kMaxFrameSize), picture(414720), halfA(codec::kHalfPictureSize),
        halfB(codec::kHalfPictureSize);
    uint32_t n = 0;
    while (stream::ReadOrEnd(source, frame.data(), false, &n)) {
      if (n == 0 || source.LastFrameIsAudio() || decoder.ParseFrame(frame.data(), n) == 0) continue;
      if (decoder.DecodeFrame(frame.data(), n, picture.data()) == 0) continue;
      codec::ForEachShownPicture(decoder, picture.data(), halfA.data(), halfB.data(),
                                 [&](int c, const uint8_t* p, int w, int h) { decoded.insert(key(c, p, w, h)); });
    }
  }
  ASSERT_GT(decoded.size(), 100u);
  std::atomic<int> shown{0}, foreign{0};
  display_.SetObserver([&](const HeadlessDisplay::Shown& s, const uint8_t* p) {
    ++shown;
    if (decoded.count(key(s.channel, p, s.width, s.height)) == 0) ++foreign;
  });
  ASSERT_EQ(Engine().OpenSource(path, 0), 1);
  ASSERT_TRUE(WaitState(kStatePaused));  // played forward to the end
  const int forward = shown.load();
  EXPECT_EQ(foreign.load(), 0) << "forward play";
  Engine().PlayReverse(1);
  ASSERT_TRUE(WaitFor([&] { return Engine().GetState() == kStatePaused && Engine().GetPosition() == 0; }));
  EXPECT_GT(shown.load() - forward, 10) << "backward play shows the key pictures";
  EXPECT_EQ(foreign.load(), 0) << "backward play";
  for (const uint64_t at : {Engine().GetSize() / 3, Engine().GetSize() / 2 + 12345, Engine().GetSize() * 4 / 5}) {
    const int before = shown.load();
    Engine().Seek(at);
    ASSERT_TRUE(WaitFor([&] { return shown.load() > before && Engine().GetState() == kStatePaused; })) << at;
    for (int i = 0; i < 3; ++i) {
      const int was = shown.load();
      Engine().StepBackward();
      ASSERT_TRUE(WaitFor([&] { return shown.load() > was && Engine().GetState() == kStatePaused; }));
    }
    for (int i = 0; i < 6; ++i) {
      const int was = shown.load();
      Engine().StepForward();
      ASSERT_TRUE(WaitFor([&] { return shown.load() > was && Engine().GetState() == kStatePaused; }));
    }
    EXPECT_EQ(foreign.load(), 0) << "seek to " << at << " and steps";
  }
  Engine().Seek(0);
  ASSERT_TRUE(WaitState(kStatePaused));
  Engine().SetSpeed(32);
  Engine().Play(1);
  Engine().FastForward();
  Engine().FastForward();
  ASSERT_TRUE(WaitFor([&] { return Engine().GetState() == kStatePaused && Engine().GetPosition() > Engine().GetSize() / 2; }));
  Engine().FastReverse();
  Engine().FastReverse();
  ASSERT_TRUE(WaitFor([&] { return Engine().GetState() == kStatePaused && Engine().GetPosition() == 0; }));
  EXPECT_EQ(foreign.load(), 0) << "fast play with jumps";
  display_.SetObserver(nullptr);
}

TEST_F(EngineTest, SoundOnlyForwardAtNormalSpeed) {
  auto o = PicturesOnly(1, 1);
  o.audioChannels = 1;
  const std::string path = Synth(dir_, "rec.QRF", o);
  struct Case {
    double speed;
    bool backward;
    bool sound;
  } cases[] = {{1.0, false, true}, {2.0, false, false}, {0.5, false, false}, {1.0, true, false}};
  for (const auto& c : cases) {
    engine_.reset();
    Engine().SetSpeed(c.speed);
    ASSERT_EQ(Engine().OpenSource(path, 0), 1);
    if (c.backward) {
      ASSERT_TRUE(WaitState(kStatePaused));
      const uint32_t before = Engine().AudioBytesWritten();
      Engine().PlayReverse(1.0);
      ASSERT_TRUE(WaitFor([&] { return Engine().GetState() == kStatePaused && Engine().GetPosition() == 0; }));
      EXPECT_EQ(Engine().AudioBytesWritten(), before);
      continue;
    }
    ASSERT_TRUE(WaitState(kStatePaused));
    EXPECT_EQ(Engine().AudioBytesWritten() > 0, c.sound) << c.speed;
  }
}

TEST_F(EngineTest, SoundGoesIntoTheAviFileWhileAnExportRuns) {
  auto o = PicturesOnly(1, 1);
  o.audioChannels = 2;
  const std::string path = Synth(dir_, "rec.QRF", o);
  avi::BitmapInfoHeader format;
  format.biSize = 40;
  format.biWidth = 64;
  format.biHeight = 32;
  format.biPlanes = 1;
  format.biBitCount = 24;
  format.biSizeImage = 64 * 32 * 3;
  avi::AviWriter& writer = Engine().AviWriter();
  ASSERT_EQ(writer.Open(dir_.File("out.avi"), 24, 64, 32, &format, 25), avi::AviStatus::kDone);
  std::vector<uint8_t> black(64 * 32 * 3);
  ASSERT_EQ(writer.WriteVideo(black.data(), 1), avi::AviStatus::kDone);
  Engine().captureActive = 1;
  ASSERT_EQ(Engine().OpenSource(path, 0), 1);
  ASSERT_TRUE(WaitState(kStatePaused));
  EXPECT_GT(writer.GetAudioSamples(), 0) << "packets of every kind go in undecoded at normal speed";
  writer.Close();
}

TEST_F(EngineTest, RepeatRestartsWithoutPausing) {
  const std::string path = Synth(dir_, "rec.QRF", PicturesOnly(1, 1));
  uint64_t perPass = 0;
  {
    // The number of pictures in one pass over the file, from a separate engine.
    HeadlessDisplay once;
    PlaybackEngine e(&once, std::make_unique<audio::ManualAudioDevice>());
    e.Initialise(nullptr, Rect{}, 5, 5, 16, 16000, 16);
    e.SetMode(kModePlayer, 16);
    ASSERT_EQ(e.OpenSource(path, 0), 1);
    ASSERT_TRUE(WaitFor([&] { return e.GetState() == kStatePaused; }));
    perPass = once.GetSnapshot().shownTotal;
  }
  display_.KeepHistory(false);
  Engine().SetRepeat(1);
  ASSERT_EQ(Engine().OpenSource(path, 0), 1);
  ASSERT_TRUE(WaitFor([&] { return display_.GetSnapshot().shownTotal > 3 * perPass; }));
  EXPECT_EQ(Engine().GetState(), kStateForward);
}

TEST_F(EngineTest, GarbagePausesAndThePausedThreadSleeps) {
  // Random blocks whose headers are zero: bad checksums with a gap of 0.
  std::vector<uint8_t> junk(64 * 4096);
  std::mt19937 rng(3);
  for (size_t i = 0; i < junk.size(); ++i) junk[i] = i % 4096 < 8 ? 0 : static_cast<uint8_t>(rng());
  const std::string path = dir_.File("junk.QRF");
  test::WriteFile(path, junk);
  platform::SetTimeSource(nullptr);  // real time: the point is what a paused thread costs
  ASSERT_EQ(Engine().OpenSource(path, 0), 1);
  ASSERT_TRUE(WaitState(kStatePaused));
  EXPECT_EQ(display_.GetSnapshot().shownTotal, 0u);
  const uint64_t passes = Engine().LoopPasses();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_LT(Engine().LoopPasses() - passes, 50u) << "a paused thread waits for requests";
  Engine().Play(1);
  ASSERT_TRUE(WaitState(kStatePaused)) << "five more empty reads";
}

TEST_F(EngineTest, ASoundDeviceThatNeverTakesDataDoesNotHangTheThread) {
  auto o = PicturesOnly(1, 2);
  o.audioChannels = 4;
  const std::string path = Synth(dir_, "rec.QRF", o);
  ASSERT_EQ(Engine().OpenSource(path, 0), 1);
  // The manual device never plays: the ring fills and stays full.
  ASSERT_TRUE(WaitState(kStatePaused));
  EXPECT_GT(display_.GetSnapshot().shownTotal, 20u);
  Engine().PlayReverse(1);
  ASSERT_TRUE(WaitFor([&] { return Engine().GetPosition() == 0 && Engine().GetState() == kStatePaused; }));
}

// The engine's destruction ends its thread before its members go: once it returns, nothing is
// shown any more (a thread left running would go on showing pictures from freed members, which
// the sanitizer builds report as well).
TEST_F(EngineTest, DestroyedWhilePlaying) {
  const std::string path = Synth(dir_, "rec.QRF", PicturesOnly(4, 2));
  Engine().SetRepeat(1);
  ASSERT_EQ(Engine().OpenSource(path, 0), 1);
  ASSERT_TRUE(WaitFor([&] { return display_.GetSnapshot().shownTotal > 5; }));
  std::atomic<bool> destroyed{false};
  std::atomic<int> shownAfterwards{0};
  display_.SetObserver([&](const HeadlessDisplay::Shown&, const uint8_t*) { shownAfterwards += destroyed.load(); });
  engine_.reset();
  destroyed = true;
  const uint64_t shown = display_.GetSnapshot().shownTotal;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(display_.GetSnapshot().shownTotal, shown) << "a picture was shown after the engine was gone";
  EXPECT_EQ(shownAfterwards.load(), 0);
  display_.SetObserver(nullptr);
}

// What the viewer's timers read while the playback thread plays with sound: every value the
// user interface reads from the engine, read over and over from another thread. The
// ThreadSanitizer run of this suite reports any of them that is not safe to read; here, the
// values must also move as playback does.
class WorkerReads : public EngineTest {};

TEST_F(WorkerReads, TimersReadWhileThePlaybackThreadPlaysWithSound) {
  auto o = PicturesOnly(2, 2);
  o.audioChannels = 2;
  const std::string path = Synth(dir_, "rec.QRF", o);
  Engine().SetRepeat(1);
  ASSERT_EQ(Engine().OpenSource(path, 0), 1);

  // The sound card's side: the device plays what is written, as its callback thread would.
  std::atomic<bool> done{false};
  std::thread card([&] {
    while (!done.load()) {
      device_->Advance(512);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const uint64_t size = Engine().GetSize();
  uint32_t lastSound = 0;
  int soundChanges = 0, positionChanges = 0;
  uint64_t lastPosition = 0;
  bool sane = true;
  const bool moved = test::WaitFor([&] {
    stream::FrameTime t;
    const int state = Engine().GetState();
    const uint64_t position = Engine().GetPosition();
    const uint32_t sound = Engine().AudioBytesWritten();
    const bool haveTime = Engine().GetFrameTime(&t) == 1;
    sane = sane && position <= size && (!haveTime || t.year >= 2000) &&
           (state == kStateForward || state == kStatePaused || state == kStateStopped);
    (void)Engine().GetSpeed();
    (void)Engine().GetRequest();
    (void)Engine().LoopPasses();
    (void)Engine().GetVolume();
    (void)Engine().GetMute();
    (void)Engine().IsConnected();
    (void)Engine().GetConnectionState();
    (void)Engine().IsRecording();
    (void)Engine().AviWriter().GetVideoFrames();
    (void)Engine().AviWriter().GetAudioSamples();
    (void)Engine().AviWriter().GetState();
    soundChanges += sound != lastSound;
    positionChanges += position != lastPosition;
    lastSound = sound;
    lastPosition = position;
    return soundChanges >= 5 && positionChanges >= 5 && display_.GetSnapshot().shownTotal > 20;
  });
  done = true;
  card.join();
  EXPECT_TRUE(moved) << soundChanges << " changes of the sound count and " << positionChanges
                     << " of the position seen";
  EXPECT_TRUE(sane);
  EXPECT_GT(lastSound, 0u) << "the sound went to the wave output";
}

}  // namespace
}  // namespace orvane::engine
