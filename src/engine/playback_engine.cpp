#include "engine/playback_engine.h"

#include <cmath>

#include "audio/sdl_audio_device.h"
#include "platform/clock.h"

namespace orvane::engine {

int StateForRequest(int request) {
  switch (request) {
    case kRequestPause:
      return kStatePaused;
    case kRequestForward:
      return kStateForward;
    case kRequestBackward:
      return kStateBackward;
    case kRequestStepForward:
      return kStateStepForward;
    case kRequestStepBackward:
      return kStateStepBackward;
    case kRequestSeek:
      return kStateSeeking;
    default:
      return -1;
  }
}

int FrameIntervalFor(int height, int format) {
  const bool slowFormat = format == 0 || format == 2;
  if (height == 224) return slowFormat ? 33333 : 16666;
  return slowFormat ? 25000 : 12500;
}

PlaybackEngine::PlaybackEngine(VideoDisplay* display, std::unique_ptr<audio::AudioDevice> audioDevice)
    : display_(display != nullptr ? display : &headless_),
      waveOutput_(audioDevice ? std::move(audioDevice) : std::make_unique<audio::SdlAudioDevice>()) {
  audioDecoder_.SetFormat(1, 8000, nullptr);
  display_->SetAviWriter(&aviWriter_);
  display_->SetMouseRecord(&mouseRecord_);
  // The clock counts its users: the first engine starts it, the last one stops it.
  platform::StartMillisecondClock();
}

PlaybackEngine::~PlaybackEngine() {
  // The threads use every member: they must be gone before the members are. Each gets the
  // usual 5000 ms after its running flag is cleared, the producer first; then the stop event
  // and a join make sure.
  if (!netClient_.WaitEnd(5000)) netClient_.Stop();
  netClient_.Stop();
  if (!WaitEnd(5000)) WorkerThread::Stop();
  WorkerThread::Stop();
  platform::StopMillisecondClock();
}

int PlaybackEngine::Initialise(platform::WindowMessageSink* mainWindow, const Rect& rect, int videoFormat,
                               int audioFormat, int channelCount, int sampleRate, int bitsValue) {
  splitCount_.store(channelCount >= 10 ? 16 : channelCount >= 5 ? 9 : channelCount >= 2 ? 4 : 1);
  mainWindow_ = mainWindow;
  videoFormat_ = videoFormat;
  audioFormat_ = audioFormat;
  channelCount_ = channelCount;
  sampleRate_ = sampleRate;
  bitsValue_ = bitsValue;
  display_->SetChannelCount(splitCount_.load());
  display_->SetUseDirectDraw(0);
  source_.SetVideoFormat(videoFormat);
  netClient_.SetNotifyWindow(mainWindow);
  netClient_.SetMouseRecord(&mouseRecord_);
  recordingWriter_.Configure(2, videoFormat, splitCount_.load());
  videoDecoder_.Init(videoFormat);
  audio::WaveFormat wave;
  audioDecoder_.SetFormat(audioFormat, sampleRate, &wave);
  waveOutput_.Open(wave);
  display_->Create(mainWindow, rect);
  display_->SetChannelCount(1);
  display_->SetShowLabels(0);
  aviWriter_.SetAudioConfiguration(audioFormat, sampleRate);
  return 1;
}

int PlaybackEngine::SetMode(int mode, int split) {
  if (mode != kModePlayer && mode != kModeClient) return 0;
  // The worker thread plays into the wave output: it ends before the output is reopened.
  if (mode == kModePlayer) {
    EndClientActivity();
  } else if (source_.IsOpen()) {
    WorkerThread::Stop();
    state_.store(kStateStopped);
  }
  audio::WaveFormat wave;
  audioDecoder_.SetFormat(audioFormat_, sampleRate_, &wave);
  waveOutput_.Open(wave);
  if (mode == kModePlayer) {
    // A split of -1 (or any other non-split) keeps the count the window has.
    if (split >= 1 && split <= 16) splitCount_.store(split);
    videoDecoder_.Init(videoFormat_);
    display_->SetChannelCount(splitCount_.load());
    display_->SetShowLabels(1);
    display_->Clear();
  } else {
    videoDecoder_.Init(2);
    display_->SetChannelCount(1);
    display_->SetShowLabels(0);
    display_->Clear();
  }
  mode_.store(mode);
  display_->SetEngineMode(mode);
  return 1;
}

void PlaybackEngine::EndClientActivity() {
  // A session still logging in (or refused) ends too, not only a logged-in one: its live
  // thread would otherwise keep the worker thread taken in Player mode.
  if (mode_.load() != kModeClient) return;
  if (netClient_.IsLoggedIn() || netClient_.HasThread() || HasThread()) {
    netClient_.Stop();
    WorkerThread::Stop();
  }
}

int PlaybackEngine::Connect(const std::string& address, uint16_t port, const std::string& password) {
  videoDecoder_.Init(2);
  netClient_.SetDirectLogin(address, port, password);
  // The consumer waits on the queues before the producer starts filling them.
  ForgetPictureShape();
  WorkerThread::Start();
  netClient_.Start();
  return 1;
}

int PlaybackEngine::ConnectViaDynamicIp(const std::string& serviceAddress, uint16_t servicePort,
                                        const std::string& dvrName, const std::string& password) {
  videoDecoder_.Init(2);
  netClient_.SetDynamicIpLogin(serviceAddress, servicePort, dvrName, password);
  ForgetPictureShape();
  WorkerThread::Start();
  netClient_.Start();
  return 1;
}

int PlaybackEngine::Disconnect() {
  netClient_.Stop();  // logs out on the way
  WorkerThread::Stop();
  return 1;
}

int PlaybackEngine::SendRemoteKey(int key) {
  netClient_.SendKey(key);
  return 1;
}

int PlaybackEngine::StartRecording(const std::string& path, std::string* error) {
  if (recordingWriter_.IsRecording()) recordingWriter_.CloseRecording();
  return recordingWriter_.OpenRecording(path, error);
}

int PlaybackEngine::StopRecording() {
  if (!recordingWriter_.IsRecording()) return 0;
  recordingWriter_.CloseRecording();
  return 1;
}

int PlaybackEngine::OpenSource(const std::string& path, int disk) {
  if (!source_.Open(path, disk)) return 0;
  display_->Clear();
  ForgetPictureShape();
  return WorkerThread::Start() == 1 ? 1 : 0;
}

int PlaybackEngine::Stop() {
  if (source_.IsOpen()) {
    WorkerThread::Stop();
    state_.store(kStateStopped);
  }
  return 1;
}

void PlaybackEngine::Request(int code) {
  request_.store(code);
  commandEvent_.Set();
}

namespace {
double PlaySpeed(double requested) {
  double s = std::fabs(requested);
  if (s > 8) s = 8;
  if (s == 0) s = 1;
  return s;
}
}  // namespace

int PlaybackEngine::Play(double speed) {
  speed_.store(PlaySpeed(speed));
  Request(kRequestForward);
  return 1;
}

int PlaybackEngine::PlayReverse(double speed) {
  speed_.store(PlaySpeed(speed));
  Request(kRequestBackward);
  return 1;
}

int PlaybackEngine::Pause() {
  const double s = speed_.load();
  if (s == 8 || s == 16 || s == 32 || s == 64) speed_.store(1.0);
  Request(kRequestPause);
  return 1;
}

int PlaybackEngine::FastForward() { return Fast(kRequestForward, kRequestBackward, kStateForward); }

int PlaybackEngine::FastReverse() { return Fast(kRequestBackward, kRequestForward, kStateBackward); }

int PlaybackEngine::Fast(int request, int opposite, int state) {
  // Each press doubles the speed of fast play in the same direction up to 32; a change of
  // direction, or a press while not playing that way, starts again at 8.
  const double s = speed_.load();
  if (request_.load() == opposite) speed_.store(8);
  else if (s == 32) speed_.store(32);
  else if (state_.load() != state) speed_.store(8);
  else speed_.store(s >= 8 ? s * 2 : 8);
  Request(request);
  return 1;
}

int PlaybackEngine::StepForward() {
  Request(kRequestStepForward);
  return 1;
}

int PlaybackEngine::StepBackward() {
  Request(kRequestStepBackward);
  return 1;
}

int PlaybackEngine::Seek(uint64_t position) {
  seekTarget_.store(position);
  Request(kRequestSeek);
  return 1;
}

int PlaybackEngine::GetFrameTime(stream::FrameTime* out) const {
  if (state_.load() == kStateStopped) return 0;
  return source_.GetFrameTime(out);
}

int PlaybackEngine::Run() { return mode_.load() == kModePlayer ? RunPlayback() : RunLive(); }

}  // namespace orvane::engine
