// Plays decoded PCM through one output device that loops over a single 8192-byte ring.
//
// Rather than queueing a buffer per packet, the writer puts samples into the ring ahead of
// the device's play position, which the device reports in bytes. At least 1024 bytes always
// separate the end of new data from the byte being played. When less than 1024 bytes are
// waiting the device is paused, so it does not replay stale samples for long, and it restarts
// once 1024 bytes or more are waiting again.
//
// Threads: Open and destruction on the user-interface thread while no worker runs; Start,
// the writes and Sync on the one playback or live thread; SetVolume and SetMute on the
// user-interface thread at any time.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "audio/audio_device.h"
#include "audio/wave_format.h"

namespace orvane::audio {

class WaveOutput {
 public:
  static constexpr uint32_t kRingSize = 8192;
  static constexpr uint32_t kGap = 1024;  // kept free ahead of the play position; the pause threshold
  // The most bytes that can be waiting at once, and so the longest write that fits.
  static constexpr uint32_t kMaxWaiting = kRingSize - kGap;

  // Plays through the sound card (SDL).
  WaveOutput();
  // Plays through `device`; a null device is a machine without sound.
  explicit WaveOutput(std::unique_ptr<AudioDevice> device);
  ~WaveOutput();
  WaveOutput(const WaveOutput&) = delete;
  WaveOutput& operator=(const WaveOutput&) = delete;

  // Forgets what was written, closes an open device and opens the default output with
  // `format`. "Sound device open error !" and false when it cannot be opened. Volume and mute
  // are kept but reach the new device only with the next SetVolume or SetMute.
  bool Open(const WaveFormat& format);
  // Silences the ring and starts the device looping over it. True also when no device is
  // open; false after "Preapre Header Error !" or "Sound out fail !".
  bool Start();

  // Appends PCM bytes after what is waiting; a trailing part of a sample frame is dropped.
  // False when they do not fit yet (the caller tries again) or the play position cannot be
  // read. Without a playing device the bytes are taken
  // and dropped: nothing will ever make room for them. More than kMaxWaiting bytes never fit
  // whole: such a write is taken, with only its newest bytes that fit, once less than kGap
  // bytes are waiting.
  bool WritePcm(const uint8_t* data, uint32_t length);
  // Appends A-law bytes, each expanded to a 16-bit sample; as WritePcm, for 2 x count bytes,
  // except that more than kMaxWaiting / 2 codes are always refused.
  bool WriteAlaw(const uint8_t* bytes, uint32_t count);
  // Pauses the device when less than kGap bytes are waiting and restarts it at kGap or more;
  // when the device has passed the writer, the writer moves up to the play position.
  void Sync();

  // A 16-bit level for both channels (0 silent, 0xFFFF full), applied at once unless muted.
  void SetVolume(uint16_t level);
  uint16_t GetVolume() const { return static_cast<uint16_t>(volume.load(std::memory_order_relaxed) & 0xFFFF); }
  void SetMute(bool on);
  bool GetMute() const { return muted.load(std::memory_order_relaxed); }

  bool IsOpen() const { return device != nullptr && device->IsOpen(); }
  int GetSampleRate() const { return sampleRate; }
  int GetBitsPerSample() const { return bitsPerSample; }
  // What the writing thread last left, safe to read from any thread (the viewer's timers read
  // them while the playback or live thread writes).
  // Bytes written since the device started, on the play position's scale.
  uint32_t GetWritten() const { return written.load(std::memory_order_relaxed); }
  uint32_t GetWriteIndex() const { return writeIndex.load(std::memory_order_relaxed); }
  // Bytes waiting to be played, as last measured.
  uint32_t GetBuffered() const { return buffered.load(std::memory_order_relaxed); }
  bool IsPaused() const { return paused.load(std::memory_order_relaxed); }

 private:
  bool ReadPosition(bool evenAlways, uint32_t* position);
  // Measures the room for a write of `length` bytes in units of `unit` bytes (1 or a sample
  // frame); sets how many bytes at the end of the write are to be stored.
  bool MakeRoom(uint64_t length, uint32_t unit, bool evenAlways, bool takeOversized, uint32_t* keep);
  void Advance(uint32_t bytes) {
    written += bytes;
    writeIndex = written % ringSize;
  }
  bool Playing() const { return looping && IsOpen(); }

  int sampleRate = 0;
  int bitsPerSample = 0;
  std::unique_ptr<AudioDevice> device;
  WaveFormat waveFormat{};
  std::unique_ptr<uint8_t[]> ring;
  // Written by the one writing thread, read by others through the getters above.
  std::atomic<uint32_t> writeIndex{0};
  std::atomic<uint32_t> written{0};
  // Left level in the low 16 bits, right in the high 16 bits. Set on the user-interface thread.
  std::atomic<uint32_t> volume{0};
  std::atomic<bool> muted{false};
  std::atomic<bool> paused{false};
  std::atomic<uint32_t> buffered{0};
  uint32_t ringSize = kRingSize;
  bool firstPause = true;
  // Whether Start set the device looping; writes without it have nowhere to go.
  bool looping = false;
};

}  // namespace orvane::audio
