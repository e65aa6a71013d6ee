#include "stream/frame_scanner.h"

#include <algorithm>
#include <cstring>

namespace orvane::stream {
namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

// Index of the first byte, going down from `hi` to `lo` (inclusive), that completes a start
// code shifted in backward (C 01 00 00); kNone when there is none.
size_t FindBackward(const StartCodeDsp& dsp, uint32_t window, const uint8_t* b, size_t hi, size_t lo) {
  size_t i = hi + 1;
  while (i > lo && i + 3 > hi + 1) {
    --i;
    window = (window << 8) | b[i];
    if (IsBackwardStartCode(window)) return i;
  }
  if (i <= lo) return kNone;
  // Candidates below hi - 2 have their whole code in [lo, hi]: their 01 byte is at lo + 2 .. i + 1.
  const size_t j = dsp.findBackward(b, lo + 2, i + 2);
  return j < i + 2 ? j - 2 : kNone;
}

inline uint32_t LoadBigEndian(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
inline uint32_t LoadLittleEndian(const uint8_t* p) {
  return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

}  // namespace

FrameScanner::FrameScanner() : frame_(new uint8_t[kFrameBufferSize]()) {
  frame_[2] = 0x01;
  frame_[3] = 0xF8;
}

void FrameScanner::ClearCollection() {
  DiscardCollection();
  complete_ = false;
  window_ = 0xFFFFFFFFu;
}

void FrameScanner::Reset() {
  ClearCollection();
  SetPosition(0);
  SetChannelMask(0);
  gap_.store(0, std::memory_order_relaxed);
  blockTime_.store(0, std::memory_order_relaxed);
  haveTime_.store(false, std::memory_order_relaxed);
  direction_ = Direction::Forward;
  for (uint64_t& r : recent_) r = 0;
  block_ = nullptr;
  lastHeaderValid_ = false;
  lastIsAudio = false;
  lastAudioKind = 0;
  lastLength = 0;
}

FrameScanner::Load FrameScanner::LoadBlock(uint64_t blockStart) {
  block_ = reader_ != nullptr ? reader_->ReadBlock(blockStart) : nullptr;
  if (block_ == nullptr) return Load::Short;
  uint64_t bytes;
  std::memcpy(&bytes, block_, sizeof bytes);
  if (!lastHeaderValid_ || bytes != lastHeaderBytes_) {
    lastHeader_ = ParseBlockHeader(block_, bigEndian_);
    lastHeaderBytes_ = bytes;
    lastHeaderValid_ = true;
  }
  const BlockHeader& h = lastHeader_;
  gap_.store(h.gap, std::memory_order_relaxed);
  channelMask_.store(h.channelMask, std::memory_order_relaxed);
  if (!h.checksumOk) return Load::Bad;
  blockTime_.store(h.time, std::memory_order_relaxed);
  haveTime_.store(true, std::memory_order_relaxed);
  return Load::Good;
}

FrameTime FrameScanner::CurrentFrameTime() const {
  FrameTime t{};
  if (haveTime_.load(std::memory_order_relaxed)) BlockTimeToFrameTime(blockTime_.load(std::memory_order_relaxed), &t);
  return t;
}

void FrameScanner::Begin(Direction direction) {
  if (direction_ != direction) {
    // The window still holds bytes seen going the other way; they must not pair up with
    // the bytes ahead into a start code that is not in the stream.
    DiscardCollection();
    window_ = 0xFFFFFFFFu;
    direction_ = direction;
  }
  complete_ = false;
}

namespace {
// Publishes the scan's local position when a call returns, however it returns.
struct PublishPosition {
  std::atomic<uint64_t>& target;
  const uint64_t& value;
  ~PublishPosition() { target.store(value, std::memory_order_relaxed); }
};
}  // namespace

uint32_t FrameScanner::NextForward(uint8_t* out) {
  uint64_t p = position_.load(std::memory_order_relaxed);
  const PublishPosition publish{position_, p};
  Begin(Direction::Forward);
  // Reads the block at `start`. At the end of the data the position stays where it is; a bad
  // block is skipped whole. Either way the frame being collected is lost.
  auto enter = [&](uint64_t start) {
    const Load load = LoadBlock(start);
    if (load == Load::Good) return true;
    if (load == Load::Bad) p = start + kBlockSize;
    DiscardCollection();
    return false;
  };
  uint64_t blockStart = p & ~uint64_t{kBlockSize - 1};
  if (!enter(blockStart)) return 0;
  // A frame opened by the last call: its start code goes in front.
  if (collecting_) PlaceForwardStart(out);
  for (;;) {
    const size_t off = std::max<size_t>(p - blockStart, kBlockHeaderSize);
    // The first three bytes can complete a code begun in the bytes before them.
    size_t hit = kNone;
    size_t i = off;
    for (uint32_t w = window_; i < kBlockSize && i < off + 3; ++i) {
      w = (w << 8) | block_[i];
      if (IsFrameStartCode(w)) {
        hit = i;
        break;
      }
    }
    // Past them a code lies whole in the block: its 01 byte is at off + 2 .. kBlockSize - 2. A
    // frame being collected that has room for the rest of the block is copied in the same pass.
    bool copied = false;
    if (hit == kNone && i < kBlockSize) {
      size_t j;
      if (collecting_ && fill_ >= ForwardSkip() && kMaxFrameSize - fill_ >= kBlockSize - off) {
        j = dsp_.copyFindForward(out + (fill_ - ForwardSkip()), block_, off + 2, kBlockSize - 1);
        copied = true;
      } else {
        j = dsp_.findForward(block_, off + 2, kBlockSize - 1);
      }
      if (j < kBlockSize - 1) hit = j + 1;
    }
    const size_t chunkEnd = hit != kNone ? hit + 1 : kBlockSize;
    if (copied) {
      fill_ += static_cast<uint32_t>(chunkEnd - off);
    } else if (collecting_ && fill_ < kMaxFrameSize) {
      const size_t n = std::min<size_t>(chunkEnd - off, kMaxFrameSize - fill_);
      CollectForward(out, block_ + off, n);
    }
    if (chunkEnd - off >= 4) {
      window_ = LoadBigEndian(block_ + chunkEnd - 4);
    } else {
      for (size_t k = off; k < chunkEnd; ++k) window_ = (window_ << 8) | block_[k];
    }
    p = blockStart + chunkEnd;
    if (hit != kNone) {
      if (collecting_) return DeliverForward(out);
      collecting_ = true;
      frame_[0] = 0x00;
      frame_[1] = 0x00;
      frame_[2] = 0x01;
      frame_[3] = block_[hit];
      fill_ = 4;
      PlaceForwardStart(out);
    }
    if (chunkEnd == kBlockSize) {
      blockStart = p;
      if (!enter(blockStart)) return 0;
    }
  }
}

// Forward, a frame is collected straight into the caller's buffer: a video frame from its start
// code on, an audio frame from the third byte after its start code (what it delivers), so that
// delivering it copies nothing. frame_[3] keeps the code of the frame being collected.
inline uint32_t FrameScanner::ForwardSkip() const { return (frame_[3] == 0xF8 || frame_[3] == 0xF9) ? 0 : 6; }

void FrameScanner::PlaceForwardStart(uint8_t* out) const {
  if (ForwardSkip() == 0) std::memcpy(out, frame_.get(), 4);
}

void FrameScanner::CollectForward(uint8_t* out, const uint8_t* bytes, size_t n) {
  // Bytes fill_ .. fill_ + n - 1 of the frame; those below the skip are not delivered.
  const uint32_t skip = ForwardSkip();
  const size_t dropped = fill_ >= skip ? 0 : std::min<size_t>(skip - fill_, n);
  if (n > dropped) std::memcpy(out + (fill_ + dropped - skip), bytes + dropped, n - dropped);
  fill_ += static_cast<uint32_t>(n);
}

uint32_t FrameScanner::DeliverForward(uint8_t* out) {
  const uint8_t code = frame_[3];
  uint32_t length = 0;
  // The bytes are in `out` already (CollectForward); the next start code at their end is not
  // part of the frame.
  (void)out;
  if (code == 0xF8 || code == 0xF9) {
    length = fill_ - 4;
    lastIsAudio = false;
  } else {
    // A fill below 10 is an audio frame too short to hold its own start code and the two
    // bytes after it: nothing to deliver.
    length = fill_ >= 10 ? fill_ - 10 : 0;
    lastIsAudio = true;
    lastAudioKind = code - 0xFA;
  }
  lastLength = length;
  complete_ = true;
  // The start code just found opens the next frame; scanning resumes right after it.
  frame_[3] = static_cast<uint8_t>(window_);
  fill_ = 4;
  return length;
}

uint32_t FrameScanner::NextBackward(uint8_t* out) {
  uint64_t p = position_.load(std::memory_order_relaxed);
  const PublishPosition publish{position_, p};
  Begin(Direction::Backward);
  if (p == 0) return 0;
  p -= 1;
  uint64_t blockStart = p & ~uint64_t{kBlockSize - 1};
  if (pendingCount_ != 0) StoreBackwardPieces();
  if (LoadBlock(blockStart) != Load::Good) {
    // Unusable (a bad checksum, or data that ends inside the block): the next call goes on
    // in the block before.
    p = blockStart;
    DiscardCollection();
    return 0;
  }
  for (;;) {
    const size_t off = static_cast<size_t>(p - blockStart);
    if (off >= kBlockHeaderSize) {
      const size_t hit = FindBackward(dsp_, window_, block_, off, kBlockHeaderSize);
      const size_t chunkLo = hit != kNone ? hit : kBlockHeaderSize;
      const size_t count = off - chunkLo + 1;
      if (collecting_ && fill_ < kMaxFrameSize) {
        const size_t n = std::min<size_t>(count, kMaxFrameSize - fill_);
        fill_ += static_cast<uint32_t>(n);
        if (pendingCount_ == kMaxPieces) StoreBackwardPieces();
        pending_[pendingCount_++] = Piece{block_ + off + 1 - n, static_cast<uint32_t>(n)};
      }
      // Where the code byte C of a start code found here was examined: three bytes up,
      // either in this chunk or among the last bytes examined before it.
      uint64_t codeBytePos = 0;
      if (hit != kNone) {
        const size_t above = off - hit;
        codeBytePos = above >= 3 ? blockStart + hit + 3 : recent_[2 - above];
      }
      if (count >= 4) {
        window_ = LoadLittleEndian(block_ + chunkLo);
      } else {
        for (size_t k = off + 1; k-- > chunkLo;) window_ = (window_ << 8) | block_[k];
      }
      // The last three examined positions, most recent first.
      const uint64_t before[3] = {recent_[0], recent_[1], recent_[2]};
      for (size_t k = 0; k < 3; ++k)
        recent_[k] = k < count ? blockStart + chunkLo + k : before[k - count];
      p = blockStart + chunkLo;
      if (hit != kNone) {
        if (collecting_) return DeliverBackward(out, static_cast<uint8_t>(window_ >> 24), codeBytePos, &p);
        collecting_ = true;
        fill_ = 0;
      }
    } else {
      p = blockStart;
    }
    if (p == 0) {
      DiscardCollection();
      return 0;
    }
    p -= 1;
    if (p < blockStart) {
      blockStart -= kBlockSize;
      if (pendingCount_ != 0 && !reader_->Holds(blockStart)) StoreBackwardPieces();
      if (LoadBlock(blockStart) != Load::Good) {
        p = blockStart;
        DiscardCollection();
        return 0;
      }
    }
  }
}

}  // namespace orvane::stream

namespace orvane::stream {

void FrameScanner::StoreBackwardPieces() {
  for (uint32_t i = 0; i < pendingCount_; ++i) {
    stored_ += pending_[i].size;
    std::memcpy(frame_.get() + kFrameBufferSize - stored_, pending_[i].bytes, pending_[i].size);
  }
  pendingCount_ = 0;
}

uint32_t FrameScanner::DeliverBackward(uint8_t* out, uint8_t code, uint64_t codeBytePos, uint64_t* p) {
  uint32_t length = 0;
  uint32_t skip = 0;
  if (code == 0xF8 || code == 0xF9) {
    length = fill_;
    lastIsAudio = false;
  } else {
    skip = fill_ >= 6 ? 6 : fill_;
    length = fill_ - skip;
    lastIsAudio = true;
    lastAudioKind = code - 0xFA;
  }
  // The frame's bytes in order: the pieces still held, the one nearest its start first, then
  // those stored; the first `skip` of them are not delivered.
  uint32_t at = 0;  // frame bytes passed so far
  for (uint32_t i = pendingCount_; i-- > 0;) {
    const Piece& piece = pending_[i];
    const uint32_t drop = at >= skip ? 0 : std::min(skip - at, piece.size);
    std::memcpy(out + (at + drop - skip), piece.bytes + drop, piece.size - drop);
    at += piece.size;
  }
  if (stored_ != 0) {
    const uint8_t* first = frame_.get() + kFrameBufferSize - stored_;
    const uint32_t drop = at >= skip ? 0 : std::min(skip - at, stored_);
    std::memcpy(out + (at + drop - skip), first + drop, stored_ - drop);
  }
  lastLength = length;
  complete_ = true;
  // Resume just after this frame's start code, so that the next call passes the code again
  // and it opens the frame before this one.
  *p = codeBytePos + 1;
  DiscardCollection();
  return length;
}

}  // namespace orvane::stream
