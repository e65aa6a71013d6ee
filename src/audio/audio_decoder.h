// Turns the payload of one audio packet into PCM for the wave output.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>

#include "audio/wave_format.h"

namespace orvane::audio {

// The recorder's audio encodings; the build picks one by its tag.
enum AudioFormat : int {
  kUpcm8 = 1,   // unsigned 8-bit PCM
  kSpcm8 = 2,   // signed 8-bit PCM
  kUpcm16 = 3,  // 16-bit PCM
  kSpcm16 = 4,  // signed 16-bit PCM, little-endian
  kAlaw = 5,    // G.711 A-law, the format this build uses
  kMulaw = 6,   // G.711 µ-law
};

inline constexpr int kFirstAudioFormat = kUpcm8;
inline constexpr int kLastAudioFormat = kMulaw;
inline constexpr std::string_view kAudioFormatTags[] = {"KQ_UPCM8",  "KQ_SPCM8", "KQ_UPCM16",
                                                        "KQ_SPCM16", "KQ_ALAW",  "KQ_MLAW"};

inline constexpr bool IsValidAudioFormat(int code) {
  return code >= kFirstAudioFormat && code <= kLastAudioFormat;
}
// The tag of a valid code, else an empty view.
inline constexpr std::string_view AudioFormatTag(int code) {
  return IsValidAudioFormat(code) ? kAudioFormatTags[code - kFirstAudioFormat] : std::string_view{};
}
inline std::optional<int> AudioFormatFromTag(std::string_view tag) {
  for (int code = kFirstAudioFormat; code <= kLastAudioFormat; ++code)
    if (AudioFormatTag(code) == tag) return code;
  return std::nullopt;
}

class AudioDecoder {
 public:
  // Stores the format code and the sample rate and describes the decoder's output in
  // `waveFormat`: mono PCM, 16 bits for codes 3 to 6, 8 bits otherwise. False only when
  // `waveFormat` is null (the values are stored all the same).
  bool SetFormat(int formatCode, int sampleRate, WaveFormat* waveFormat);

  // Decodes exactly `length` packet bytes into `out`, which must hold 2 x `length` bytes, and
  // stores the decoded size in `outLength`. 8-bit and 16-bit PCM are passed on (signed 8-bit
  // with its top bit flipped to unsigned), A-law and µ-law become 16-bit little-endian
  // samples. An unknown format code decodes to nothing. Always true.
  bool Decode(const uint8_t* packet, uint32_t length, uint8_t* out, uint32_t* outLength) const;

  int GetFormatCode() const { return formatCode.load(std::memory_order_relaxed); }
  int GetSampleRate() const { return sampleRate.load(std::memory_order_relaxed); }

  // Bytes `Decode` may write for a packet of `length` bytes.
  static constexpr uint32_t MaxDecodedLength(uint32_t length) { return 2 * length; }

 private:
  // Set on the user-interface thread while a worker thread may be decoding.
  std::atomic<int> formatCode{kUpcm8};
  std::atomic<int> sampleRate{8000};
};

}  // namespace orvane::audio
