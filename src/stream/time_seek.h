// Finding a moment in a recording by its calendar time.
//
// A recording has no index, but its block headers carry the second each block was written,
// so the block at a given time is found by bisection over block times: each probe reads one
// block header at a 4096-aligned position. A bad block (checksum mismatch, or an area that
// never held a block) is stepped over to a good one near it.
//
// A recorder that overwrites its oldest recordings leaves its disk as a ring: block times rise,
// fall once where it wrapped around, then rise again. The search first finds the oldest block
// and then works in ring order; a plain recording is a ring that starts at its first block.
//
// Typical use on the engine's open source, from any thread (the search reads through a handle
// of its own, so the playback thread may go on reading the source meanwhile):
//
//   stream::TimeSeekResult r;
//   if (stream::FindBlockAtTime(source, stream::FrameTimeToBlockTime(wanted), &r))
//     ... seek the engine to r.position ...
//   stream::RecordingTimeSpan span;
//   if (stream::FindRecordingTimeSpan(source, &span)) ... span.first.time, span.last.time ...
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/file.h"
#include "stream/frame_scanner.h"
#include "stream/frame_time.h"

namespace orvane::stream {

class RecordingSource;

// A good block found by a search.
struct TimedBlock {
  uint64_t position = 0;  // byte offset of the block, a multiple of 4096
  uint32_t time = 0;      // its header's time: seconds since 1970-01-01 00:00:00 UTC
};

struct TimeSeekResult {
  TimedBlock block;
  uint32_t blocksRead = 0;  // block headers read to find it
};

struct RecordingTimeSpan {
  TimedBlock first;  // the oldest block (in ring order)
  TimedBlock last;   // the newest block
  bool ring = false; // the oldest block is not the first good block on the medium
  uint32_t blocksRead = 0;
};

// The inverse of BlockTimeToFrameTime: a calendar time in local standard time (milliseconds and
// the day of week are ignored) to a block time. Times outside what a block can carry are
// clamped to 0 or 0xFFFFFFFF, which the search treats as "before the first" / "after the last".
uint32_t FrameTimeToBlockTime(const FrameTime& t);
uint32_t FrameTimeToBlockTime(const FrameTime& t, int32_t biasSeconds);

// Reads "YYYY-MM-DD HH:MM:SS", the form in which frame times are shown. False for anything else
// or for a date that does not exist.
bool ParseFrameTime(const std::string& text, FrameTime* out);

// The search over any block reader of `size` bytes (only whole blocks count). `bigEndian` is
// set for video format 6.
class TimeSeeker {
 public:
  TimeSeeker(BlockReader& reader, uint64_t size, bool bigEndian);

  // The oldest and newest good blocks; false when there is no good block.
  bool Span(RecordingTimeSpan* out);
  // The first good block, in ring order, whose time is at or after `time`; the oldest block for
  // a time before it, the newest for a time after the newest. False when there is no good block.
  bool Find(uint32_t time, TimeSeekResult* out);

 private:
  bool ReadTime(uint64_t index, uint32_t* time);
  // Some good block in [lo, hi) near `mid`; false when none was found.
  bool GoodNear(uint64_t mid, uint64_t lo, uint64_t hi, uint64_t* index, uint32_t* time);
  // The first good block in [lo, hi) whose time satisfies `atOrAfter` (monotone over the range).
  template <typename Pred>
  bool LowerBound(uint64_t lo, uint64_t hi, Pred atOrAfter, uint64_t* index, uint32_t* time);
  bool Ends();

  BlockReader& reader_;
  uint64_t blocks_;
  bool bigEndian_;
  uint32_t reads_ = 0;
  // Found once by Ends(): the first and last good blocks on the medium and the oldest.
  bool haveEnds_ = false, empty_ = false;
  uint64_t firstGood_ = 0, lastGood_ = 0, oldest_ = 0;
  uint32_t firstTime_ = 0, lastTime_ = 0, oldestTime_ = 0;
};

// Reads single blocks of a recording file, a disk or a disk image through a handle of its own,
// one positioned read per block (a search touches only a few blocks, far apart).
class SingleBlockReader final : public BlockReader {
 public:
  SingleBlockReader();
  // Blocks of a disk or disk image (`disk`) are word-swapped as they are read.
  bool Open(const std::string& path, bool disk, std::string* error = nullptr);
  const uint8_t* ReadBlock(uint64_t offset) override;

 private:
  platform::ReadOnlyFile file_;
  bool disk_ = false;
  std::unique_ptr<uint8_t[]> block_;
};

// The same searches on the target of an open source: its path, disk flag, size and video format.
// False when the source is not open, its target cannot be opened again, or it holds no good block.
bool FindBlockAtTime(const RecordingSource& source, uint32_t time, TimeSeekResult* out);
bool FindRecordingTimeSpan(const RecordingSource& source, RecordingTimeSpan* out);

}  // namespace orvane::stream
