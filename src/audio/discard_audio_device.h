// A sound device that plays into nothing at the real pace: its position advances with the
// clock as a sound card's would, so the wave output's ring drains and writers never stall.
// For headless tools that take part in live sessions without a loudspeaker.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>

#include "audio/audio_device.h"

namespace orvane::audio {

class DiscardAudioDevice final : public AudioDevice {
 public:
  bool Open(const WaveFormat& format) override;
  bool IsOpen() const override { return open_.load(); }
  bool PrepareLoop(uint8_t* ring, uint32_t size) override;
  bool StartLoop() override;
  bool GetPosition(uint32_t* bytes) override;
  bool Pause() override;
  bool Resume() override;
  bool SetVolume(uint32_t volume) override;
  void Close() override;

 private:
  using Clock = std::chrono::steady_clock;
  uint32_t PositionLocked() const;

  std::atomic<bool> open_{false};
  mutable std::mutex lock_;
  uint32_t bytesPerSecond_ = 0;
  bool playing_ = false;
  uint32_t base_ = 0;        // position when playing last (re)started
  Clock::time_point since_;  // when it did
};

}  // namespace orvane::audio
