// The sound output the wave output drives: one device that loops over a single ring buffer
// and reports how many bytes of it it has played.
#pragma once

#include <cstdint>

#include "audio/wave_format.h"

namespace orvane::audio {

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  // Opens the default output for `format`. False when no output takes it.
  virtual bool Open(const WaveFormat& format) = 0;
  virtual bool IsOpen() const = 0;
  // Hands the device the ring it is to loop over, endlessly, once started. The ring stays the
  // caller's and is written while the device plays: the device reads it byte by byte with
  // relaxed atomic loads (see RingByte in loop_player.h).
  virtual bool PrepareLoop(uint8_t* ring, uint32_t size) = 0;
  // Starts playing the prepared ring. The byte played at position P is ring[P mod size], so a
  // writer that counts bytes the way the position does knows where each byte lands. A paused
  // device stays paused.
  virtual bool StartLoop() = 0;
  // Bytes played since the device was opened, wrapping at 2^32. Frozen while paused.
  virtual bool GetPosition(uint32_t* bytes) = 0;
  virtual bool Pause() = 0;
  virtual bool Resume() = 0;
  // Left level in the low 16 bits, right level in the high 16 bits; 0xFFFF is full level.
  // Called on the user-interface thread while the other calls come from a worker thread.
  virtual bool SetVolume(uint32_t volume) = 0;
  virtual void Close() = 0;
};

}  // namespace orvane::audio
