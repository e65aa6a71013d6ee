// Lays a stream of frame bytes into 4096-byte blocks with checksummed headers.
//
// Used where recordings are made from whole frames at hand: the synthesizer behind
// `qrf synth`, tests and benchmarks. Each block takes the header values current when its
// first payload byte is written.
#pragma once

#include <cstdint>
#include <functional>

#include "stream/block_header.h"

namespace orvane::stream {

class BlockPacker {
 public:
  using Sink = std::function<void(const uint8_t* block)>;

  explicit BlockPacker(Sink sink, bool bigEndian = false);

  void SetHeader(uint32_t time, uint16_t channelMask, uint8_t gap);
  // Appends stream bytes (frames with their start codes).
  void Append(const uint8_t* data, size_t size);
  // Fills the rest of an open block with `pad` and emits it.
  void Flush(uint8_t pad = 0xFF);
  // Blocks emitted so far.
  uint64_t BlockCount() const { return blocks_; }
  // Payload bytes written into the open block (0 when none is open).
  uint32_t OpenBlockFill() const { return open_ ? fill_ - kBlockHeaderSize : 0; }

 private:
  void Emit();

  Sink sink_;
  bool bigEndian_;
  uint32_t time_ = 0;
  uint16_t mask_ = 1;
  uint8_t gap_ = 0;
  bool open_ = false;
  uint32_t fill_ = 0;
  uint64_t blocks_ = 0;
  uint8_t block_[kBlockSize] = {};
};

}  // namespace orvane::stream
