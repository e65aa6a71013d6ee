// Finding a block by its time: plain recordings and rings, bad blocks where the bisection
// probes, times before, inside, on and after the recording, and the cost in blocks read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <tuple>

#include "stream/block_header.h"
#include "stream/recording_source.h"
#include "stream/time_seek.h"
#include "support/stream_fixture.h"
#include "support/temp_dir.h"

namespace orvane::stream {
namespace {

// Blocks made on demand from a rule (so a 4 GiB recording costs no memory); counts the reads
// and remembers where they went.
class SyntheticBlocks final : public BlockReader {
 public:
  using TimeOf = std::function<std::optional<uint32_t>(uint64_t index)>;  // nullopt: a bad block
  SyntheticBlocks(uint64_t count, TimeOf timeOf, bool bigEndian = false)
      : count_(count), timeOf_(std::move(timeOf)), bigEndian_(bigEndian) {}

  const uint8_t* ReadBlock(uint64_t offset) override {
    const uint64_t index = offset / kBlockSize;
    read.insert(index);
    if (index >= count_) return nullptr;
    const auto t = timeOf_(index);
    WriteBlockHeader(block_, t.value_or(0x12345678), 1, 0, bigEndian_);
    if (!t) block_[7] ^= 0x5A;
    return block_;
  }
  uint64_t Size() const { return count_ * kBlockSize; }

  std::set<uint64_t> read;

 private:
  uint64_t count_;
  TimeOf timeOf_;
  bool bigEndian_;
  uint8_t block_[kBlockSize] = {};
};

// A recording's block times: several blocks per second, and two gaps in time.
std::vector<uint32_t> TimesWithGaps(size_t count, uint32_t start) {
  std::vector<uint32_t> t(count);
  uint32_t now = start;
  for (size_t i = 0; i < count; ++i) {
    if (i == count / 3) now += 600;       // ten minutes without recording
    if (i == 2 * count / 3) now += 86400;  // the next day
    t[i] = now;
    if (i % 3 == 2) ++now;
  }
  return t;
}

// The answer by reading every block: ring order starts after the one fall in time.
uint64_t ExpectedIndex(const std::vector<std::optional<uint32_t>>& blocks, uint32_t time) {
  std::vector<uint64_t> good;
  for (uint64_t i = 0; i < blocks.size(); ++i)
    if (blocks[i]) good.push_back(i);
  size_t start = 0;
  for (size_t k = 1; k < good.size(); ++k)
    if (*blocks[good[k]] < *blocks[good[k - 1]]) start = k;
  std::rotate(good.begin(), good.begin() + static_cast<ptrdiff_t>(start), good.end());
  for (uint64_t i : good)
    if (*blocks[i] >= time) return i;
  return good.back();
}

struct Layout {
  const char* name;
  size_t rotate;             // blocks moved from the front to the back: a ring
  std::vector<size_t> bad;   // spoiled before rotating
  bool bigEndian = false;
};

TEST(TimeSeek, FindsTheFirstBlockAtOrAfterATimeInPlainRecordingsAndRings) {
  const size_t count = 999;
  const uint32_t start = 1260000000;
  const std::vector<uint32_t> times = TimesWithGaps(count, start);
  const std::vector<Layout> layouts = {
      {"plain", 0, {}},
      {"plain, format 6", 0, {}, true},
      {"ring", 400, {}},
      {"ring wrapped near the end", 990, {}},
      {"ring wrapped after the first block", 1, {}},
      {"plain with unused space at both ends", 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                                                  19, 20, 980, 981, 982, 983, 984, 985, 986, 987, 988, 989, 990,
                                                  991, 992, 993, 994, 995, 996, 997, 998}},
  };
  // On a gap, exactly on a time several blocks share, before, after, the very first and last.
  const std::vector<uint32_t> queries = {0,         start - 1,        start,           start + 1, times[500],
                                         times[501], times[332] + 1,   times[333] - 1,  times[700] + 5,
                                         times[count - 1], times[count - 1] + 1, 0xFFFFFFFFu};
  for (const auto& layout : layouts) {
    std::vector<std::optional<uint32_t>> blocks(times.begin(), times.end());
    for (size_t b : layout.bad) blocks[b].reset();
    std::rotate(blocks.begin(), blocks.begin() + static_cast<ptrdiff_t>(layout.rotate), blocks.end());
    for (uint32_t q : queries) {
      SCOPED_TRACE(std::string(layout.name) + ", time " + std::to_string(q));
      auto current = blocks;
      SyntheticBlocks reader(count, [&](uint64_t i) { return current[i]; }, layout.bigEndian);
      TimeSeeker seeker(reader, reader.Size() + 100, layout.bigEndian);  // a partial block at the end counts for nothing
      TimeSeekResult r;
      ASSERT_TRUE(seeker.Find(q, &r));
      const uint64_t expected = ExpectedIndex(current, q);
      EXPECT_EQ(r.block.position, expected * kBlockSize);
      EXPECT_EQ(r.block.time, *current[expected]);

      // Spoil every block the search looked at (except the answer) and ask again: it steps over them.
      for (uint64_t i : reader.read)
        if (i != expected && i < count) current[i].reset();
      SyntheticBlocks spoiled(count, [&](uint64_t i) { return current[i]; }, layout.bigEndian);
      TimeSeeker again(spoiled, spoiled.Size(), layout.bigEndian);
      ASSERT_TRUE(again.Find(q, &r));
      const uint64_t expectedNow = ExpectedIndex(current, q);
      EXPECT_EQ(r.block.position, expectedNow * kBlockSize);
    }
  }
}

TEST(TimeSeek, SpanIsTheOldestAndNewestBlockInRingOrder) {
  const std::vector<uint32_t> times = TimesWithGaps(300, 1500000000);
  for (size_t rotate : {size_t{0}, size_t{1}, size_t{150}, size_t{299}}) {
    SCOPED_TRACE(rotate);
    std::vector<uint32_t> ring = times;
    std::rotate(ring.begin(), ring.begin() + static_cast<ptrdiff_t>(rotate), ring.end());
    SyntheticBlocks reader(ring.size(), [&](uint64_t i) { return std::optional<uint32_t>(ring[i]); });
    TimeSeeker seeker(reader, reader.Size(), false);
    RecordingTimeSpan span;
    ASSERT_TRUE(seeker.Span(&span));
    const uint64_t oldest = (ring.size() - rotate) % ring.size();
    EXPECT_EQ(span.first.position, oldest * kBlockSize);
    EXPECT_EQ(span.first.time, times.front());
    EXPECT_EQ(span.last.position, ((oldest + ring.size() - 1) % ring.size()) * kBlockSize);
    EXPECT_EQ(span.last.time, times.back());
    EXPECT_EQ(span.ring, rotate != 0);
  }
}

TEST(TimeSeek, NothingGoodMeansNothingFound) {
  for (uint64_t count : {uint64_t{0}, uint64_t{1}, uint64_t{5000}}) {
    SyntheticBlocks reader(count, [](uint64_t) { return std::optional<uint32_t>(); });
    TimeSeeker seeker(reader, reader.Size(), false);
    TimeSeekResult r;
    RecordingTimeSpan span;
    EXPECT_FALSE(seeker.Find(1000, &r));
    EXPECT_FALSE(seeker.Span(&span));
  }
}

TEST(TimeSeek, BlocksReadGrowWithTheLogarithmOfTheSize) {
  // 2^20 blocks: a 4 GiB recording, one block every 10 ms; plain and as a ring.
  const uint64_t count = uint64_t{1} << 20;
  for (uint64_t rotate : {uint64_t{0}, count / 3}) {
    SyntheticBlocks reader(count, [&](uint64_t i) {
      return std::optional<uint32_t>(1600000000u + static_cast<uint32_t>(((i + rotate) % count) / 100));
    });
    TimeSeeker seeker(reader, reader.Size(), false);
    TimeSeekResult r;
    ASSERT_TRUE(seeker.Find(1600000000u + 5000, &r));
    EXPECT_EQ(r.block.position, ((500000 + count - rotate) % count) * kBlockSize);
    // The two ends, and at most three bisections over the medium: where the wrap's second
    // begins, the oldest block, the time.
    EXPECT_LE(r.blocksRead, 2 + 3 * 21) << "rotate " << rotate;
  }
}

TEST(TimeSeek, CalendarTimesRoundTripThroughBlockTimes) {
  for (int32_t bias : {0, -3600, 18000, -45900}) {
    for (uint32_t t : {0u + 86400u, 951782400u /* 2000-02-29 */, 1260000000u, 4102444799u}) {
      FrameTime ft;
      BlockTimeToFrameTime(t, bias, &ft);
      EXPECT_EQ(FrameTimeToBlockTime(ft, bias), t) << bias << " " << t;
      char text[64];
      std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", ft.year, ft.month, ft.day, ft.hour, ft.minute,
                    ft.second);
      FrameTime parsed;
      ASSERT_TRUE(ParseFrameTime(text, &parsed)) << text;
      EXPECT_EQ(FrameTimeToBlockTime(parsed, bias), t);
      EXPECT_EQ(parsed.dayOfWeek, ft.dayOfWeek);
    }
  }
  FrameTime t;
  for (const char* bad : {"", "2009-12-01", "2009-12-01 00:00", "2009-12-01T00:00:00", "2009-13-01 00:00:00",
                          "2009-02-29 00:00:00", "2009-12-32 00:00:00", "2009-12-01 24:00:00", "2009-12-01 00:60:00",
                          "2009-12-01 00:00:00 ", "2009-1-01 00:00:00", "+009-12-01 00:00:00"})
    EXPECT_FALSE(ParseFrameTime(bad, &t)) << bad;
  EXPECT_TRUE(ParseFrameTime("2008-02-29 23:59:59", &t));
  // Before 1970 and far beyond 2106 a block cannot say: clamped to the ends.
  ASSERT_TRUE(ParseFrameTime("1900-01-01 00:00:00", &t));
  EXPECT_EQ(FrameTimeToBlockTime(t, 0), 0u);
  ASSERT_TRUE(ParseFrameTime("9999-01-01 00:00:00", &t));
  EXPECT_EQ(FrameTimeToBlockTime(t, 0), 0xFFFFFFFFu);
}

TEST(TimeSeek, OnAnOpenSourceOfADiskImageMadeIntoARing) {
  // A real recording: one video frame per block, block times one second apart.
  std::mt19937 rng(7);
  std::vector<test::TestFrame> frames;
  for (int i = 0; i < 40; ++i) frames.push_back(test::Video(4000, rng, i % 5 == 0 ? 0xF9 : 0xF8));
  test::RecordingOptions o;
  o.time = 1300000000;
  std::vector<uint8_t> file = test::PackFrames(frames, o);
  const size_t blocks = file.size() / kBlockSize;
  const size_t rotate = 17;
  std::rotate(file.begin(), file.begin() + static_cast<ptrdiff_t>(rotate * kBlockSize), file.end());
  SwapWords(file.data(), file.size());
  test::TempDir dir;
  const std::string path = dir.File("disk.img");
  test::WriteFile(path, file);

  RecordingSource source;
  ASSERT_EQ(source.Open(path, 1), 1);
  source.SetVideoFormat(5);
  RecordingTimeSpan span;
  ASSERT_TRUE(FindRecordingTimeSpan(source, &span));
  EXPECT_EQ(span.first.position, (blocks - rotate) * kBlockSize);
  EXPECT_EQ(span.first.time, 1300000000u);
  EXPECT_EQ(span.last.position, (blocks - rotate - 1) * kBlockSize);
  EXPECT_TRUE(span.ring);

  // The block written at +20 s is 3 blocks after the wrap: landing there, the source reads the
  // block's time and a whole frame.
  TimeSeekResult r;
  ASSERT_TRUE(FindBlockAtTime(source, 1300000000 + 20, &r));
  EXPECT_EQ(r.block.position, (20 - rotate) * kBlockSize);
  ASSERT_EQ(source.SetSeekTarget(r.block.position), 1);
  std::vector<uint8_t> buffer(kMaxFrameSize);
  EXPECT_GT(source.ReadAtSeekTarget(buffer.data()), 0u);
  // The frame that starts in the block ends in it or in the next one.
  FrameTime ft;
  ASSERT_EQ(source.GetFrameTime(&ft), 1);
  EXPECT_GE(FrameTimeToBlockTime(ft), r.block.time);
  EXPECT_LE(FrameTimeToBlockTime(ft), r.block.time + 1);

  RecordingSource closed;
  EXPECT_FALSE(FindBlockAtTime(closed, 0, &r));
}

}  // namespace
}  // namespace orvane::stream
