/*
 * Advances a playback position with the steady clock instead of real output. base_ holds the bytes
 * counted up to the last start or pause, and while playing PositionLocked adds the elapsed time at
 * the format's byte rate. Every state change holds lock_.
 */
#include "audio/discard_audio_device.h"

namespace orvane::audio {

bool DiscardAudioDevice::Open(const WaveFormat& format) {
  std::lock_guard<std::mutex> g(lock_);
  bytesPerSecond_ = format.avgBytesPerSec;
  playing_ = false;
  base_ = 0;
  open_.store(true);
  return true;
}

bool DiscardAudioDevice::PrepareLoop(uint8_t*, uint32_t) { return IsOpen(); }

bool DiscardAudioDevice::StartLoop() {
  std::lock_guard<std::mutex> g(lock_);
  if (!open_.load()) return false;
  base_ = 0;
  since_ = Clock::now();
  playing_ = true;
  return true;
}

uint32_t DiscardAudioDevice::PositionLocked() const {
  if (!playing_) return base_;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since_).count();
  // For example, 16000 bytes per second and 250 ms elapsed add 4000 bytes; the uint32 sum wraps at
  // 2^32, as a device position does.
  return base_ + static_cast<uint32_t>(static_cast<uint64_t>(ms) * bytesPerSecond_ / 1000);
}

bool DiscardAudioDevice::GetPosition(uint32_t* bytes) {
  std::lock_guard<std::mutex> g(lock_);
  if (!open_.load()) return false;
  *bytes = PositionLocked();
  return true;
}

bool DiscardAudioDevice::Pause() {
  std::lock_guard<std::mutex> g(lock_);
  // Freezing the position into base_ lets a later Resume continue from it; pausing twice keeps the
  // same value.
  base_ = PositionLocked();
  playing_ = false;
  return open_.load();
}

bool DiscardAudioDevice::Resume() {
  std::lock_guard<std::mutex> g(lock_);
  // Restarting since_ while already playing would drop the time elapsed since the last start from
  // the position.
  if (!playing_) {
    since_ = Clock::now();
    playing_ = true;
  }
  return open_.load();
}

bool DiscardAudioDevice::SetVolume(uint32_t) { return IsOpen(); }

void DiscardAudioDevice::Close() {
  std::lock_guard<std::mutex> g(lock_);
  open_.store(false);
  playing_ = false;
}

}  // namespace orvane::audio
