// Cuts the block stream into frames, forward and backward.
//
// The scanner walks a byte position P over the blocks of a `BlockReader`, skips each block's
// header, and finds frames by their start codes 00 00 01 F8..FD. It keeps no index: every
// frame is found by scanning from where the previous call stopped. A block whose header
// checksum fails is never used; a frame that ran into it is dropped and scanning goes on in
// the next block (forward) or the previous one (backward).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "stream/block_header.h"
#include "stream/frame_time.h"
#include "stream/start_code_search.h"

namespace orvane::stream {

inline constexpr uint32_t kMaxFrameSize = 131072;        // caller's frame buffer
inline constexpr uint32_t kFrameBufferSize = 131088;     // the scanner's own

// True for the start codes that open frames: 00 00 01 F8 (video), F9 (key video),
// FA..FD (audio of kinds 0..3).
inline constexpr bool IsFrameStartCode(uint32_t window) { return window - 0x1F8u <= 5u; }
// The same code shifted in backward (C 01 00 00).
inline constexpr bool IsBackwardStartCode(uint32_t window) {
  return (window & 0x00FFFFFFu) == 0x00010000u && (window >> 24) - 0xF8u <= 5u;
}

class BlockReader {
 public:
  virtual ~BlockReader() = default;
  // The 4096 bytes at `offset` (a multiple of 4096), already word-swapped where the medium
  // needs it, valid until the next call; nullptr when fewer than 4096 bytes could be read.
  virtual const uint8_t* ReadBlock(uint64_t offset) = 0;
  // True when ReadBlock(offset) would be served from memory already read, leaving every
  // pointer handed out before valid. The backward scan then keeps pointers to the bytes of a
  // frame instead of copying them, and copies the frame once, in order, when it is complete.
  virtual bool Holds(uint64_t offset) const {
    (void)offset;
    return false;
  }
};

class FrameScanner {
 public:
  enum class Direction { Forward, Backward };

  FrameScanner();

  void SetReader(BlockReader* reader) { reader_ = reader; }
  void SetBigEndian(bool bigEndian) {
    bigEndian_ = bigEndian;
    lastHeaderValid_ = false;
  }

  // Delivers the next frame into `out` (kMaxFrameSize bytes) and returns its length; 0 when
  // nothing was delivered. Video frames come whole, audio frames without their start code
  // and the two bytes after it. Going forward the frame is collected in `out` itself, so the
  // bytes past the length (all of them when nothing was delivered) are scratch.
  uint32_t NextForward(uint8_t* out);
  uint32_t NextBackward(uint8_t* out);

  // Forgets a partly collected frame and the bytes in the window, before scanning from a new
  // position (a seek).
  void ClearCollection();
  // Back to the state of a new scanner (the reader and the byte order stay): a newly opened
  // recording shows nothing of the one before, not its time, gap or a half-collected frame.
  void Reset();
  // Whether the last call delivered a frame (an empty audio frame included).
  bool Delivered() const { return complete_; }
  void SetDirection(Direction d) { direction_ = d; }

  // The position and the block values are read by the user interface while the playback
  // thread scans, hence atomics; the scan itself works on a local copy of the position.
  uint64_t Position() const { return position_.load(std::memory_order_relaxed); }
  void SetPosition(uint64_t p) { position_.store(p, std::memory_order_relaxed); }

  // Values of the last block header read.
  uint8_t Gap() const { return gap_.load(std::memory_order_relaxed); }
  uint16_t ChannelMask() const { return channelMask_.load(std::memory_order_relaxed); }
  void SetChannelMask(uint16_t mask) { channelMask_.store(mask, std::memory_order_relaxed); }
  // The time of the last header whose checksum was good; all zero before there was one.
  FrameTime CurrentFrameTime() const;

  // The last delivered frame.
  bool lastIsAudio = false;
  int lastAudioKind = 0;
  uint32_t lastLength = 0;

 private:
  enum class Load { Good, Bad, Short };
  Load LoadBlock(uint64_t blockStart);
  uint32_t DeliverForward(uint8_t* out);
  uint32_t ForwardSkip() const;
  void PlaceForwardStart(uint8_t* out) const;
  void CollectForward(uint8_t* out, const uint8_t* bytes, size_t n);
  uint32_t DeliverBackward(uint8_t* out, uint8_t code, uint64_t codeBytePos, uint64_t* p);
  void DiscardCollection() {
    collecting_ = false;
    fill_ = 0;
    pendingCount_ = 0;
    stored_ = 0;
  }
  // Copies the pieces of a backward frame still held by pointer into frame_.
  void StoreBackwardPieces();
  // The opening of every read: a change of direction drops what was collected going the other
  // way and the bytes seen.
  void Begin(Direction direction);

  std::atomic<uint64_t> position_{0};
  std::atomic<uint8_t> gap_{0};
  std::atomic<uint16_t> channelMask_{0};
  std::atomic<uint32_t> blockTime_{0};
  std::atomic<bool> haveTime_{false};
  const StartCodeDsp& dsp_ = StartCodeDspInForce();
  BlockReader* reader_ = nullptr;
  bool bigEndian_ = false;
  Direction direction_ = Direction::Forward;
  uint32_t window_ = 0xFFFFFFFFu;
  bool collecting_ = false;
  bool complete_ = false;
  uint32_t fill_ = 0;
  // Positions of the last three bytes examined going backward, most recent first.
  uint64_t recent_[3] = {};
  std::unique_ptr<uint8_t[]> frame_;
  // Going backward, the frame's last `stored_` bytes are at the end of frame_, and the
  // `pendingCount_` pieces before them are still in the reader's memory, the piece nearest
  // the frame's end first.
  struct Piece {
    const uint8_t* bytes;
    uint32_t size;
  };
  static constexpr uint32_t kMaxPieces = 64;
  Piece pending_[kMaxPieces] = {};
  uint32_t pendingCount_ = 0;
  uint32_t stored_ = 0;
  const uint8_t* block_ = nullptr;  // the current block, in the reader's memory
  // The last header parsed and its eight bytes as stored: consecutive blocks of a recording
  // mostly carry the same header (the time changes once a second), so its checksum is
  // computed once for the whole run of them.
  uint64_t lastHeaderBytes_ = 0;
  BlockHeader lastHeader_;
  bool lastHeaderValid_ = false;
};

}  // namespace orvane::stream
