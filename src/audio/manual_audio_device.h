// An output device without sound whose clock its owner drives: it plays exactly the bytes it
// is told to advance by, so tests and headless tools get the same position every run.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "audio/audio_device.h"
#include "audio/loop_player.h"

namespace orvane::audio {

class ManualAudioDevice final : public AudioDevice {
 public:
  // Calls that are to fail, for checking how the wave output copes.
  struct Failures {
    bool open = false;
    bool prepare = false;
    bool start = false;
    bool position = false;
    bool pause = false;
    bool resume = false;
  };

  bool Open(const WaveFormat& format) override;
  bool IsOpen() const override { return open_.load(std::memory_order_relaxed); }
  bool PrepareLoop(uint8_t* ring, uint32_t size) override;
  bool StartLoop() override;
  bool GetPosition(uint32_t* bytes) override;
  bool Pause() override;
  bool Resume() override;
  bool SetVolume(uint32_t volume) override;
  void Close() override;

  // Plays `bytes` more bytes (nothing moves while paused or before the loop starts) and
  // returns what the output would have sent to the speaker: silence or the ring, scaled.
  std::vector<uint8_t> Advance(uint32_t bytes);
  // Moves the play position without playing, e.g. next to where it wraps.
  void SetPosition(uint32_t bytes) { player_.SetPosition(bytes); }
  uint32_t Position() const { return player_.Position(); }
  bool Paused() const { return player_.Paused(); }
  bool Looping() const { return player_.Looping(); }
  uint32_t Volume() const { return player_.Volume(); }
  const WaveFormat& Format() const { return format_; }
  int PauseCalls() const { return pauseCalls_.load(std::memory_order_relaxed); }
  int ResumeCalls() const { return resumeCalls_.load(std::memory_order_relaxed); }
  int CloseCalls() const { return closeCalls_.load(std::memory_order_relaxed); }

  // Set before the device is used from other threads.
  Failures fail;

 private:
  std::mutex lock_;  // the ring hand-over against Advance, as an audio callback's lock would
  LoopPlayer player_;
  WaveFormat format_{};
  std::atomic<bool> open_{false};
  std::atomic<int> pauseCalls_{0};
  std::atomic<int> resumeCalls_{0};
  std::atomic<int> closeCalls_{0};
};

}  // namespace orvane::audio
