// What a recording or a recorder's disk holds, channel by channel, with the hashes of its bytes.
//
// A survey reads its source once, from the first byte to the last, read-only. The same buffers
// feed three consumers at once: the MD5, the SHA-256 and the scan that tells good, bad and empty
// blocks apart and cuts the frames as `qrf decode` does, asking of each picture only whether it
// would decode, so that every picture a channel shows is counted at the time `qrf frames` gives
// its frame. Nothing is kept per picture:
// what grows with the source is only the list of runs of bad and empty blocks and the segments.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace evidence {

inline constexpr int kSurveyChannels = 16;
inline constexpr uint32_t kDefaultSurveyGap = 10;  // seconds

struct SurveyOptions {
  int format = 5;      // video format 0-6
  bool disk = false;   // a recorder's disk or an image of one: blocks are word-swapped
  uint32_t gapSeconds = kDefaultSurveyGap;
  // Called on the surveying thread as the pass goes on: bytes done of the total.
  std::function<void(uint64_t done, uint64_t total)> progress;
  // Set from any thread to stop the survey early (closing the viewer's window).
  const std::atomic<bool>* cancel = nullptr;
};

// A run of blocks: the byte offset of its first block and the number of blocks.
struct BlockRun {
  uint64_t offset = 0;
  uint64_t count = 0;
  // The time of the last good block before the run, in physical order: where a timeline
  // places a run that carries no time of its own.
  bool timed = false;
  uint32_t timeBefore = 0;
  bool operator==(const BlockRun&) const = default;
};

// A channel's pictures in reading order whose times rise by at most the gap each.
struct SurveySegment {
  int channel = 0;
  uint32_t start = 0;  // block times: seconds since 1970-01-01 00:00:00 UTC
  uint32_t end = 0;
  uint64_t pictures = 0;
  bool operator==(const SurveySegment&) const = default;
};

struct SurveyResult {
  std::string path;
  uint64_t bytes = 0;
  std::string sha256, md5;  // lower-case hex
  uint64_t goodBlocks = 0, badBlocks = 0, emptyBlocks = 0;
  std::vector<BlockRun> badRuns, emptyRuns;  // in physical order
  bool haveOldest = false;
  uint64_t oldest = 0;  // byte offset of the oldest block, where a seek before everything lands
  bool haveSpan = false;
  uint32_t firstTime = 0, lastTime = 0;  // earliest and latest time of any good block
  std::vector<SurveySegment> segments;   // by channel, then in reading order
};

enum class SurveyStatus { kOk, kCannotOpen, kReadError, kCancelled };

// Surveys the file, disk or disk image at `path`. On anything but kOk `error` says why and
// `result` holds nothing worth showing.
SurveyStatus Survey(const std::string& path, const SurveyOptions& options, SurveyResult* result, std::string* error);

// The pieces of a survey, for the pass and for tests.

// Counts the whole blocks of a source as good, bad or empty and keeps the runs of bad and of
// empty blocks. Blocks are given as stored (word-swapped on a disk) and in physical order.
class BlockTally {
 public:
  BlockTally(bool disk, bool bigEndian) : disk_(disk), bigEndian_(bigEndian) {}
  void Add(const uint8_t* block, uint64_t offset);
  void Finish(SurveyResult* out) const;

 private:
  void Extend(std::vector<BlockRun>& runs, uint64_t offset);
  bool disk_, bigEndian_;
  uint64_t good_ = 0, bad_ = 0, empty_ = 0;
  std::vector<BlockRun> badRuns_, emptyRuns_;
  bool haveTime_ = false;
  uint32_t first_ = 0, last_ = 0;
  bool haveLast_ = false;
  uint32_t lastGood_ = 0;  // the time of the last good block so far
};

// Cuts each channel's pictures, given in reading order with their times, into segments.
class SegmentBuilder {
 public:
  explicit SegmentBuilder(uint32_t gapSeconds) : gap_(gapSeconds) {}
  void Add(int channel, uint32_t time);
  // The segments by channel, then in reading order.
  std::vector<SurveySegment> Finish() const;

 private:
  uint32_t gap_;
  std::vector<SurveySegment> perChannel_[kSurveyChannels];
};

}  // namespace evidence
