// The PCM format an output device is opened with: the fields of a WAVEFORMATEX, in its order.
#pragma once

#include <cstdint>

namespace orvane::audio {

inline constexpr uint16_t kWaveFormatPcm = 1;

struct WaveFormat {
  uint16_t formatTag = 0;       // 1: PCM
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;      // bytes per sample frame
  uint16_t bitsPerSample = 0;
  uint16_t extraSize = 0;       // bytes of format-specific data that follow; always 0 here
};

}  // namespace orvane::audio
