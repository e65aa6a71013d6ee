// The viewer's sound device: the sound card through SDL2, or, on a machine without one,
// a silent device that keeps the real pace. The program then plays on without sound and
// without a message: a missing sound card is no error for a video viewer.
#pragma once

#include <atomic>
#include <memory>

#include "audio/audio_device.h"

namespace orvane::ui {

class ViewerAudioDevice final : public audio::AudioDevice {
 public:
  ViewerAudioDevice();
  ~ViewerAudioDevice() override;

  bool Open(const audio::WaveFormat& format) override;
  bool IsOpen() const override {
    audio::AudioDevice* d = active_.load();
    return d != nullptr && d->IsOpen();
  }
  bool PrepareLoop(uint8_t* ring, uint32_t size) override {
    audio::AudioDevice* d = active_.load();
    return d != nullptr && d->PrepareLoop(ring, size);
  }
  bool StartLoop() override {
    audio::AudioDevice* d = active_.load();
    return d != nullptr && d->StartLoop();
  }
  bool GetPosition(uint32_t* bytes) override {
    audio::AudioDevice* d = active_.load();
    return d != nullptr && d->GetPosition(bytes);
  }
  bool Pause() override {
    audio::AudioDevice* d = active_.load();
    return d != nullptr && d->Pause();
  }
  bool Resume() override {
    audio::AudioDevice* d = active_.load();
    return d != nullptr && d->Resume();
  }
  bool SetVolume(uint32_t volume) override {
    audio::AudioDevice* d = active_.load();
    return d != nullptr && d->SetVolume(volume);
  }
  void Close() override;
  // True while the silent stand-in plays instead of the sound card.
  bool IsSilent() const;

 private:
  std::unique_ptr<audio::AudioDevice> card_;
  std::unique_ptr<audio::AudioDevice> silent_;
  // Chosen on the user-interface thread at Open; read by the playback thread as well.
  std::atomic<audio::AudioDevice*> active_{nullptr};
};

}  // namespace orvane::ui
