/*
 * Runs the manual device on a LoopPlayer: most calls check that the device is open and their entry
 * in `fail`, then forward to the player. The lock serialises opening, ring hand-over, loop start
 * and closing with Advance, which renders on the owner's clock. Position, pause and volume go
 * straight to the player's atomics.
 */
#include "audio/manual_audio_device.h"

namespace orvane::audio {

bool ManualAudioDevice::Open(const WaveFormat& format) {
  // An earlier device is closed even when this open then fails.
  if (IsOpen()) Close();
  if (fail.open || !LoopPlayer::Supports(format)) return false;
  std::lock_guard<std::mutex> hold(lock_);
  format_ = format;
  player_.Reset(format);
  open_.store(true, std::memory_order_relaxed);
  return true;
}

bool ManualAudioDevice::PrepareLoop(uint8_t* ring, uint32_t size) {
  if (!IsOpen() || fail.prepare || ring == nullptr || size == 0) return false;
  std::lock_guard<std::mutex> hold(lock_);
  player_.SetRing(ring, size);
  return true;
}

bool ManualAudioDevice::StartLoop() {
  if (!IsOpen() || fail.start) return false;
  std::lock_guard<std::mutex> hold(lock_);
  return player_.StartLoop();
}

bool ManualAudioDevice::GetPosition(uint32_t* bytes) {
  if (!IsOpen() || fail.position) return false;
  *bytes = player_.Position();
  return true;
}

bool ManualAudioDevice::Pause() {
  if (!IsOpen() || fail.pause) return false;
  pauseCalls_.fetch_add(1, std::memory_order_relaxed);
  player_.SetPaused(true);
  return true;
}

bool ManualAudioDevice::Resume() {
  if (!IsOpen() || fail.resume) return false;
  resumeCalls_.fetch_add(1, std::memory_order_relaxed);
  player_.SetPaused(false);
  return true;
}

bool ManualAudioDevice::SetVolume(uint32_t volume) {
  if (!IsOpen()) return false;
  player_.SetVolume(volume);
  return true;
}

void ManualAudioDevice::Close() {
  if (!IsOpen()) return;
  std::lock_guard<std::mutex> hold(lock_);
  closeCalls_.fetch_add(1, std::memory_order_relaxed);
  // Reset drops the ring and stops looping, so a later Advance yields only silence while the
  // volume persists.
  player_.Reset(format_);
  open_.store(false, std::memory_order_relaxed);
}

std::vector<uint8_t> ManualAudioDevice::Advance(uint32_t bytes) {
  std::vector<uint8_t> out(bytes);
  std::lock_guard<std::mutex> hold(lock_);
  player_.Render(out.data(), bytes);
  return out;
}

}  // namespace orvane::audio
