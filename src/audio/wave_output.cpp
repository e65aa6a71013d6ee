#include "audio/wave_output.h"

#include <algorithm>
#include <new>

#include "audio/g711.h"
#include "audio/loop_player.h"
#include "audio/sdl_audio_device.h"
#include "platform/message_box.h"

namespace orvane::audio {
namespace {

// The writer is never more than a ring ahead of the device: the room test keeps it within
// kMaxWaiting. So a writer "ahead" by a ring or more has in truth been passed by the device.
// Comparing the difference rather than the two counts also stays right when the 32-bit play
// position wraps (after some 37 hours at 32,000 bytes per second); the ring size divides 2^32,
// so ring places are unaffected by the wrap.
bool WriterAhead(uint32_t written, uint32_t position, uint32_t ringSize) {
  return written - position < ringSize;
}

}  // namespace

WaveOutput::WaveOutput() : WaveOutput(std::make_unique<SdlAudioDevice>()) {}

WaveOutput::WaveOutput(std::unique_ptr<AudioDevice> dev) : device(std::move(dev)) {
  ring.reset(new (std::nothrow) uint8_t[kRingSize]());
  if (!ring) platform::ShowMessage("m_pWavQ Allocation Failed");
}

WaveOutput::~WaveOutput() {
  if (IsOpen()) {
    device->Pause();
    device->Close();
  }
}

bool WaveOutput::Open(const WaveFormat& format) {
  // The running device reads the ring from its own thread: it is closed before the ring
  // and the counters start over.
  if (IsOpen()) device->Close();
  writeIndex = 0;
  written = 0;
  buffered = 0;
  ringSize = kRingSize;
  if (ring) std::fill_n(ring.get(), kRingSize, uint8_t{0});
  firstPause = true;
  // The new device starts playing and unpaused, whatever the old one did.
  paused = false;
  looping = false;
  waveFormat = format;
  if (device == nullptr || !device->Open(format)) {
    platform::ShowMessage("Sound device open error !");
    return false;
  }
  sampleRate = static_cast<int>(format.samplesPerSec);
  bitsPerSample = format.bitsPerSample;
  return true;
}

bool WaveOutput::Start() {
  if (!IsOpen()) return true;
  looping = false;
  // A device still looping from an earlier start may be reading the ring.
  if (ring) {
    for (uint32_t i = 0; i < kRingSize; ++i) SetRingByte(ring.get(), i, 0);
  }
  if (!ring || !device->PrepareLoop(ring.get(), ringSize)) {
    platform::ShowMessage("Preapre Header Error !");
    return false;
  }
  if (!device->StartLoop()) {
    platform::ShowMessage("Sound out fail !");
    return false;
  }
  looping = true;
  return true;
}

bool WaveOutput::ReadPosition(bool evenAlways, uint32_t* position) {
  if (!device->GetPosition(position)) return false;
  // Positions of a 16-bit stream are kept on sample boundaries.
  if (evenAlways || waveFormat.blockAlign != 1) *position &= ~1u;
  return true;
}

bool WaveOutput::MakeRoom(uint64_t length, uint32_t unit, bool evenAlways, bool takeOversized,
                          uint32_t* keep) {
  uint32_t position = 0;
  if (!ReadPosition(evenAlways, &position)) return false;
  if (WriterAhead(written, position, ringSize)) {
    buffered = written - position;
  } else {
    buffered = 0;  // the device has overtaken the writer
  }
  const uint64_t room = ringSize - kGap > buffered ? ringSize - kGap - buffered : 0;
  if (buffered + length + kGap <= ringSize) {
    *keep = static_cast<uint32_t>(length);
    return true;
  }
  // A write bigger than the ring can ever hold would be refused for good and its caller
  // would retry for ever. Once the device has drained to the pause threshold (or stands
  // paused below it), take the newest whole units that fit.
  if (takeOversized && length > kMaxWaiting && buffered < kGap) {
    *keep = static_cast<uint32_t>(std::min<uint64_t>(length, room / unit * unit));
    return true;
  }
  return false;
}

bool WaveOutput::WritePcm(const uint8_t* data, uint32_t length) {
  if (!Playing()) return true;
  // A trailing part of a sample frame would shift every later sample off its boundary.
  if (waveFormat.blockAlign > 1) length -= length % waveFormat.blockAlign;
  const uint32_t unit = waveFormat.blockAlign > 1 ? waveFormat.blockAlign : 1;
  uint32_t keep = 0;
  if (!MakeRoom(length, unit, false, true, &keep)) return false;
  const uint8_t* from = data + (length - keep);
  for (uint32_t i = 0; i < keep; ++i) SetRingByte(ring.get(), (writeIndex + i) % ringSize, from[i]);
  Advance(keep);
  return true;
}

bool WaveOutput::WriteAlaw(const uint8_t* bytes, uint32_t count) {
  if (!Playing()) return true;
  uint32_t keep = 0;
  // No oversized A-law write is taken: the playback thread offers this call the decoded bytes
  // that WritePcm has just refused, and taking them would play samples as A-law codes.
  if (!MakeRoom(2 * uint64_t{count}, 2, true, false, &keep)) return false;
  const uint32_t samples = keep / 2;
  const uint8_t* from = bytes + (count - samples);
  for (uint32_t i = 0; i < samples; ++i) {
    const auto sample = static_cast<uint16_t>(kAlawTable[from[i]]);
    // Byte by byte: after 8-bit writes the index can be odd, and the high byte then wraps.
    SetRingByte(ring.get(), writeIndex, static_cast<uint8_t>(sample & 0xFF));
    SetRingByte(ring.get(), (writeIndex + 1) % ringSize, static_cast<uint8_t>(sample >> 8));
    Advance(2);
  }
  return true;
}

void WaveOutput::Sync() {
  if (!Playing()) return;
  uint32_t position = 0;
  if (!ReadPosition(false, &position)) return;
  if (WriterAhead(written, position, ringSize)) {
    buffered = written - position;
  } else {
    buffered = 0;
    written = position;
    writeIndex = written % ringSize;
  }
  if (buffered < kGap) {
    if (!paused) {
      if (!device->Pause()) return;
      // The first pause lines the writer up with where the device stopped.
      if (ReadPosition(false, &position) && firstPause) {
        written = position;
        writeIndex = written % ringSize;
        firstPause = false;
      }
      paused = true;
    }
  } else if (paused) {
    if (device->Resume()) paused = false;
  }
}

void WaveOutput::SetVolume(uint16_t level) {
  const uint32_t both = uint32_t{level} | (uint32_t{level} << 16);
  volume.store(both, std::memory_order_relaxed);
  if (!muted.load(std::memory_order_relaxed) && IsOpen()) device->SetVolume(both);
}

void WaveOutput::SetMute(bool on) {
  muted.store(on, std::memory_order_relaxed);
  if (IsOpen()) device->SetVolume(on ? 0 : volume.load(std::memory_order_relaxed));
}

}  // namespace orvane::audio
