// Audio packets from recordings and the network, decoded and pushed through the wave output's
// ring in any order of writes, device progress and syncs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/audio_decoder.h"
#include "audio/manual_audio_device.h"
#include "audio/wave_output.h"

using namespace orvane::audio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  AudioDecoder decoder;
  WaveFormat format;
  decoder.SetFormat(data[0] % 8, 8000 + data[0], &format);
  auto owned = std::make_unique<ManualAudioDevice>();
  ManualAudioDevice* device = owned.get();
  WaveOutput out(std::move(owned));
  if (!out.Open(format) || !out.Start()) return 0;

  std::vector<uint8_t> pcm(2 * size);
  size_t at = 1;
  while (at + 2 <= size) {
    const uint8_t op = data[at];
    const size_t n = std::min<size_t>(size - at - 2, size_t{data[at + 1]} * ((op >> 2) + 1));
    const uint8_t* payload = data + at + 2;
    switch (op & 3) {
      case 0: {
        uint32_t length = 0;
        decoder.Decode(payload, static_cast<uint32_t>(n), pcm.data(), &length);
        out.WritePcm(pcm.data(), length);
        break;
      }
      case 1:
        out.WriteAlaw(payload, static_cast<uint32_t>(n));
        break;
      case 2:
        // Up to three turns of the ring: enough to overtake the writer from any place; more
        // only renders the same bytes again.
        device->Advance(static_cast<uint32_t>(std::min<size_t>(n * 3, 3 * WaveOutput::kRingSize)));
        break;
      default:
        out.Sync();
        break;
    }
    if (out.GetWriteIndex() != out.GetWritten() % WaveOutput::kRingSize) __builtin_trap();
    at += 2 + ((op & 3) <= 1 ? n : 0);
  }
  return 0;
}
