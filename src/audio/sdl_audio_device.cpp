#include "audio/sdl_audio_device.h"

#include <SDL.h>

namespace orvane::audio {
namespace {

// Samples per callback: 256 keeps one hand-over (16 ms at 16 kHz, 512 bytes of 16-bit mono)
// well inside the 1024 bytes the wave output keeps between its writer and the play position.
constexpr Uint16 kCallbackSamples = 256;

}  // namespace

SdlAudioDevice::~SdlAudioDevice() { Close(); }

bool SdlAudioDevice::Open(const WaveFormat& format) {
  Close();
  if (!LoopPlayer::Supports(format)) return false;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  // The callback may run as soon as the device exists; it must find a reset player.
  player_.Reset(format);
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(format.samplesPerSec);
  want.format = format.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  want.channels = static_cast<Uint8>(format.channels);
  want.samples = kCallbackSamples;
  want.callback = &SdlAudioDevice::Callback;
  want.userdata = this;
  // No changes allowed: SDL converts to whatever the hardware takes, so the callback always
  // deals in the format the ring holds.
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  deviceId_ = id;
  // The device runs from now on; it sends silence until the loop starts.
  SDL_PauseAudioDevice(id, 0);
  return true;
}

bool SdlAudioDevice::PrepareLoop(uint8_t* ring, uint32_t size) {
  if (!IsOpen() || ring == nullptr || size == 0) return false;
  SDL_LockAudioDevice(deviceId_);
  player_.SetRing(ring, size);
  SDL_UnlockAudioDevice(deviceId_);
  return true;
}

bool SdlAudioDevice::StartLoop() {
  if (!IsOpen()) return false;
  SDL_LockAudioDevice(deviceId_);
  const bool started = player_.StartLoop();
  SDL_UnlockAudioDevice(deviceId_);
  return started;
}

bool SdlAudioDevice::GetPosition(uint32_t* bytes) {
  if (!IsOpen()) return false;
  *bytes = player_.Position();
  return true;
}

bool SdlAudioDevice::Pause() {
  if (!IsOpen()) return false;
  player_.SetPaused(true);
  return true;
}

bool SdlAudioDevice::Resume() {
  if (!IsOpen()) return false;
  player_.SetPaused(false);
  return true;
}

bool SdlAudioDevice::SetVolume(uint32_t volume) {
  if (!IsOpen()) return false;
  player_.SetVolume(volume);
  return true;
}

void SdlAudioDevice::Close() {
  if (!IsOpen()) return;
  // Returns once the callback has finished for good, so the ring may go after this.
  SDL_CloseAudioDevice(deviceId_);
  deviceId_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::Callback(void* self, uint8_t* stream, int length) {
  if (length <= 0) return;
  static_cast<SdlAudioDevice*>(self)->player_.Render(stream, static_cast<uint32_t>(length));
}

}  // namespace orvane::audio
