#include "audio/loop_player.h"

#include <cstring>

namespace orvane::audio {

bool LoopPlayer::Supports(const WaveFormat& format) {
  if (format.formatTag != kWaveFormatPcm) return false;
  if (format.channels < 1 || format.channels > 2 || format.samplesPerSec == 0) return false;
  if (format.bitsPerSample != 8 && format.bitsPerSample != 16) return false;
  return format.blockAlign == format.channels * format.bitsPerSample / 8;
}

void LoopPlayer::Reset(const WaveFormat& format) {
  format_ = format;
  ring_ = nullptr;
  size_ = 0;
  position_.store(0, std::memory_order_relaxed);
  paused_.store(false, std::memory_order_relaxed);
  looping_.store(false, std::memory_order_relaxed);
}

void LoopPlayer::SetRing(uint8_t* ring, uint32_t size) {
  ring_ = ring;
  size_ = ring != nullptr ? size : 0;
}

bool LoopPlayer::StartLoop() {
  if (ring_ == nullptr || size_ == 0) return false;
  looping_.store(true, std::memory_order_relaxed);
  return true;
}

void LoopPlayer::Silence(uint8_t* out, uint32_t length) const {
  std::memset(out, format_.bitsPerSample == 8 ? 0x80 : 0x00, length);
}

void LoopPlayer::Render(uint8_t* out, uint32_t length) {
  if (length == 0) return;
  if (!looping_.load(std::memory_order_relaxed) || paused_.load(std::memory_order_relaxed) ||
      ring_ == nullptr) {
    Silence(out, length);
    return;
  }
  const uint32_t start = position_.load(std::memory_order_relaxed);
  for (uint32_t i = 0; i < length; ++i) out[i] = RingByte(ring_, (start + i) % size_);
  position_.store(start + length, std::memory_order_relaxed);

  const uint32_t volume = volume_.load(std::memory_order_relaxed);
  // A mono stream follows the left level, as a one-channel output device does.
  const uint32_t levels[2] = {volume & 0xFFFF, format_.channels == 2 ? volume >> 16 : volume & 0xFFFF};
  if (levels[0] == 0xFFFF && levels[1] == 0xFFFF) return;
  const uint32_t channels = format_.channels == 2 ? 2 : 1;
  if (format_.bitsPerSample == 8) {
    for (uint32_t i = 0; i < length; ++i) {
      // The channel follows the byte's place in the stream, which starts on a frame boundary.
      const int64_t level = levels[((start + i) % channels)];
      const int64_t centred = static_cast<int64_t>(out[i]) - 0x80;
      out[i] = static_cast<uint8_t>(centred * level / 0xFFFF + 0x80);
    }
    return;
  }
  // 16-bit: a sample is the two bytes from an even position on. Devices advance in whole
  // frames, so `start` and `length` are even; a lone byte of a split sample cannot be scaled
  // and is silenced instead.
  uint32_t i = 0;
  if (start & 1) out[i++] = 0;
  for (; i + 1 < length; i += 2) {
    const int64_t level = levels[((start + i) / 2) % channels];
    const auto raw = static_cast<uint16_t>(out[i] | (out[i + 1] << 8));
    const auto scaled = static_cast<uint16_t>(static_cast<int16_t>(static_cast<int16_t>(raw) * level / 0xFFFF));
    out[i] = static_cast<uint8_t>(scaled & 0xFF);
    out[i + 1] = static_cast<uint8_t>(scaled >> 8);
  }
  if (i < length) out[i] = 0;
}

}  // namespace orvane::audio
