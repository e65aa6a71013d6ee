/*
 * Fills one reused block buffer: the first Append after an emit writes the header from the values
 * last given to SetHeader, payload fills the rest, and every full or flushed block goes to the
 * sink, which must copy it before returning.
 */
#include "stream/block_packer.h"

#include <algorithm>
#include <cstring>

namespace orvane::stream {

BlockPacker::BlockPacker(Sink sink, bool bigEndian) : sink_(std::move(sink)), bigEndian_(bigEndian) {}

void BlockPacker::SetHeader(uint32_t time, uint16_t channelMask, uint8_t gap) {
  time_ = time;
  mask_ = channelMask;
  gap_ = gap;
}

void BlockPacker::Append(const uint8_t* data, size_t size) {
  while (size > 0) {
    if (!open_) {
      WriteBlockHeader(block_, time_, mask_, gap_, bigEndian_);
      fill_ = kBlockHeaderSize;
      open_ = true;
    }
    // Takes what fits: with fill_ at 4000 and 200 bytes to add, 96 go in, the block is emitted and
    // the other 104 start a new one.
    const size_t n = std::min<size_t>(size, kBlockSize - fill_);
    std::memcpy(block_ + fill_, data, n);
    fill_ += static_cast<uint32_t>(n);
    data += n;
    size -= n;
    if (fill_ == kBlockSize) Emit();
  }
}

void BlockPacker::Flush(uint8_t pad) {
  // With no open block nothing is emitted, so a Flush right after an exact fill adds no empty
  // block.
  if (!open_) return;
  std::memset(block_ + fill_, pad, kBlockSize - fill_);
  Emit();
}

void BlockPacker::Emit() {
  sink_(block_);
  open_ = false;
  fill_ = 0;
  ++blocks_;
}

}  // namespace orvane::stream
