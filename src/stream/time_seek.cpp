#include "stream/time_seek.h"

#include <algorithm>
#include <cctype>

#include "stream/block_header.h"
#include "stream/recording_source.h"
#include "stream/video_format.h"

namespace orvane::stream {
namespace {

// Blocks on either side of a bad probe that are looked at one by one before the search
// spreads out in doubling steps. Runs of bad blocks inside a recording are short; long ones
// (unused space, management areas of a disk) are crossed by the doubling steps in a few reads.
constexpr uint64_t kNearRadius = 8;

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool IsLeapYear(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

uint32_t FrameTimeToBlockTime(const FrameTime& t) { return FrameTimeToBlockTime(t, LocalStandardBias()); }

uint32_t FrameTimeToBlockTime(const FrameTime& t, int32_t biasSeconds) {
  const int64_t seconds = DaysFromCivil(t.year, t.month, t.day) * 86400 + int64_t{t.hour} * 3600 +
                          int64_t{t.minute} * 60 + t.second + biasSeconds;
  return static_cast<uint32_t>(std::clamp<int64_t>(seconds, 0, 0xFFFFFFFFll));
}

bool ParseFrameTime(const std::string& text, FrameTime* out) {
  // Exactly "YYYY-MM-DD HH:MM:SS".
  static constexpr char kShape[] = "dddd-dd-dd dd:dd:dd";
  if (text.size() != sizeof kShape - 1) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return false;
  }
  auto num = [&](size_t at, size_t len) {
    unsigned v = 0;
    for (size_t i = at; i < at + len; ++i) v = v * 10 + static_cast<unsigned>(text[i] - '0');
    return v;
  };
  static constexpr unsigned kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  FrameTime t;
  const unsigned year = num(0, 4), month = num(5, 2), day = num(8, 2);
  const unsigned hour = num(11, 2), minute = num(14, 2), second = num(17, 2);
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return false;
  if (day > kMonthDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0)) return false;
  t.year = static_cast<uint16_t>(year);
  t.month = static_cast<uint16_t>(month);
  t.day = static_cast<uint16_t>(day);
  t.hour = static_cast<uint16_t>(hour);
  t.minute = static_cast<uint16_t>(minute);
  t.second = static_cast<uint16_t>(second);
  t.dayOfWeek = static_cast<uint16_t>(((DaysFromCivil(year, month, day) % 7) + 11) % 7);  // 1970-01-01: Thursday
  *out = t;
  return true;
}

TimeSeeker::TimeSeeker(BlockReader& reader, uint64_t size, bool bigEndian)
    : reader_(reader), blocks_(size / kBlockSize), bigEndian_(bigEndian) {}

bool TimeSeeker::ReadTime(uint64_t index, uint32_t* time) {
  ++reads_;
  const uint8_t* block = reader_.ReadBlock(index * kBlockSize);
  if (block == nullptr) return false;
  const BlockHeader h = ParseBlockHeader(block, bigEndian_);
  if (!h.checksumOk) return false;
  *time = h.time;
  return true;
}

bool TimeSeeker::GoodNear(uint64_t mid, uint64_t lo, uint64_t hi, uint64_t* index, uint32_t* time) {
  auto take = [&](uint64_t i) {
    if (!ReadTime(i, time)) return false;
    *index = i;
    return true;
  };
  // One by one close to the probe, the nearer side first...
  for (uint64_t d = 0; d <= kNearRadius; ++d) {
    if (mid + d < hi && take(mid + d)) return true;
    if (d != 0 && mid >= lo + d && take(mid - d)) return true;
  }
  // ...then in doubling steps, ending with the two ends of the range, so that a long bad run
  // costs a few reads. A short island of good blocks deep inside a long bad run may be missed.
  bool upDone = mid + kNearRadius + 1 >= hi, downDone = mid < lo + kNearRadius + 1;
  for (uint64_t d = 2 * kNearRadius; !(upDone && downDone); d *= 2) {
    if (!upDone) {
      const uint64_t i = mid + d < hi && mid + d > mid ? mid + d : hi - 1;
      upDone = i == hi - 1;
      if (take(i)) return true;
    }
    if (!downDone) {
      const uint64_t i = mid >= lo + d ? mid - d : lo;
      downDone = i == lo;
      if (take(i)) return true;
    }
  }
  return false;
}

template <typename Pred>
bool TimeSeeker::LowerBound(uint64_t lo, uint64_t hi, Pred atOrAfter, uint64_t* index, uint32_t* time) {
  // Good blocks below lo fail the test, good blocks at or above hi pass it.
  bool found = false;
  while (lo < hi) {
    uint64_t g = 0;
    uint32_t t = 0;
    if (!GoodNear(lo + (hi - lo) / 2, lo, hi, &g, &t)) break;  // nothing good left in [lo, hi)
    if (atOrAfter(t)) {
      found = true;
      *index = g;
      *time = t;
      hi = g;
    } else {
      lo = g + 1;
    }
  }
  return found;
}

bool TimeSeeker::Ends() {
  if (haveEnds_) return !empty_;
  haveEnds_ = true;
  empty_ = true;
  if (blocks_ == 0) return false;
  // The first good block: a bisection whose test every block passes.
  if (!ReadTime(0, &firstTime_)) {
    if (!LowerBound(0, blocks_, [](uint32_t) { return true; }, &firstGood_, &firstTime_)) return false;
  }
  // The last good block: the mirror of that.
  lastGood_ = firstGood_;
  lastTime_ = firstTime_;
  if (blocks_ - 1 != firstGood_ && ReadTime(blocks_ - 1, &lastTime_)) {
    lastGood_ = blocks_ - 1;
  } else {
    uint64_t lo = firstGood_ + 1, hi = blocks_;
    uint64_t g = 0;
    uint32_t t = 0;
    while (lo < hi && GoodNear(lo + (hi - lo) / 2, lo, hi, &g, &t)) {
      lastGood_ = g;
      lastTime_ = t;
      lo = g + 1;
    }
  }
  empty_ = false;
  oldest_ = firstGood_;
  oldestTime_ = firstTime_;
  if (lastTime_ > firstTime_) return true;  // rising from the first block: not a ring
  // A ring wraps at the end of the medium, so its last block and its first are written one
  // right after the other, often in the same second. Find where the run of the first block's
  // second that ends the medium begins: back in doubling steps to a block of another second,
  // then a bisection.
  const uint32_t wrapTime = firstTime_;
  uint64_t tail = lastGood_ + 1;  // the run of the wrap's second at the end of the medium
  if (lastTime_ == wrapTime) {
    uint64_t from = lastGood_;
    for (uint64_t d = 1;; d *= 2) {
      const uint64_t i = lastGood_ - firstGood_ > d ? lastGood_ - d : firstGood_;
      uint32_t t = 0;
      if (ReadTime(i, &t) && t != wrapTime) {
        from = i;
        break;
      }
      if (i == firstGood_) return true;  // all one second: nothing to order
    }
    uint32_t t = 0;
    LowerBound(from, lastGood_ + 1, [wrapTime](uint32_t u) { return u == wrapTime; }, &tail, &t);
  }
  // The blocks after the wrap are no older than the first block, those of the previous lap
  // before the tail all older: the oldest is the first of those, or else the tail's first.
  if (!LowerBound(firstGood_ + 1, tail, [wrapTime](uint32_t t) { return t < wrapTime; }, &oldest_, &oldestTime_)) {
    if (tail <= lastGood_) oldest_ = tail;
  }
  return true;
}

bool TimeSeeker::Span(RecordingTimeSpan* out) {
  const uint32_t before = reads_;
  if (!Ends()) return false;
  RecordingTimeSpan s;
  s.first = {oldest_ * kBlockSize, oldestTime_};
  s.ring = oldest_ != firstGood_;
  s.last = {lastGood_ * kBlockSize, lastTime_};
  if (s.ring) {
    // The newest block is the last good one before the oldest.
    uint64_t lo = firstGood_, hi = oldest_, g = 0;
    uint32_t t = 0;
    while (lo < hi && GoodNear(lo + (hi - lo) / 2, lo, hi, &g, &t)) {
      s.last = {g * kBlockSize, t};
      lo = g + 1;
    }
  }
  s.blocksRead = reads_ - before;
  *out = s;
  return true;
}

bool TimeSeeker::Find(uint32_t time, TimeSeekResult* out) {
  const uint32_t before = reads_;
  if (!Ends()) return false;
  auto atOrAfter = [time](uint32_t t) { return t >= time; };
  uint64_t g = 0;
  uint32_t t = 0;
  bool found;
  if (oldest_ == firstGood_) found = LowerBound(firstGood_, lastGood_ + 1, atOrAfter, &g, &t);
  // In a ring the previous lap (from the oldest to the end of the medium) ends with the last
  // block's time; a later time lies in the part written after the wrap.
  else if (time <= lastTime_) found = LowerBound(oldest_, lastGood_ + 1, atOrAfter, &g, &t);
  else found = LowerBound(firstGood_, oldest_, atOrAfter, &g, &t);
  if (!found) {
    // After the newest block: land on the newest.
    RecordingTimeSpan span;
    Span(&span);
    g = span.last.position / kBlockSize;
    t = span.last.time;
  }
  out->block = {g * kBlockSize, t};
  out->blocksRead = reads_ - before;
  return true;
}

SingleBlockReader::SingleBlockReader() : block_(new uint8_t[kBlockSize]) {}

bool SingleBlockReader::Open(const std::string& path, bool disk, std::string* error) {
  disk_ = disk;
  return file_.Open(path, error);
}

const uint8_t* SingleBlockReader::ReadBlock(uint64_t offset) {
  if (file_.ReadAt(offset, block_.get(), kBlockSize) != kBlockSize) return nullptr;
  if (disk_) SwapWords(block_.get(), kBlockSize);
  return block_.get();
}

namespace {

template <typename Search>
bool OnSource(const RecordingSource& source, Search&& search) {
  if (!source.IsOpen()) return false;
  SingleBlockReader reader;
  if (!reader.Open(source.GetPath(), source.IsDisk())) return false;
  TimeSeeker seeker(reader, source.GetSize(), source.GetVideoFormat() == kKqc);
  return search(seeker);
}

}  // namespace

bool FindBlockAtTime(const RecordingSource& source, uint32_t time, TimeSeekResult* out) {
  return OnSource(source, [&](TimeSeeker& s) { return s.Find(time, out); });
}

bool FindRecordingTimeSpan(const RecordingSource& source, RecordingTimeSpan* out) {
  return OnSource(source, [&](TimeSeeker& s) { return s.Span(out); });
}

}  // namespace orvane::stream
