// The engine's client side against dvr-sim on loopback: connecting, logging in, the live
// picture, remote keys, local recordings, and what happens when the recorder misbehaves.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "audio/discard_audio_device.h"
#include "codec/encode/test_pattern.h"
#include "codec/encode/video_encoder.h"
#include "codec/video_decoder.h"
#include "engine/playback_engine.h"
#include "support/dvr_sim_process.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

namespace orvane::engine {
namespace {

// A loopback port where nothing listens.
uint16_t FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

using test::RecordedMessages;
using test::WaitFor;

class ClientSide : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = std::make_unique<PlaybackEngine>(&display_, std::make_unique<audio::DiscardAudioDevice>());
    engine_->Initialise(&messages_, Rect{0, 0, 640, 448}, 5, 5, 16, 16000, 16);
    engine_->SetMode(kModeClient, 16);
  }
  void TearDown() override { engine_.reset(); }

  // Connect answers 1 whatever follows (connecting and logging in happen on the client's
  // thread): what counts is what the recorder receives and the states the session reaches.
  void ConnectTo(uint16_t port, const std::string& password = "secret") {
    engine_->Connect("127.0.0.1", port, password);
    EXPECT_EQ(engine_->GetMode(), kModeClient);
  }

  bool Shown(uint64_t atLeast) {
    return WaitFor([&] { return display_.GetSnapshot().shownTotal >= atLeast; });
  }

  // Pictures of a recording file that decode as format 5.
  static int DecodablePictures(const std::string& path) {
    stream::RecordingSource source;
    if (!source.Open(path, 0)) return -1;
    source.SetVideoFormat(5);
    codec::VideoDecoder decoder;
    decoder.Init(5);
    std::vector<uint8_t> frame(stream::kMaxFrameSize), picture(414720);
    int good = 0;
    for (;;) {
      uint32_t n = 0;
      if (!stream::ReadOrEnd(source, frame.data(), false, &n)) break;
      if (n == 0 || source.LastFrameIsAudio()) continue;
      if (decoder.ParseFrame(frame.data(), n) == 0 || decoder.DecodeFrame(frame.data(), n, picture.data()) == 0)
        return -1;
      ++good;
    }
    return good;
  }

  test::TempDir dir_;
  HeadlessDisplay display_;
  RecordedMessages messages_;
  std::unique_ptr<PlaybackEngine> engine_;
};

TEST_F(ClientSide, LiveRecordingKeysAndLogout) {
  test::Sim sim({"--port", "0", "--fps", "25", "--key-interval", "5", "--height", "224"});
  ASSERT_NE(sim.port, 0);
  ConnectTo(sim.port);
  ASSERT_FALSE(sim.LinesUntil("login\t1\taccepted").empty()) << "the recorder took the login";
  ASSERT_TRUE(WaitFor([&] { return engine_->IsConnected() == 1; }));
  EXPECT_EQ(engine_->GetConnectionState(), net::NetClient::kLoggedIn);
  ASSERT_TRUE(Shown(5)) << "the live picture arrives";
  EXPECT_EQ(display_.GetSnapshot().shownPerChannel[0], display_.GetSnapshot().shownTotal);

  EXPECT_EQ(engine_->StopRecording(), 0) << "nothing to stop";
  const std::string first = dir_.File("first.QRF"), second = dir_.File("second.QRF");
  ASSERT_EQ(engine_->StartRecording(first), 1);
  uint64_t shown = display_.GetSnapshot().shownTotal;
  ASSERT_TRUE(Shown(shown + 12));
  ASSERT_EQ(engine_->StartRecording(second), 1) << "a second recording closes the first";
  EXPECT_EQ(std::filesystem::file_size(first) % 4096, 0u);
  shown = display_.GetSnapshot().shownTotal;
  ASSERT_TRUE(Shown(shown + 12));
  EXPECT_EQ(engine_->StopRecording(), 1);
  EXPECT_EQ(engine_->IsRecording(), 0);
  for (const auto& path : {first, second}) {
    EXPECT_EQ(std::filesystem::file_size(path) % 4096, 0u) << "whole blocks";
    EXPECT_GT(DecodablePictures(path), 3) << path << ": every recorded picture decodes, from a key picture on";
  }

  // What the recorder receives of each key is checked in its log below.
  for (int key : {0x0001, 0x0012, 0x00A5}) engine_->SendRemoteKey(key);
  engine_->Disconnect();
  EXPECT_EQ(engine_->IsConnected(), 0);
  const auto log = sim.LinesUntil("disconnect\t");
  std::vector<std::string> keys;
  bool logout = false;
  for (const auto& line : log) {
    if (line.rfind("key\t", 0) == 0) keys.push_back(line.substr(line.rfind('\t') + 1));
    logout = logout || line.rfind("logout\t", 0) == 0;
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"0001", "0012", "00a5"}));
  EXPECT_TRUE(logout) << "disconnecting logs out";
}

TEST_F(ClientSide, DisconnectWhileRecordingCompletesTheFile) {
  test::Sim sim({"--port", "0", "--fps", "25", "--key-interval", "3"});
  ConnectTo(sim.port);
  ASSERT_TRUE(Shown(3));
  const std::string path = dir_.File("rec.QRF");
  ASSERT_EQ(engine_->StartRecording(path), 1);
  ASSERT_TRUE(Shown(display_.GetSnapshot().shownTotal + 10));
  engine_->Disconnect();
  EXPECT_EQ(engine_->IsRecording(), 0) << "the live thread closed the recording as it ended";
  EXPECT_EQ(std::filesystem::file_size(path) % 4096, 0u);
  EXPECT_GT(DecodablePictures(path), 3);
}

TEST_F(ClientSide, RefusedSlowAndUnansweredLogins) {
  {
    test::Sim sim({"--port", "0", "--refuse", "2"});
    ConnectTo(sim.port);
    EXPECT_FALSE(sim.LinesUntil("login\t1\trefused\t2").empty());
    EXPECT_TRUE(WaitFor([&] { return messages_.Has(platform::MSG_LOGIN_REJECTED); }));
    EXPECT_EQ(engine_->IsConnected(), 0);
    engine_->Disconnect();
  }
  {
    test::Sim sim({"--port", "0"}, std::string("another"));
    ConnectTo(sim.port);
    EXPECT_FALSE(sim.LinesUntil("login\t1\trefused").empty()) << "the recorder saw a wrong password";
    EXPECT_TRUE(WaitFor([&] { return messages_.Has(platform::MSG_LOGIN_REJECTED); })) << "wrong password";
    engine_->Disconnect();
  }
  {
    test::Sim sim({"--port", "0", "--slow-login", "1500"});
    ConnectTo(sim.port);
    EXPECT_TRUE(WaitFor([&] { return engine_->GetConnectionState() == net::NetClient::kLoggingIn; }));
    EXPECT_TRUE(WaitFor([&] { return engine_->IsConnected() == 1; })) << "a slow answer still logs in";
    engine_->Disconnect();
  }
  {
    // Nobody listens: the session tries to connect and never logs in.
    engine_->SetTimeout(300);
    ConnectTo(FreePort(), "x");
    EXPECT_TRUE(engine_->HasThread()) << "the live thread runs, waiting for a session";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(engine_->IsConnected(), 0);
    EXPECT_NE(engine_->GetConnectionState(), net::NetClient::kLoggedIn);
    EXPECT_FALSE(messages_.Has(platform::MSG_SERVER_CLOSED));
    engine_->Disconnect();
  }
}

// A recorder that sends as fast as the viewer takes: the queues overflow all the time. A
// release viewer once died silently about 3 s into such a session; the sanitizer runs repeat
// this case (--gtest_repeat) to look for what it was.
TEST_F(ClientSide, AFloodingRecorderIsShownAndLeftCleanly) {
  test::Sim sim({"--port", "0", "--flood", "--key-interval", "10", "--status-interval", "200"});
  // dvr-sim encodes its cycle of pictures before it floods, which takes seconds when it is
  // built with a sanitizer: a shorter time-out would take that silence for a lost link and
  // reconnect, and the new session would be as slow to start.
  engine_->SetTimeout(60000);
  ConnectTo(sim.port);
  ASSERT_TRUE(WaitFor([&] { return engine_->IsConnected() == 1; }));
  // Most frames are then lost and the pictures after a loss wait for a key picture: on a slow
  // machine few are shown, but they keep coming.
  ASSERT_TRUE(WaitFor([&] { return display_.GetSnapshot().shownTotal >= 1; }, 60000));
  const std::string path = dir_.File("flood.QRF");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_EQ(engine_->StartRecording(path), 1);
  for (int i = 0; i < 40; ++i) {
    // What the timers read meanwhile, and keys going out while the receive thread works.
    (void)engine_->GetConnectionState();
    (void)engine_->GetPictureHeight();
    engine_->SendRemoteKey(0x0D);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(engine_->IsConnected(), 1) << "the session holds";
  EXPECT_TRUE(Shown(2)) << "pictures keep coming";
  EXPECT_GT(engine_->NetworkClient().VideoQueue().DroppedCount(), 0u) << "the queue did overflow";
  engine_->Disconnect();
  EXPECT_FALSE(engine_->HasThread());
  EXPECT_FALSE(messages_.Has(platform::MSG_LOGIN_REJECTED));
  EXPECT_GT(DecodablePictures(path), 0);
}

TEST_F(ClientSide, SilenceReconnectsAndTheRecorderEndingTheSessionIsReported) {
  {
    test::Sim sim({"--port", "0", "--silence-after", "300"});
    engine_->SetTimeout(800);
    ConnectTo(sim.port);
    sim.LinesUntil("login\t1\taccepted");
    const auto lines = sim.LinesUntil("login\t2\taccepted");
    EXPECT_FALSE(lines.empty()) << "a silent recorder is connected to again";
    EXPECT_FALSE(messages_.Has(platform::MSG_SERVER_CLOSED));
    engine_->Disconnect();
  }
  {
    test::Sim sim({"--port", "0", "--end-after", "300"});
    ConnectTo(sim.port);
    EXPECT_TRUE(WaitFor([&] { return messages_.Has(platform::MSG_SERVER_CLOSED); }));
    engine_->Disconnect();
  }
}

// What the viewer's timers read in Client mode while the network client's thread and the live
// thread work: read over and over from this thread (the ThreadSanitizer run of this suite
// reports any value that is not safe to read), and each must move as the session does.
class LiveReads : public ClientSide {};

TEST_F(LiveReads, TimersReadWhileTheLiveThreadPlaysWithSound) {
  test::Sim sim({"--port", "0", "--fps", "25", "--key-interval", "5"});
  ConnectTo(sim.port);
  bool recordingStarted = false;
  int soundChanges = 0;
  uint32_t lastSound = 0;
  std::vector<int> states;
  const bool moved = WaitFor([&] {
    const int state = engine_->GetConnectionState();
    if (states.empty() || states.back() != state) states.push_back(state);
    const uint32_t sound = engine_->AudioBytesWritten();
    soundChanges += sound != lastSound;
    lastSound = sound;
    (void)engine_->GetMode();
    (void)engine_->GetState();
    (void)engine_->GetTimeout();
    (void)engine_->IsRecording();
    (void)engine_->GetVolume();
    (void)engine_->AviWriter().GetVideoFrames();
    for (int i = 0; i < 5; ++i) (void)engine_->NetworkClient().GetDvrStatus(i);
    // The user starts a local recording once the session is up.
    if (!recordingStarted && engine_->IsConnected() == 1)
      recordingStarted = engine_->StartRecording(dir_.File("live.QRF")) == 1;
    return recordingStarted && engine_->IsRecording() == 1 && soundChanges >= 5 &&
           display_.GetSnapshot().shownTotal >= 5;
  });
  EXPECT_TRUE(moved) << soundChanges << " changes of the sound count seen";
  EXPECT_EQ(states.back(), net::NetClient::kLoggedIn);
  engine_->Disconnect();
  EXPECT_EQ(engine_->IsRecording(), 0);
  EXPECT_EQ(engine_->GetConnectionState(), net::NetClient::kIdle);
}

// A disconnect or stop right after the start, before the new threads have run, ends them.
TEST_F(ClientSide, StopsRightAfterStartsAreNotLost) {
  const uint16_t port = FreePort();
  for (int i = 0; i < 30; ++i) {
    engine_->Connect("127.0.0.1", port, "x");
    engine_->Disconnect();
    EXPECT_FALSE(engine_->HasThread());
  }
  const std::string path = dir_.File("empty.QRF");
  test::WriteFile(path, std::vector<uint8_t>(4096, 0));
  engine_->SetMode(kModePlayer, 4);
  for (int i = 0; i < 30; ++i) {
    ASSERT_EQ(engine_->OpenSource(path, 0), 1);
    engine_->Stop();
    EXPECT_FALSE(engine_->HasThread());
  }
}

TEST_F(ClientSide, ModeChangesEndTheSession) {
  test::Sim sim({"--port", "0"});
  ConnectTo(sim.port);
  ASSERT_TRUE(WaitFor([&] { return engine_->IsConnected() == 1; }));
  engine_->SetMode(kModePlayer, 16);
  EXPECT_EQ(engine_->GetMode(), kModePlayer);
  EXPECT_EQ(display_.GetSnapshot().channelCount, 16) << "the window shows the Player-mode split";
  EXPECT_EQ(engine_->IsConnected(), 0);
  bool logout = false;
  std::string all;
  for (const auto& line : sim.LinesUntil("disconnect\t")) {
    logout = logout || line.rfind("logout\t", 0) == 0;
    all += line + "\n";
  }
  EXPECT_TRUE(logout) << "switching to Player mode logs out\n" << all;
  EXPECT_EQ(engine_->HasThread(), false);
}

}  // namespace
}  // namespace orvane::engine

namespace orvane::engine {
namespace {

// The live thread fed straight through the network client's parser, with no recorder: a
// session that never logs in leaves the client's thread idle.
class LiveThread : public ClientSide {
 protected:
  void SetUp() override {
    ClientSide::SetUp();
    engine_->SetTimeout(60000);
    ConnectTo(FreePort(), "x");
    ASSERT_TRUE(engine_->HasThread()) << "the live thread waits for frames";
    source_.resize(640 * 224 * 3 / 2);
  }
  void FeedPictures(int count) {
    for (int i = 0; i < count; ++i) {
      codec::encode::DrawTestPattern(0, counter_ * 0.04, 640, 224, source_.data());
      codec::encode::FrameHeader h;
      h.format = 2;
      h.key = counter_ % 5 == 0;
      h.counter = static_cast<uint16_t>(counter_++);
      std::vector<uint8_t> frame;
      ASSERT_EQ(encoder_.Encode(source_.data(), h, &frame), codec::encode::EncodeStatus::kOk);
      engine_->NetworkClient().FeedStream(frame.data(), frame.size());
    }
    // The next start code ends the last frame.
    const uint8_t next[4] = {0, 0, 1, 0xF8};
    engine_->NetworkClient().FeedStream(next, 4);
  }
  int OpenAvi() {
    avi::BitmapInfoHeader format;
    format.biSize = 40;
    format.biWidth = 640;
    format.biHeight = 448;
    format.biPlanes = 1;
    format.biBitCount = 24;
    format.biSizeImage = 640 * 448 * 3;
    return engine_->AviWriter().Open(dir_.File("live.avi"), 24, 640, 448, &format, 25);
  }

  codec::encode::VideoEncoder encoder_{224};
  std::vector<uint8_t> source_;
  int counter_ = 0;
};

TEST_F(LiveThread, EveryDecodedPictureOrOnePerTickGoesIntoTheAviFile) {
  FeedPictures(3);
  ASSERT_TRUE(Shown(2));
  ASSERT_EQ(OpenAvi(), avi::AviStatus::kDone);
  avi::AviWriter& writer = engine_->AviWriter();

  // No: each decoded picture once; the ticks write nothing.
  engine_->lowSpeedAnswer = avi::LowSpeedAnswer::No;
  engine_->captureActive = 1;
  uint64_t shown = display_.GetSnapshot().shownTotal;
  FeedPictures(4);
  ASSERT_TRUE(Shown(shown + 4));
  ASSERT_TRUE(WaitFor([&] { return writer.GetVideoFrames() == 4; }));
  engine_->aviTickEvent.Set();
  ASSERT_TRUE(WaitFor([&] { return !engine_->aviTickEvent.IsSet(); }));
  EXPECT_EQ(writer.GetVideoFrames(), 4);

  // Yes (low speed): one picture per tick, the last decoded one, with no video arriving.
  engine_->lowSpeedAnswer = avi::LowSpeedAnswer::Yes;
  for (int tick = 1; tick <= 3; ++tick) {
    engine_->aviTickEvent.Set();
    ASSERT_TRUE(WaitFor([&] { return writer.GetVideoFrames() == 4 + tick; }));
  }
  shown = display_.GetSnapshot().shownTotal;
  FeedPictures(2);
  ASSERT_TRUE(Shown(shown + 2));
  EXPECT_EQ(writer.GetVideoFrames(), 7) << "decoded pictures are not written on their own";
  engine_->captureActive = 0;
  writer.Close();
}

// Pictures that leave blocks uncoded keep the previous picture there. When the full queue
// drops frames, the pictures after them would be drawn over the wrong picture (the moving bar
// shows several times): the channel's pictures are held back until its next key picture, and
// counted. The display is held on one picture while frames arrive, so that the queue fills.
TEST_F(LiveThread, AfterADropPicturesWaitForTheNextKeyPicture) {
  // Every frame, encoded once, and each picture as a decoder that saw them all shows it.
  constexpr int kFrames = 28;  // a key picture every 5 frames: 0, 5, ... 25
  std::vector<std::vector<uint8_t>> frames, expected;
  {
    codec::VideoDecoder reference;
    reference.Init(2);
    std::vector<uint8_t> picture(414720);
    for (int i = 0; i < kFrames; ++i) {
      codec::encode::DrawTestPattern(0, i * 0.04, 640, 224, source_.data());
      codec::encode::FrameHeader h;
      h.format = 2;
      h.key = i % 5 == 0;
      h.counter = static_cast<uint16_t>(i);
      frames.emplace_back();
      ASSERT_EQ(encoder_.Encode(source_.data(), h, &frames.back()), codec::encode::EncodeStatus::kOk);
      ASSERT_NE(reference.ParseFrame(frames.back().data(), static_cast<uint32_t>(frames.back().size())), 0u);
      ASSERT_EQ(reference.DecodeFrame(frames.back().data(), static_cast<uint32_t>(frames.back().size()),
                                      picture.data()), 1);
      expected.emplace_back(picture.begin(), picture.begin() + 640 * 224 * 3 / 2);
    }
  }
  std::mutex lock;
  std::vector<std::vector<uint8_t>> shown;
  bool hold = true;
  std::atomic<int> arrived{0};
  std::condition_variable released;
  display_.SetObserver([&](const HeadlessDisplay::Shown& s, const uint8_t* picture) {
    std::unique_lock<std::mutex> g(lock);
    shown.emplace_back(picture, picture + s.width * s.height * 3 / 2);
    arrived.fetch_add(1);
    released.wait(g, [&] { return !hold; });
  });
  // A frame is queued when the next one's start code arrives: each feed ends with the start
  // code of the frame after it, which the next feed leaves out.
  auto feed = [&](int from, int to) {
    net::NetClient& client = engine_->NetworkClient();
    for (int i = from; i < to; ++i) {
      const size_t skip = i == from && from > 0 ? 4 : 0;
      client.FeedStream(frames[i].data() + skip, frames[i].size() - skip);
    }
    const uint8_t end[4] = {0, 0, 1, 0xF8};
    client.FeedStream(to < kFrames ? frames[to].data() : end, 4);
  };
  const uint64_t dropped0 = engine_->NetworkClient().VideoQueue().DroppedCount();
  feed(0, 1);
  ASSERT_TRUE(WaitFor([&] { return arrived.load() == 1; })) << "the first picture is on the display";
  feed(1, 21);  // 16 fit the queue while the display holds; 17-20 are dropped
  EXPECT_EQ(engine_->NetworkClient().VideoQueue().DroppedCount() - dropped0, 4u);
  {
    std::lock_guard<std::mutex> g(lock);
    hold = false;
  }
  released.notify_all();
  ASSERT_TRUE(WaitFor([&] { return arrived.load() == 17; }));
  feed(21, kFrames);  // 21-24 were coded against the lost ones; 25 is a key picture
  ASSERT_TRUE(WaitFor([&] { return arrived.load() >= 20; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // nothing more may come
  EXPECT_EQ(engine_->GetSkippedPictures(), 4u);
  display_.SetObserver(nullptr);
  std::vector<int> order;
  for (int i = 0; i <= 16; ++i) order.push_back(i);
  for (int i = 25; i < kFrames; ++i) order.push_back(i);
  std::lock_guard<std::mutex> g(lock);
  ASSERT_EQ(shown.size(), order.size());
  for (size_t k = 0; k < order.size(); ++k)
    EXPECT_TRUE(shown[k] == expected[static_cast<size_t>(order[k])]) << "picture " << order[k] << " as it was coded";
}

}  // namespace
}  // namespace orvane::engine
