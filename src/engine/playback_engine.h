// The one object through which the user interface plays recordings.
//
// The engine owns the media path: the recording source, the video decoder, the audio
// decoder and wave output, and reaches the screen through a `VideoDisplay`. It runs at most
// one worker thread: the playback thread in Player mode. The user interface hands it
// requests by writing a request code and signalling the command event; it reads state,
// speed, position and frame time without locks.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "audio/audio_decoder.h"
#include "audio/wave_output.h"
#include "avi/avi_writer.h"
#include "avi/export_rate.h"
#include "codec/video_decoder.h"
#include "net/mouse_record.h"
#include "net/net_client.h"
#include "stream/recording_writer.h"
#include "engine/headless_display.h"
#include "engine/video_display.h"
#include "platform/event.h"
#include "platform/window_messages.h"
#include "platform/worker_thread.h"
#include "stream/recording_source.h"

namespace orvane::engine {

// Modes. (Unscoped on an int: the engine keeps them in atomics and hands them out as ints.)
enum Mode : int { kModePlayer = 1, kModeClient = 2 };

// States of the playback thread.
enum PlayState : int {
  kStateStopped = 0,
  kStateForward = 2,
  kStateBackward = 3,
  kStateStepForward = 4,
  kStateStepBackward = 5,
  kStatePaused = 6,
  kStateSeeking = 7,
};

// Requests from the user interface.
enum Request : int {
  kRequestPause = 2,
  kRequestForward = 3,
  kRequestBackward = 4,
  kRequestStepForward = 5,
  kRequestStepBackward = 6,
  kRequestSeek = 7,
};

// The state a request leads to; -1 for a value that is no request.
int StateForRequest(int request);

// Microseconds per frame period for a decoded picture of `height` lines in `format`.
int FrameIntervalFor(int height, int format);

class PlaybackEngine : public platform::WorkerThread {
 public:
  // `display` (kept by the caller) replaces the built-in headless display; `audioDevice`
  // replaces the sound card.
  explicit PlaybackEngine(VideoDisplay* display = nullptr, std::unique_ptr<audio::AudioDevice> audioDevice = nullptr);
  ~PlaybackEngine() override;

  int Initialise(platform::WindowMessageSink* mainWindow, const Rect& rect, int videoFormat, int audioFormat,
                 int channelCount, int sampleRate, int bitsValue);
  int SetMode(int mode, int split);
  int GetMode() const { return mode_.load(); }

  int OpenSource(const std::string& path, int disk);
  // Ends the playback thread when a source is open.
  int Stop();

  int Play(double speed);
  int PlayReverse(double speed);
  int Pause();
  int FastForward();
  int FastReverse();
  int StepForward();
  int StepBackward();
  int Seek(uint64_t position);

  int GetState() const { return state_.load(); }
  double GetSpeed() const { return speed_.load(); }
  // The user interface sets the speed to 1.0 before it opens a source.
  void SetSpeed(double speed) { speed_.store(speed); }
  void SetRepeat(int on) { repeat_.store(on != 0 ? 1 : 0); }
  int GetRepeat() const { return repeat_.load(); }

  uint64_t GetPosition() const { return source_.GetPosition(); }
  uint64_t GetSize() const { return source_.GetSize(); }
  int IsSourceOpen() const { return source_.IsOpen(); }
  std::string GetSourcePath() const { return source_.GetPath(); }
  // The open source, for searches that read it through a handle of their own.
  const stream::RecordingSource& Source() const { return source_; }
  // 0 while no playback thread runs; otherwise the source's frame time.
  int GetFrameTime(stream::FrameTime* out) const;

  void SetVolume(uint16_t level) { waveOutput_.SetVolume(level); }
  uint16_t GetVolume() const { return waveOutput_.GetVolume(); }
  void SetMute(int on) { waveOutput_.SetMute(on != 0); }
  int GetMute() const { return waveOutput_.GetMute() ? 1 : 0; }

  VideoDisplay& Display() { return *display_; }
  bool SetSplit(int split, int page) { return display_->SetSplit(split, page); }
  void GetSplit(int* split, int* page) const { display_->GetSplit(split, page); }
  void SetTimeFormat(const char* format) { display_->SetTimeFormat(format); }
  std::string GetTimeFormat() const { return display_->GetTimeFormat(); }
  void SetShowTime(int on) { display_->SetShowTime(on); }
  int GetShowTime() const { return display_->GetShowTime(); }
  void SetTextColour(Colour c) { display_->SetTextColour(c); }
  void SetOutlineColour(Colour c) { display_->SetOutlineColour(c); }
  void SetLabelFont(int height, int width, int weight, int italic, const std::string& face) {
    display_->SetLabelFont(height, width, weight, italic, face);
  }
  void SetUseDirectDraw(int on) { display_->SetUseDirectDraw(on); }
  int GetUseDirectDraw() const { return display_->GetUseDirectDraw(); }
  bool CaptureStill(const std::string& path) { return display_->CaptureStill(path); }

  // Client mode: the live stream of a recorder. Connecting and logging in happen on the
  // network client's thread afterwards; their outcome reaches the main window as messages.
  int Connect(const std::string& address, uint16_t port, const std::string& password);
  int ConnectViaDynamicIp(const std::string& serviceAddress, uint16_t servicePort, const std::string& dvrName,
                          const std::string& password);
  int Disconnect();
  int IsConnected() const { return netClient_.IsLoggedIn(); }
  int SendRemoteKey(int key);
  void SetTimeout(uint32_t ms) { netClient_.SetTimeout(ms); }
  uint32_t GetTimeout() const { return netClient_.GetTimeout(); }
  int GetConnectionState() const { return netClient_.GetConnectionState(); }
  // Local recording of the live stream.
  // `error` (when given) says why a recording could not be started.
  int StartRecording(const std::string& path, std::string* error = nullptr);
  int StopRecording();
  int IsRecording() const { return recordingWriter_.IsRecording(); }
  // The local recording's writer, for why a recording ended.
  const stream::RecordingWriter& Recorder() const { return recordingWriter_; }
  // The mouse on the picture, written by the video window, sent by the network client.
  net::MouseRecord& MouseRecord() { return mouseRecord_; }
  net::NetClient& NetworkClient() { return netClient_; }
  // Non-key pictures not shown because what they were coded against was not decoded just
  // before them: live, after a frame lost in a full queue (counted beside the queue's own
  // DroppedCount); in playback, going backward and after a seek, a jump or a damaged frame.
  uint64_t GetSkippedPictures() const { return picturesSkipped_.load(std::memory_order_relaxed); }

  void SetAutoReconnect(int value) { autoReconnect_.store(value); }
  int GetAutoReconnect() const { return autoReconnect_.load(); }

  // The last decoded picture's size and the current block's channel mask and gap, as the
  // worker thread last saw them: Save AVI sizes its frames and sets its rate by them.
  int GetPictureWidth() const { return pictureWidth_.load(); }
  int GetPictureHeight() const { return pictureHeight_.load(); }
  uint16_t GetBlockChannelMask() const { return blockChannelMask_.load(); }
  int GetBlockGap() const { return blockGap_.load(); }

  int GetSplitCount() const { return splitCount_.load(); }
  int GetFrameInterval() const { return frameInterval_.load(); }
  int GetVideoFormat() const { return videoFormat_; }
  int GetRequest() const { return request_.load(); }
  // Sound bytes handed to the wave output since it was last opened.
  uint32_t AudioBytesWritten() const { return waveOutput_.GetWritten(); }
  // Passes of the playback loop so far: a paused thread must not spin.
  uint64_t LoopPasses() const { return loopPasses_.load(); }

  // The AVI writer of Save AVI; the display composes the Player-mode frames into it.
  avi::AviWriter& AviWriter() { return aviWriter_; }

  // Save AVI: set by the user interface while an export runs.
  std::atomic<int> captureActive{0};
  std::atomic<avi::LowSpeedAnswer> lowSpeedAnswer{avi::LowSpeedAnswer::No};
  std::string lastAviPath;
  platform::Event aviTickEvent;

 protected:
  int Run() override;

 private:
  struct PlaybackBuffers;
  void Request(int code);
  // The fast keys: `request` plays at the next fast speed; `opposite` is the other direction's
  // request and `state` the state of playing in this one.
  int Fast(int request, int opposite, int state);
  int RunPlayback();
  int RunLive();
  // The steps of the playback thread; each returns what the pass does next.
  enum class Next { Pass, Pace, Process };
  Next StepRead(PlaybackBuffers& b, bool forward, bool stepping);
  Next StepSeek(PlaybackBuffers& b);
  void ProcessFrame(PlaybackBuffers& b, Next& next);
  void PlayAudio(PlaybackBuffers& b);
  // Decodes a sound packet into `out` and hands it to the wave output, in pieces that fit.
  // A full ring is offered a piece again, a bounded number of times, while `wanted` holds and
  // neither the stop event nor (with `wakeOnRequest`) a request comes. Returns the pieces
  // taken.
  int OfferSound(const uint8_t* packet, uint32_t length, uint8_t* out, uint32_t outSize, bool wakeOnRequest,
                 const std::function<bool()>& wanted);
  // A device that keeps refusing sound is offered a piece this many times, this far apart.
  static constexpr int kAudioAttempts = 50;
  static constexpr uint32_t kAudioRetryMs = 5;
  bool ShowVideo(PlaybackBuffers& b);
  void Pace();

  void EndClientActivity();
  // A new source or connection: the last picture's size and block values are of another.
  void ForgetPictureShape() {
    pictureWidth_.store(0);
    pictureHeight_.store(0);
    blockChannelMask_.store(0);
    blockGap_.store(0);
  }

  stream::RecordingSource source_;
  net::NetClient netClient_;
  net::MouseRecord mouseRecord_;
  VideoDisplay* display_;
  codec::VideoDecoder videoDecoder_;
  avi::AviWriter aviWriter_;
  HeadlessDisplay headless_;
  audio::AudioDecoder audioDecoder_;
  audio::WaveOutput waveOutput_;
  stream::RecordingWriter recordingWriter_;

  std::atomic<int> mode_{kModeClient};
  std::atomic<double> speed_{1.0};
  std::atomic<int> repeat_{0};
  std::atomic<int> frameInterval_{33333};
  std::atomic<uint64_t> picturesSkipped_{0};
  std::atomic<int> pictureWidth_{0};
  std::atomic<int> pictureHeight_{0};
  std::atomic<uint16_t> blockChannelMask_{0};
  std::atomic<int> blockGap_{0};
  std::atomic<int> splitCount_{4};
  uint32_t frameStartTick_ = 0;
  // Written by the worker thread, read by the user interface's timer.
  class SharedFrameTime {
   public:
    void store(const stream::FrameTime& t) {
      std::lock_guard<std::mutex> g(lock_);
      value_ = t;
    }
    stream::FrameTime load() const {
      std::lock_guard<std::mutex> g(lock_);
      return value_;
    }

   private:
    mutable std::mutex lock_;
    stream::FrameTime value_{};
  } currentFrameTime_;
  uint32_t elapsed_ = 0;
  std::atomic<int> autoReconnect_{1};
  int videoFormat_ = 0;
  int audioFormat_ = 1;
  int channelCount_ = 0;
  int sampleRate_ = 8000;
  int bitsValue_ = 0;
  platform::Event commandEvent_;
  std::atomic<uint64_t> seekTarget_{0};
  std::atomic<int> request_{0};
  std::atomic<int> state_{kStateStopped};
  platform::WindowMessageSink* mainWindow_ = nullptr;
  std::atomic<uint64_t> loopPasses_{0};
};

}  // namespace orvane::engine
