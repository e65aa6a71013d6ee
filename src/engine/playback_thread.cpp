// The playback thread: reads frames from the recording source, carries out the requests of
// the user interface, paces play by the blocks' gap and the speed, and hands pictures to the
// display and sound to the wave output.
#include <cstring>
#include <memory>
#include <span>

#include "codec/dual_picture.h"
#include "engine/playback_engine.h"
#include "platform/clock.h"

namespace orvane::engine {

namespace {
constexpr uint32_t kFrameBufferSize = 131072;
constexpr uint32_t kPictureBufferSize = 414720;
constexpr uint32_t kAudioOutSize = 8192;
// Fast play decodes this many pictures between two jumps through the data.
constexpr int kPicturesPerJump = 9;
constexpr uint64_t kJumpBytesPerSpeed = 20480;
// How many frames a seek reads at most looking for a key picture.
constexpr int kSeekSearchFrames = 2048;
// While paused the thread still keeps the wave output in step (so that it pauses the device
// once the buffered sound has played), waking this often.
constexpr uint32_t kIdleWaitMs = 20;

// Which picture a frame just parsed continues: a channel, or the pair of a dual picture.
int PictureIdentity(const codec::VideoDecoder& d) {
  return d.dualChannel == 0 ? d.GetChannel() : 16 + (d.channelA << 4 | d.channelB);
}

bool IsKeyPicture(codec::VideoDecoder& d, const uint8_t* frame, uint32_t length) {
  return d.ParseFrame(frame, length) != 0 && d.allBlocksCoded != 0;
}
}  // namespace

struct PlaybackEngine::PlaybackBuffers {
  std::unique_ptr<uint8_t[]> frame{new uint8_t[kFrameBufferSize]()};
  std::unique_ptr<uint8_t[]> picture{new uint8_t[kPictureBufferSize]()};
  std::unique_ptr<uint8_t[]> halfA{new uint8_t[codec::kHalfPictureSize]()};
  std::unique_ptr<uint8_t[]> halfB{new uint8_t[codec::kHalfPictureSize]()};
  std::unique_ptr<uint8_t[]> audioOut{new uint8_t[kAudioOutSize]()};
  uint32_t length = 0;      // of the frame in `frame`
  bool audio = false;       // the frame is audio
  int audioKind = 0;
  bool parsed = false;      // ParseFrame already accepted the frame in `frame`
  // The picture in `picture` that a non-key picture may be decoded over: a non-key picture
  // codes only what changed since the frame before it in the recording, and the buffer holds
  // that frame only while every frame has been read forward, without a jump, and decoded. -1
  // when it holds none (at the start, after a seek, a jump or a turn, and going backward).
  int chain = -1;
  uint64_t readEnd = 0;     // the source's position after the last read
  int skipCounter = 0;
  int missCount = 0;
};

int PlaybackEngine::RunPlayback() {
  PlaybackBuffers b;
  Request(kRequestForward);
  waveOutput_.Start();
  frameStartTick_ = 0;

  while (running_.load() != 0) {
    loopPasses_.fetch_add(1, std::memory_order_relaxed);
    if (stopEvent_.IsSet()) break;
    if (commandEvent_.IsSet()) {
      const int next = StateForRequest(request_.load());
      if (next >= 0) state_.store(next);
      commandEvent_.Reset();
      continue;
    }
    waveOutput_.Sync();
    const int state = state_.load();
    if (!source_.IsOpen() || state == kStatePaused) {
      // Nothing to do until a request comes: wait for it instead of spinning.
      platform::SleepOrWake({&stopEvent_, &commandEvent_}, kIdleWaitMs);
      continue;
    }
    if (frameStartTick_ == 0) frameStartTick_ = platform::MillisecondClock();

    Next next = Next::Pass;
    switch (state) {
      case kStateForward:
        next = StepRead(b, true, false);
        break;
      case kStateBackward:
        next = StepRead(b, false, false);
        break;
      case kStateStepForward:
        next = StepRead(b, true, true);
        break;
      case kStateStepBackward:
        next = StepRead(b, false, true);
        break;
      case kStateSeeking:
        next = StepSeek(b);
        break;
      default:
        next = Next::Pass;
        break;
    }
    if (next == Next::Process) ProcessFrame(b, next);
    if (next == Next::Pace) {
      elapsed_ = platform::MillisecondClock() - frameStartTick_;
      const int s = state_.load();
      if (s == kStateForward || s == kStateBackward) Pace();
      frameStartTick_ = 0;
    }
  }

  currentFrameTime_.store(stream::FrameTime{});
  state_.store(kStateStopped);
  commandEvent_.Reset();
  platform::SleepMs(100);
  return 1;
}

PlaybackEngine::Next PlaybackEngine::StepRead(PlaybackBuffers& b, bool forward, bool stepping) {
  const double speed = speed_.load();
  if (!stepping && speed >= 16 && b.skipCounter >= kPicturesPerJump) {
    const uint64_t jump = static_cast<uint64_t>(speed) * kJumpBytesPerSpeed;
    const uint64_t pos = source_.GetPosition();
    if (forward) {
      source_.SetPosition(pos + jump);
    } else if (pos > jump) {
      source_.SetPosition(pos - jump);
    }
    b.skipCounter = 0;
  }

  b.parsed = false;
  if (!forward || source_.GetPosition() != b.readEnd) b.chain = -1;
  b.length = forward ? source_.ReadNext(b.frame.get()) : source_.ReadPrevious(b.frame.get());
  b.readEnd = source_.GetPosition();
  if (b.length == 0) {
    if (stepping) {
      state_.store(kStatePaused);
      return Next::Pace;
    }
    if (++b.missCount > 4) {
      state_.store(kStatePaused);
      b.missCount = 0;
    } else if (forward && repeat_.load() != 0 && source_.GetPosition() + 4096 > source_.GetSize()) {
      source_.SetPosition(0);
    }
    return forward ? Next::Pace : Next::Pass;
  }
  b.missCount = 0;
  b.audio = source_.LastFrameIsAudio();
  b.audioKind = source_.LastAudioKind();
  if (b.audio) {
    if (forward && !stepping) return Next::Process;
    return Next::Pace;  // backward play and stepping pass over sound
  }
  b.parsed = videoDecoder_.ParseFrame(b.frame.get(), b.length) != 0;
  const bool pass = codec::ShowsAPicture(videoDecoder_);
  if (!b.parsed || !pass) b.chain = -1;
  if (!pass) return Next::Pace;
  if (b.parsed && videoDecoder_.allBlocksCoded == 0 && b.chain != PictureIdentity(videoDecoder_)) {
    // Decoded over whatever the buffer holds, it would show another moment or another
    // camera's picture under this channel's name. The channel keeps its last picture.
    b.chain = -1;
    picturesSkipped_.fetch_add(1, std::memory_order_relaxed);
    return Next::Pace;
  }
  if (stepping) state_.store(kStatePaused);
  return Next::Process;
}

PlaybackEngine::Next PlaybackEngine::StepSeek(PlaybackBuffers& b) {
  source_.SetSeekTarget(seekTarget_.load());
  b.parsed = false;
  b.audio = false;
  b.chain = -1;
  b.length = source_.ReadAtSeekTarget(b.frame.get());
  // What is shown is the first key picture from there on: the non-key ones before it need
  // pictures that were not decoded.
  int read = 0;
  while (b.length != 0 && !IsKeyPicture(videoDecoder_, b.frame.get(), b.length)) {
    b.length = 0;
    uint32_t n = 0;
    while (read < kSeekSearchFrames && stream::ReadOrEnd(source_, b.frame.get(), false, &n)) {
      ++read;
      if (n != 0 && !source_.LastFrameIsAudio()) {
        b.length = n;
        break;
      }
    }
  }
  b.parsed = b.length != 0;
  b.readEnd = source_.GetPosition();
  state_.store(kStatePaused);
  return b.length != 0 ? Next::Process : Next::Pace;
}

void PlaybackEngine::ProcessFrame(PlaybackBuffers& b, Next& next) {
  currentFrameTime_.store(source_.CurrentFrameTime());
  blockChannelMask_.store(source_.GetChannelMask());
  blockGap_.store(source_.GetGap());
  if (b.audio && speed_.load() == 1.0 && state_.load() == kStateForward) {
    PlayAudio(b);
    next = Next::Pass;
    return;
  }
  // Anything else goes the video way; sound at another speed fails the header check there.
  ++b.skipCounter;
  next = Next::Pace;
  if (!b.parsed && videoDecoder_.ParseFrame(b.frame.get(), b.length) == 0) return;
  if (!ShowVideo(b)) return;
}

bool PlaybackEngine::ShowVideo(PlaybackBuffers& b) {
  if (videoDecoder_.DecodeFrame(b.frame.get(), b.length, b.picture.get()) == 0) {
    b.chain = -1;
    return false;
  }
  b.chain = PictureIdentity(videoDecoder_);
  frameInterval_.store(FrameIntervalFor(videoDecoder_.GetHeight(), videoDecoder_.format));
  pictureWidth_.store(videoDecoder_.GetWidth());
  pictureHeight_.store(videoDecoder_.GetHeight());
  const stream::FrameTime time = currentFrameTime_.load();
  codec::ForEachShownPicture(videoDecoder_, b.picture.get(), b.halfA.get(), b.halfB.get(),
                             [&](int channel, const uint8_t* picture, int width, int height) {
                               display_->ShowFrame(channel, time, picture, width, height);
                             });
  return true;
}

void PlaybackEngine::PlayAudio(PlaybackBuffers& b) {
  // A request or the stop is taken up at once; a change of speed or direction ends the sound.
  const int taken = OfferSound(b.frame.get(), b.length, b.audioOut.get(), kAudioOutSize, true,
                               [&] { return speed_.load() == 1.0 && state_.load() == kStateForward; });
  // Each piece played shortens the next pacing step a little.
  frameStartTick_ -= 5 * static_cast<uint32_t>(taken);
  // While an AVI export runs the packet goes into the file undecoded (only the first kind of
  // sound for the big-endian format).
  if (captureActive.load() != 0 && (videoFormat_ != 6 || b.audioKind == 0))
    aviWriter_.WriteAudio(b.frame.get(), b.length);
}

int PlaybackEngine::OfferSound(const uint8_t* packet, uint32_t length, uint8_t* out, uint32_t outSize,
                               bool wakeOnRequest, const std::function<bool()>& wanted) {
  const platform::Event* wakeAll[] = {&stopEvent_, &commandEvent_};
  const std::span<const platform::Event* const> wake(wakeAll, wakeOnRequest ? 2 : 1);
  // A packet decodes to twice its size at most: one longer than half the output buffer is
  // played in pieces rather than written past the buffer's end.
  const uint32_t piece = outSize / 2;
  int taken = 0;
  for (uint32_t done = 0; done < length;) {
    const uint32_t n = std::min(piece, length - done);
    uint32_t decoded = 0;
    audioDecoder_.Decode(packet + done, n, out, &decoded);
    done += n;
    for (int attempt = 0;; ++attempt) {
      if (!wanted()) return taken;
      // Only WritePcm is offered the decoded samples: handing them to WriteAlaw as well
      // would play samples as A-law codes, and it needs the same room anyway.
      if (waveOutput_.WritePcm(out, decoded)) {
        ++taken;
        break;
      }
      // The ring is full: wait for the device to play some of it, a bounded number of times.
      if (attempt + 1 == kAudioAttempts ||
          platform::CurrentTimeSource().SleepOrWake(wake, kAudioRetryMs) != platform::kWaitTimeout)
        return taken;
    }
  }
  return taken;
}

void PlaybackEngine::Pace() {
  const double speed = speed_.load();
  if (speed >= 16) return;
  const uint32_t product = static_cast<uint32_t>(source_.GetGap() + 1) * static_cast<uint32_t>(frameInterval_.load());
  const uint32_t t = static_cast<uint32_t>(static_cast<double>(product) / speed);
  const uint32_t ms = t / 1000;
  if (ms > elapsed_) platform::SleepOrWake({&stopEvent_, &commandEvent_}, ms - elapsed_);
}


}  // namespace orvane::engine
