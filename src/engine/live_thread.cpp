// The live thread: takes the network client's frames out of its queues as they arrive,
// decodes and shows the pictures, plays the sound, and passes both to the local recording
// and to a running AVI export.
#include <array>
#include <memory>

#include "codec/colour_convert.h"
#include "engine/playback_engine.h"
#include "platform/clock.h"

namespace orvane::engine {

namespace {
constexpr uint32_t kPictureBufferSize = 414720;
constexpr uint32_t kAudioOutSize = 16384;
constexpr uint32_t kAviFrameSize = 640 * 544 * 3;
// With nothing arriving the thread still wakes this often to keep the wave output in step,
// so that the device pauses once the buffered sound has played instead of looping it.
constexpr uint32_t kIdleWaitMs = 20;
}  // namespace

int PlaybackEngine::RunLive() {
  std::unique_ptr<uint8_t[]> picture(new uint8_t[kPictureBufferSize]());
  std::unique_ptr<uint8_t[]> audioOut(new uint8_t[kAudioOutSize]());
  std::unique_ptr<uint8_t[]> aviFrame(new uint8_t[kAviFrameSize]());
  stream::FrameRecord video(net::NetClient::kVideoBufferSize);
  stream::FrameRecord audio(net::NetClient::kAudioBufferSize);
  const platform::Event* videoReady = netClient_.VideoQueue().GetDataEvent();
  const platform::Event* audioReady = netClient_.AudioQueue().GetDataEvent();
  waveOutput_.Start();
  int width = 0, height = 0;  // of the last decoded picture
  // Channels whose pictures wait for a key picture: a picture that leaves blocks uncoded
  // keeps what the previous picture left there, and after a lost frame that is the wrong
  // picture (the moving parts would show twice). The queue cannot say whose frame it lost,
  // so a loss stops every channel until its own next key picture.
  std::array<bool, 16> awaitingKey{};

  auto writeAviPicture = [&] {
    if (width <= 0 || height <= 0 || static_cast<uint32_t>(width * height * 2 * 3) > kAviFrameSize) return;
    codec::MakeAviFrame(aviFrame.get(), picture.get(), width, height);
    aviWriter_.WriteVideo(aviFrame.get(), 1);
  };

  while (running_.load() != 0) {
    const int hit = platform::WaitAny({&stopEvent_, videoReady, audioReady, &aviTickEvent}, kIdleWaitMs);
    if (hit == 0) break;
    if (hit == 1) {
      bool followsDrop = false;
      if (netClient_.VideoQueue().Get(&video, &followsDrop) == 0) continue;
      if (followsDrop) awaitingKey.fill(true);
      if (videoDecoder_.ParseFrame(video.data.get(), video.length) == 0) continue;
      bool& waiting = awaitingKey[static_cast<size_t>(videoDecoder_.GetChannel()) % awaitingKey.size()];
      if (waiting && videoDecoder_.allBlocksCoded == 0) {
        picturesSkipped_.fetch_add(1, std::memory_order_relaxed);
        // The recording keeps what the recorder sent; only the screen waits.
        if (recordingWriter_.IsRecording()) recordingWriter_.WriteVideo(video.data.get(), video.length);
        continue;
      }
      waiting = false;
      if (videoDecoder_.DecodeFrame(video.data.get(), video.length, picture.get()) == 0) continue;
      width = videoDecoder_.GetWidth();
      height = videoDecoder_.GetHeight();
      frameInterval_.store(FrameIntervalFor(height, videoDecoder_.format));
      pictureWidth_.store(width);
      pictureHeight_.store(height);
      display_->ShowFrame(videoDecoder_.GetChannel(), video.Time(), picture.get(), width, height);
      // The writer turns the network's frame convention into the recording's in place.
      if (recordingWriter_.IsRecording()) recordingWriter_.WriteVideo(video.data.get(), video.length);
      if (captureActive.load() != 0 && lowSpeedAnswer.load() == avi::LowSpeedAnswer::No) writeAviPicture();
    } else if (hit == 2) {
      if (netClient_.AudioQueue().Get(&audio) == 0) continue;
      OfferSound(audio.data.get(), audio.length, audioOut.get(), kAudioOutSize, false, [] { return true; });
      if (captureActive.load() != 0) {
        aviWriter_.WriteAudio(audio.data.get(), audio.length);
        platform::SleepMs(10);
      }
      if (recordingWriter_.IsRecording()) recordingWriter_.WriteAudio(audio.data.get(), audio.length);
    } else if (hit == 3) {
      aviTickEvent.Reset();
      if (captureActive.load() != 0 && lowSpeedAnswer.load() == avi::LowSpeedAnswer::Yes) {
        writeAviPicture();
        platform::SleepMs(10);
      }
    }
    waveOutput_.Sync();
  }

  // A disconnect always completes the recording file.
  if (recordingWriter_.IsRecording()) recordingWriter_.CloseRecording();
  return 1;
}

}  // namespace orvane::engine
