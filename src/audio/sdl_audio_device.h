// The sound card, through SDL2's audio output: the default device, opened with the given PCM
// format. SDL pulls samples from its callback, which plays the looping ring, counts the bytes
// it hands over as the play position and applies the volume.
#pragma once

#include <cstdint>

#include "audio/audio_device.h"
#include "audio/loop_player.h"

namespace orvane::audio {

class SdlAudioDevice final : public AudioDevice {
 public:
  SdlAudioDevice() = default;
  ~SdlAudioDevice() override;
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  bool Open(const WaveFormat& format) override;
  bool IsOpen() const override { return deviceId_ != 0; }
  bool PrepareLoop(uint8_t* ring, uint32_t size) override;
  bool StartLoop() override;
  bool GetPosition(uint32_t* bytes) override;
  bool Pause() override;
  bool Resume() override;
  bool SetVolume(uint32_t volume) override;
  void Close() override;

 private:
  static void Callback(void* self, uint8_t* stream, int length);

  uint32_t deviceId_ = 0;  // SDL_AudioDeviceID; 0 while closed
  LoopPlayer player_;
};

}  // namespace orvane::audio
