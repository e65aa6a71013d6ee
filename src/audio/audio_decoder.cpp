/*
 * Keeps the format code and sample rate that SetFormat stores, and Decode reads them back for each
 * packet. Decode copies PCM through unchanged, flips the top bit of signed 8-bit bytes, or expands
 * A-law and µ-law bytes through the G.711 lookup tables into two-byte samples.
 */
#include "audio/audio_decoder.h"

#include <cstring>

#include "audio/g711.h"

namespace orvane::audio {
namespace {

// Each code byte becomes two output bytes, so `out` must hold 2 x `length`; for example, 10 A-law
// bytes give 20.
void ExpandWith(const std::array<int16_t, 256>& table, const uint8_t* in, uint32_t length, uint8_t* out) {
  for (uint32_t i = 0; i < length; ++i) {
    const auto sample = static_cast<uint16_t>(table[in[i]]);
    out[2 * i] = static_cast<uint8_t>(sample & 0xFF);  // little-endian whatever the host
    out[2 * i + 1] = static_cast<uint8_t>(sample >> 8);
  }
}

}  // namespace

bool AudioDecoder::SetFormat(int code, int rate, WaveFormat* waveFormat) {
  formatCode.store(code, std::memory_order_relaxed);
  sampleRate.store(rate, std::memory_order_relaxed);
  if (waveFormat == nullptr) return false;
  // Codes 3 to 6 produce two bytes per sample; at 8000 Hz with A-law this gives blockAlign 2 and
  // avgBytesPerSec 8000 * 16 / 8 = 16000.
  const bool wide = code >= kUpcm16 && code <= kMulaw;
  const uint16_t bits = wide ? 16 : 8;
  *waveFormat = WaveFormat{};
  waveFormat->formatTag = kWaveFormatPcm;
  waveFormat->channels = 1;
  waveFormat->samplesPerSec = static_cast<uint32_t>(rate);
  waveFormat->bitsPerSample = bits;
  waveFormat->blockAlign = wide ? 2 : 1;
  waveFormat->avgBytesPerSec = static_cast<uint32_t>(rate) * bits / 8;
  waveFormat->extraSize = 0;
  return true;
}

bool AudioDecoder::Decode(const uint8_t* packet, uint32_t length, uint8_t* out, uint32_t* outLength) const {
  uint32_t produced = 0;
  if (length > 0) {
    // The format code is loaded once per packet, so a SetFormat on another thread can only affect
    // packets that start after it.
    switch (GetFormatCode()) {
      case kUpcm8:
      case kUpcm16:
      case kSpcm16:
        std::memcpy(out, packet, length);
        produced = length;
        break;
      case kSpcm8:
        // Subtracting 0x80 modulo 256 flips the top bit: signed becomes offset-binary.
        for (uint32_t i = 0; i < length; ++i) out[i] = static_cast<uint8_t>(packet[i] ^ 0x80);
        produced = length;
        break;
      case kAlaw:
        ExpandWith(kAlawTable, packet, length, out);
        produced = 2 * length;
        break;
      case kMulaw:
        ExpandWith(kMulawTable, packet, length, out);
        produced = 2 * length;
        break;
      default:
        break;
    }
  }
  if (outLength != nullptr) *outLength = produced;
  return true;
}

}  // namespace orvane::audio
