// What an output device does with the ring: plays it looping, counts the bytes played as its
// position, holds while paused and scales the samples by the volume. The SDL device runs it in
// its audio callback; the manual device runs it when its owner advances the clock.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/wave_format.h"

namespace orvane::audio {

// The ring is written by the wave output while a device reads it on another thread; both
// sides access its bytes through these relaxed atomics, which cost no more than plain bytes.
inline uint8_t RingByte(const uint8_t* ring, uint32_t index) {
  return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(ring[index])).load(std::memory_order_relaxed);
}
inline void SetRingByte(uint8_t* ring, uint32_t index, uint8_t value) {
  std::atomic_ref<uint8_t>(ring[index]).store(value, std::memory_order_relaxed);
}

class LoopPlayer {
 public:
  // Only 8-bit (unsigned) and 16-bit (signed little-endian) PCM, one or two channels.
  static bool Supports(const WaveFormat& format);

  // Forgets the ring, clears the position, stops looping and pausing; the volume stays.
  void Reset(const WaveFormat& format);
  // The owner serialises these two with Render (the device's lock).
  void SetRing(uint8_t* ring, uint32_t size);
  // False without a ring.
  bool StartLoop();

  // Fills `out` with `length` bytes of output: the ring from the position on, wrapping at its
  // end, scaled by the volume, and advances the position by `length`. While paused or not
  // looping the output is silence and the position holds.
  void Render(uint8_t* out, uint32_t length);

  uint32_t Position() const { return position_.load(std::memory_order_relaxed); }
  void SetPosition(uint32_t bytes) { position_.store(bytes, std::memory_order_relaxed); }
  void SetPaused(bool paused) { paused_.store(paused, std::memory_order_relaxed); }
  bool Paused() const { return paused_.load(std::memory_order_relaxed); }
  bool Looping() const { return looping_.load(std::memory_order_relaxed); }
  void SetVolume(uint32_t volume) { volume_.store(volume, std::memory_order_relaxed); }
  uint32_t Volume() const { return volume_.load(std::memory_order_relaxed); }

 private:
  void Silence(uint8_t* out, uint32_t length) const;

  WaveFormat format_{};
  uint8_t* ring_ = nullptr;
  uint32_t size_ = 0;
  std::atomic<uint32_t> position_{0};
  std::atomic<bool> paused_{false};
  std::atomic<bool> looping_{false};
  // A device starts at full level until told otherwise.
  std::atomic<uint32_t> volume_{0xFFFFFFFFu};
};

}  // namespace orvane::audio
