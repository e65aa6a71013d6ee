/*
 * Forwards every call to the device Open picked: the SDL card if it opens, otherwise the silent
 * device. Close first clears that choice, so later calls return false instead of reaching a closed
 * device.
 */
#include "ui/viewer_audio_device.h"

#include "audio/discard_audio_device.h"
#include "audio/sdl_audio_device.h"

namespace orvane::ui {

ViewerAudioDevice::ViewerAudioDevice()
    : card_(std::make_unique<audio::SdlAudioDevice>()), silent_(std::make_unique<audio::DiscardAudioDevice>()) {}

ViewerAudioDevice::~ViewerAudioDevice() { Close(); }

bool ViewerAudioDevice::Open(const audio::WaveFormat& format) {
  // Closing first means a reopen never leaves the previous device running.
  Close();
  if (card_->Open(format)) {
    active_.store(card_.get());
    return true;
  }
  if (silent_->Open(format)) {
    active_.store(silent_.get());
    return true;
  }
  return false;
}

void ViewerAudioDevice::Close() {
  if (audio::AudioDevice* d = active_.exchange(nullptr)) d->Close();
}

bool ViewerAudioDevice::IsSilent() const { return active_.load() == silent_.get(); }

}  // namespace orvane::ui
