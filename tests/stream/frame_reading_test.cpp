// Reading frames out of recordings, forward and backward, through the recording source.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <memory>
#include <random>
#include <set>

#include "stream/recording_source.h"
#include "support/stream_fixture.h"
#include "support/temp_dir.h"

namespace orvane::stream {
namespace {

using test::Audio;
using test::PackFrames;
using test::RecordingOptions;
using test::TestFrame;
using test::Video;

struct Delivery {
  std::vector<uint8_t> bytes;
  bool audio;
  int kind;
  bool operator==(const Delivery&) const = default;
};

// Reads in one direction until a call delivers nothing and leaves the position alone.
std::vector<Delivery> ReadAllOf(RecordingSource& source, uint8_t* buf, bool backward) {
  std::vector<Delivery> out;
  for (int guard = 0; guard < 100000; ++guard) {
    uint32_t n = 0;
    if (!stream::ReadOrEnd(source, buf, backward, &n)) return out;
    if (n != 0)
      out.push_back({std::vector<uint8_t>(buf, buf + n), source.LastFrameIsAudio(),
                     source.LastFrameIsAudio() ? source.LastAudioKind() : -1});
  }
  ADD_FAILURE() << "reading never ended";
  return out;
}

class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& file, int format = 5, int disk = 0) {
    path_ = dir_.File("rec.QRF");
    test::WriteFile(path_, file);
    EXPECT_EQ(source_.Open(path_, disk), 1);
    source_.SetVideoFormat(format);
  }

  std::vector<Delivery> ReadAll(bool backward) { return ReadAllOf(source_, buf_.get(), backward); }

  uint32_t Next() { return source_.ReadNext(buf_.get()); }
  uint32_t Previous() { return source_.ReadPrevious(buf_.get()); }
  std::vector<uint8_t> Last(uint32_t n) const { return {buf_.get(), buf_.get() + n}; }

  RecordingSource& Source() { return source_; }
  const std::string& Path() const { return path_; }

 private:
  test::TempDir dir_;
  std::string path_;
  RecordingSource source_;
  std::unique_ptr<uint8_t[]> buf_{new uint8_t[kMaxFrameSize]};
};

// The frames a reader should deliver: every frame but the last (which no start code ends),
// leaving out empty audio frames, and those whose bytes up to the end of the next start code
// touch a bad block.
std::vector<Delivery> Expected(const std::vector<TestFrame>& frames, const std::set<uint64_t>& badBlocks = {}) {
  std::vector<Delivery> out;
  uint64_t start = 0;
  for (size_t i = 0; i + 1 < frames.size(); ++i) {
    const uint64_t next = start + 4 + frames[i].body.size();
    bool touched = false;
    for (uint64_t b : badBlocks) {
      const uint64_t lo = b * kBlockPayloadSize, hi = lo + kBlockPayloadSize;
      if (start < hi && next + 4 > lo) touched = true;
    }
    const auto bytes = frames[i].Delivered();
    if (!touched && !bytes.empty())
      out.push_back({bytes, frames[i].IsAudio(), frames[i].IsAudio() ? frames[i].code - 0xFA : -1});
    start = next;
  }
  return out;
}

RecordingOptions WithBadBlocks(std::vector<uint64_t> bad) {
  RecordingOptions o;
  o.badBlocks = std::move(bad);
  return o;
}
RecordingOptions BigEndianWithMask(uint16_t mask) {
  RecordingOptions o;
  o.bigEndian = true;
  o.mask = mask;
  return o;
}
RecordingOptions WordSwapped() {
  RecordingOptions o;
  o.wordSwapped = true;
  return o;
}
RecordingOptions MaskAndGap(uint16_t mask, uint8_t gap) {
  RecordingOptions o;
  o.mask = mask;
  o.gap = gap;
  return o;
}

std::vector<Delivery> Reversed(std::vector<Delivery> v) { return {v.rbegin(), v.rend()}; }

std::vector<TestFrame> RandomFrames(std::mt19937& rng, int count) {
  std::vector<TestFrame> frames;
  std::uniform_int_distribution<int> kind(0, 9), small(0, 700), large(0, 20000);
  for (int i = 0; i < count; ++i) {
    const int k = kind(rng);
    if (k < 4) frames.push_back(Audio(static_cast<size_t>(small(rng)), rng, k));
    else frames.push_back(Video(static_cast<size_t>(large(rng)), rng, k == 9 ? 0xF9 : 0xF8));
  }
  return frames;
}

TEST(FrameReading, RandomRecordingsReadTheSameBothWays) {
  std::mt19937 rng(7);
  for (int round = 0; round < 12; ++round) {
    const auto frames = RandomFrames(rng, 60);
    std::set<uint64_t> bad;
    RecordingOptions o;
    if (round % 2 == 1) {
      std::uniform_int_distribution<uint64_t> pick(0, test::StreamOf(frames).size() / kBlockPayloadSize);
      for (int i = 0; i < 4; ++i) bad.insert(pick(rng));
      o.badBlocks.assign(bad.begin(), bad.end());
    }
    Reader r(PackFrames(frames, o));
    const auto expected = Expected(frames, bad);
    EXPECT_EQ(r.ReadAll(false), expected) << "round " << round;
    EXPECT_EQ(r.ReadAll(true), Reversed(expected)) << "round " << round;
  }
}

// Start codes whose bytes a block header splits, forward and backward.
TEST(FrameReading, StartCodesSplitByAHeader) {
  std::mt19937 rng(1);
  for (int before : {1, 2, 3}) {
    for (uint8_t code : {0xF8, 0xFB}) {
      // The first frame fills the first payload so that the second start code has `before`
      // bytes at the end of block 0.
      const size_t firstBody = kBlockPayloadSize - 4 - before;
      const std::vector<TestFrame> frames = {Video(firstBody, rng), {code, test::RandomBody(rng, 300)},
                                             Video(50, rng)};
      Reader r(PackFrames(frames));
      const auto expected = Expected(frames);
      ASSERT_EQ(expected.size(), 2u);
      EXPECT_EQ(r.ReadAll(false), expected) << before << " bytes before the boundary";
      EXPECT_EQ(r.ReadAll(true), Reversed(expected)) << before << " bytes before the boundary";
    }
  }
}

TEST(FrameReading, BadBlockBeforeAcrossAndAfterFrames) {
  std::mt19937 rng(3);
  // Three blocks of small frames, then a frame across blocks 3-4, then small frames again.
  std::vector<TestFrame> frames;
  for (int i = 0; i < 30; ++i) frames.push_back(Video(390, rng));
  frames.push_back(Video(6000, rng));
  for (int i = 0; i < 30; ++i) frames.push_back(Audio(300, rng));
  const size_t blocks = test::StreamOf(frames).size() / kBlockPayloadSize + 1;
  for (uint64_t bad : {uint64_t{0}, uint64_t{3}, uint64_t{4}, uint64_t{blocks - 1}}) {
    Reader r(PackFrames(frames, WithBadBlocks({bad})));
    const auto expected = Expected(frames, {bad});
    EXPECT_LT(expected.size(), Expected(frames).size());
    EXPECT_EQ(r.ReadAll(false), expected) << "bad block " << bad;
    EXPECT_EQ(r.ReadAll(true), Reversed(expected)) << "bad block " << bad;
  }
}

TEST(FrameReading, ABadBlockIsSkippedInOneCall) {
  std::mt19937 rng(4);
  const std::vector<TestFrame> frames = {Video(100, rng), Video(9000, rng), Video(100, rng), Video(100, rng)};
  Reader r(PackFrames(frames, WithBadBlocks({1})));
  EXPECT_EQ(r.Next(), 104u);  // the first frame ends in block 0
  EXPECT_EQ(r.Next(), 0u);    // the second runs into block 1: dropped
  EXPECT_EQ(r.Source().GetPosition(), 2 * kBlockSize) << "the next call starts after the bad block";
  EXPECT_EQ(r.Next(), 104u) << "scanning goes on with the first start code after the bad block";
}

TEST(FrameReading, ShortAudioFrames) {
  std::mt19937 rng(5);
  // Audio frames with 2, 1 and 0 bytes after their start code: all deliver nothing, the
  // first one as a frame of length 0.
  const std::vector<TestFrame> frames = {Video(10, rng), {0xFA, {7, 7}}, {0xFC, {7}}, {0xFD, {}}, Video(10, rng),
                                         Video(10, rng)};
  Reader r(PackFrames(frames));
  EXPECT_EQ(r.Next(), 14u);
  EXPECT_EQ(r.Next(), 0u);
  EXPECT_TRUE(r.Source().LastFrameLength() == 0);
  EXPECT_EQ(r.Next(), 0u);
  EXPECT_EQ(r.Next(), 0u);
  EXPECT_EQ(r.Next(), 14u);
  EXPECT_EQ(r.ReadAll(true), Reversed(Expected(frames)));
}

TEST(FrameReading, EndOfDataAndDirectionChanges) {
  std::mt19937 rng(6);
  const std::vector<TestFrame> frames = {Video(100, rng), Audio(40, rng, 1), Video(200, rng), Video(300, rng)};
  Reader r(PackFrames(frames));
  const auto all = Expected(frames);
  ASSERT_EQ(r.ReadAll(false), all);
  const uint64_t end = r.Source().GetPosition();
  EXPECT_EQ(end, kBlockSize) << "a forward read stops at the block where the data ran out";
  EXPECT_EQ(r.Next(), 0u);
  EXPECT_EQ(r.Source().GetPosition(), end);

  // Backward from the end: the last complete frame first.
  uint32_t n = r.Previous();
  EXPECT_EQ(r.Last(n), all[2].bytes);
  n = r.Previous();
  EXPECT_EQ(r.Last(n), all[1].bytes);
  EXPECT_TRUE(r.Source().LastFrameIsAudio());
  EXPECT_EQ(r.Source().LastAudioKind(), 1);
  // Turning forward again delivers the frame after the one just read.
  n = r.Next();
  EXPECT_EQ(r.Last(n), all[2].bytes);
  // And turning back delivers that same frame again.
  n = r.Previous();
  EXPECT_EQ(r.Last(n), all[2].bytes);

  // Backward from position 0 delivers nothing.
  r.Source().SetPosition(0);
  EXPECT_EQ(r.Previous(), 0u);
  EXPECT_EQ(r.Source().GetPosition(), 0u);
}

TEST(FrameReading, OverlongFramesAreCut) {
  std::mt19937 rng(8);
  const std::vector<TestFrame> frames = {Video(200000, rng), Audio(150000, rng), Video(10, rng)};
  Reader r(PackFrames(frames));
  const auto video = frames[0].Delivered();
  uint32_t n = r.Next();
  ASSERT_EQ(n, kMaxFrameSize - 4) << "the first 131072 bytes are kept, less the 4 of the next code";
  EXPECT_EQ(r.Last(n), std::vector<uint8_t>(video.begin(), video.begin() + n));
  n = r.Next();
  EXPECT_EQ(n, kMaxFrameSize - 10);
  EXPECT_TRUE(r.Source().LastFrameIsAudio());

  n = r.Previous();  // turning back: the audio frame again, its last 131072 bytes
  EXPECT_EQ(n, kMaxFrameSize - 6);
  n = r.Previous();
  ASSERT_EQ(n, kMaxFrameSize) << "backward keeps the last 131072 bytes";
  EXPECT_EQ(r.Last(n), std::vector<uint8_t>(video.end() - kMaxFrameSize, video.end()));
}

// Large frames, many of them lying across the edges of the source's read-ahead, and audio
// frames whose skipped opening bytes cross a block boundary: going backward the scanner
// holds pieces of a frame in the read-ahead and must copy them out before it moves.
TEST(FrameReading, LargeFramesAcrossTheReadAhead) {
  std::mt19937 rng(12);
  std::vector<TestFrame> frames;
  std::uniform_int_distribution<int> size(60000, 130000);
  for (int i = 0; i < 24; ++i) {
    frames.push_back(Video(static_cast<size_t>(size(rng)), rng, i % 5 == 0 ? 0xF9 : 0xF8));
    frames.push_back(Audio(static_cast<size_t>(3 + i * 171 % 4000), rng, i % 4));
  }
  const auto expected = Expected(frames);
  for (const int disk : {0, 1}) {
    Reader r(PackFrames(frames, disk ? WordSwapped() : RecordingOptions{}), 5, disk);
    EXPECT_EQ(r.ReadAll(false), expected) << "disk " << disk;
    EXPECT_EQ(r.ReadAll(true), Reversed(expected)) << "disk " << disk;
    // Back and forth from the middle, beside the same bytes read from memory (never read ahead):
    // each turn leaves windows read ahead the other way, which must not be served.
    const std::vector<uint8_t> file = PackFrames(frames, disk ? WordSwapped() : RecordingOptions{});
    RecordingSource m;
    ASSERT_EQ(m.OpenMemory(file.data(), file.size(), disk), 1);
    m.SetVideoFormat(5);
    std::unique_ptr<uint8_t[]> buf(new uint8_t[kMaxFrameSize]);
    r.Source().SetPosition(file.size() / 2);
    m.SetPosition(file.size() / 2);
    int step = 0;
    for (const int run : {5, -9, 3, -14, 20, -2, 6}) {
      for (int k = 0; k < std::abs(run); ++k, ++step) {
        const uint32_t n = run > 0 ? r.Next() : r.Previous();
        const uint32_t want = run > 0 ? m.ReadNext(buf.get()) : m.ReadPrevious(buf.get());
        ASSERT_EQ(r.Last(n), std::vector<uint8_t>(buf.get(), buf.get() + want)) << "disk " << disk << " step " << step;
        ASSERT_EQ(r.Source().GetPosition(), m.GetPosition()) << "disk " << disk << " step " << step;
      }
    }
  }
}

// A recording that is still being written: what has been read ahead must not hide the blocks
// that arrive later.
TEST(RecordingSource, FileThatGrowsWhileRead) {
  std::mt19937 rng(14);
  std::vector<TestFrame> frames;
  for (int i = 0; i < 60; ++i) frames.push_back(Video(static_cast<size_t>(40000 + i * 997 % 30000), rng, 0xF8));
  const std::vector<uint8_t> file = PackFrames(frames);
  const size_t cut = (file.size() / kBlockSize / 2) * kBlockSize + 5;
  ASSERT_GT(cut, 4 * RecordingSource::kReadWindowSize);
  Reader r({file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut)});
  auto got = r.ReadAll(false);
  ASSERT_FALSE(got.empty());
  ASSERT_LT(got.size(), frames.size() - 1);
  FILE* f = std::fopen(r.Path().c_str(), "ab");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(file.data() + cut, 1, file.size() - cut, f), file.size() - cut);
  ASSERT_EQ(std::fclose(f), 0);
  const auto rest = r.ReadAll(false);
  // The frame being collected when the data ended is dropped, as at any end of the data; all
  // the others come, each once.
  const auto expected = Expected(frames);
  ASSERT_EQ(got.size() + 1 + rest.size(), expected.size());
  EXPECT_EQ(got, std::vector<Delivery>(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(got.size())));
  EXPECT_EQ(rest, std::vector<Delivery>(expected.end() - static_cast<std::ptrdiff_t>(rest.size()), expected.end()));
}

TEST(FrameReading, FormatSixAndDiskImages) {
  std::mt19937 rng(9);
  const std::vector<TestFrame> frames = RandomFrames(rng, 40);
  const auto expected = Expected(frames);
  {
    Reader r(PackFrames(frames, BigEndianWithMask(0x0003)), 6);
    EXPECT_EQ(r.ReadAll(false), expected);
    EXPECT_EQ(r.Source().GetChannelMask(), 0x0003);
    EXPECT_EQ(r.ReadAll(true), Reversed(expected));
    EXPECT_EQ(r.Source().GetChannelMask(), 0x0003) << "backward keeps the mask in host order too";
  }
  {
    Reader r(PackFrames(frames, WordSwapped()), 5, 1);
    EXPECT_TRUE(r.Source().IsDisk());
    EXPECT_EQ(r.ReadAll(false), expected);
    EXPECT_EQ(r.ReadAll(true), Reversed(expected));
  }
  {
    Reader r(PackFrames(frames, WordSwapped()), 5, 0);
    EXPECT_TRUE(r.ReadAll(false).empty()) << "a swapped image read as a file fails every checksum";
  }
}

// The fuzzers read recordings from memory: that must read exactly as the file does, plain and
// word-swapped, both ways.
TEST(FrameReading, MemoryReadsAsTheFileDoes) {
  std::mt19937 rng(31);
  const std::vector<TestFrame> frames = RandomFrames(rng, 40);
  std::unique_ptr<uint8_t[]> buf(new uint8_t[kMaxFrameSize]);
  for (const int disk : {0, 1}) {
    const std::vector<uint8_t> file = PackFrames(frames, disk ? WordSwapped() : RecordingOptions{});
    Reader r(file, 5, disk);
    RecordingSource m;
    ASSERT_EQ(m.OpenMemory(file.data(), file.size(), disk), 1);
    m.SetVideoFormat(5);
    EXPECT_EQ(m.GetSize(), file.size());
    const auto forward = r.ReadAll(false);
    ASSERT_FALSE(forward.empty());
    EXPECT_EQ(ReadAllOf(m, buf.get(), false), forward) << "disk " << disk;
    EXPECT_EQ(ReadAllOf(m, buf.get(), true), r.ReadAll(true)) << "disk " << disk;
  }
}

// A source opened on another recording starts afresh: the time, gap and mask of the one
// before must not show for a recording that has no good header at all.
TEST(RecordingSource, ReopeningForgetsTheLastRecording) {
  std::mt19937 rng(32);
  Reader r(PackFrames({Video(5000, rng), Video(10, rng), Video(10, rng)}, MaskAndGap(0x8001, 3)));
  ASSERT_GT(r.Next(), 0u);
  FrameTime t;
  ASSERT_EQ(r.Source().GetFrameTime(&t), 1);
  const std::vector<uint8_t> junk(2 * kBlockSize, 0x5A);
  ASSERT_EQ(r.Source().OpenMemory(junk.data(), junk.size(), 0), 1);
  EXPECT_EQ(r.Source().GetGap(), 0);
  EXPECT_EQ(r.Source().GetChannelMask(), 0);
  EXPECT_EQ(r.Source().GetFrameTime(&t), 0);
  EXPECT_EQ(r.Next(), 0u);
  EXPECT_EQ(r.Source().GetFrameTime(&t), 0) << "no good header in this recording";
}

TEST(FrameReading, BlockValuesAndTime) {
  std::mt19937 rng(10);
  const std::vector<TestFrame> frames = {Video(5000, rng), Video(10, rng), Video(10, rng)};
  Reader r(PackFrames(frames, MaskAndGap(0x8001, 3)));
  FrameTime t;
  EXPECT_EQ(r.Source().GetFrameTime(&t), 0) << "no time before a header was read";
  ASSERT_GT(r.Next(), 0u);
  EXPECT_EQ(r.Source().GetGap(), 3);
  EXPECT_EQ(r.Source().GetChannelMask(), 0x8001);
  ASSERT_EQ(r.Source().GetFrameTime(&t), 1);
  FrameTime blockOne;
  BlockTimeToFrameTime(0x4B145C80 + 1, &blockOne);
  EXPECT_EQ(t.second, blockOne.second) << "forward: the block where the frame ended";
}

TEST(RecordingSource, PositionsAndSeeks) {
  std::mt19937 rng(11);
  std::vector<TestFrame> frames;
  for (int i = 0; i < 20; ++i) {
    frames.push_back(Audio(500, rng));
    frames.push_back(Video(1500, rng));
  }
  Reader r(PackFrames(frames));
  RecordingSource& s = r.Source();
  const uint64_t size = s.GetSize();
  ASSERT_EQ(size % kBlockSize, 0u);

  s.SetPosition(size);
  EXPECT_EQ(s.GetPosition(), 0u) << "a position at the size is ignored";
  s.SetPosition(size - 1);
  EXPECT_EQ(s.GetPosition(), size - 1);
  // Reading goes on from the position set.
  std::vector<uint8_t> first(kMaxFrameSize), later(kMaxFrameSize);
  uint32_t firstLength = 0, laterLength = 0;
  s.SetPosition(0);
  ASSERT_TRUE(ReadOrEnd(s, first.data(), false, &firstLength));
  s.SetPosition(3 * kBlockSize);
  ASSERT_TRUE(ReadOrEnd(s, later.data(), false, &laterLength));
  EXPECT_GT(s.GetPosition(), 3 * kBlockSize);
  EXPECT_NE(std::vector<uint8_t>(later.begin(), later.begin() + laterLength),
            std::vector<uint8_t>(first.begin(), first.begin() + firstLength));

  EXPECT_EQ(s.SetSeekTarget(size), 0);
  EXPECT_EQ(s.SetSeekTarget(size - 1), 1);
  EXPECT_EQ(r.Source().ReadAtSeekTarget(nullptr), 0u) << "the last byte is no place to seek to";

  // A seek into block 2 delivers the first video frame whose start code follows that block's
  // header, passing over audio frames.
  ASSERT_EQ(s.SetSeekTarget(2 * kBlockSize + 1234), 1);
  std::unique_ptr<uint8_t[]> buf(new uint8_t[kMaxFrameSize]);
  const uint32_t n = s.ReadAtSeekTarget(buf.get());
  ASSERT_EQ(n, 1504u);
  // Which frame: the first video frame starting at or after the payload of block 2.
  const auto stream = test::StreamOf(frames);
  uint64_t pos = 0;
  size_t expectIndex = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    if (!frames[i].IsAudio() && pos >= 2 * kBlockPayloadSize) {
      expectIndex = i;
      break;
    }
    pos += 4 + frames[i].body.size();
  }
  EXPECT_EQ(std::vector<uint8_t>(buf.get(), buf.get() + n), frames[expectIndex].Delivered());
}

TEST(RecordingSource, EmptyMissingAndOddTargets) {
  test::TempDir dir;
  std::unique_ptr<uint8_t[]> buf(new uint8_t[kMaxFrameSize]);
  RecordingSource s;

  test::WriteFile(dir.File("empty.QRF"), {});
  ASSERT_EQ(s.Open(dir.File("empty.QRF"), 0), 1);
  EXPECT_EQ(s.GetSize(), 0u);
  EXPECT_EQ(s.ReadNext(buf.get()), 0u);
  EXPECT_EQ(s.ReadPrevious(buf.get()), 0u);
  EXPECT_EQ(s.SetSeekTarget(0), 0);
  EXPECT_EQ(s.ReadAtSeekTarget(buf.get()), 0u);

  EXPECT_EQ(s.Open(dir.File("missing.QRF"), 0), 0);
  EXPECT_EQ(s.IsOpen(), 0) << "the previous source is closed";
  EXPECT_EQ(s.GetPath(), "");
  EXPECT_EQ(s.ReadNext(buf.get()), 0u);
  FrameTime t;
  EXPECT_EQ(s.GetFrameTime(&t), 0);

  EXPECT_EQ(s.Open(dir.Path().string(), 0), 0) << "a directory is no recording";
  // A FIFO would block the open until some writer came; it is refused at once instead.
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  EXPECT_EQ(s.Open(dir.File("fifo"), 0), 0);
  EXPECT_EQ(s.Open("/dev/zero", 0), 0) << "a character device is no recording";

  // Random bytes and a partial last block: nothing delivered, nothing crashes.
  std::mt19937 rng(12);
  std::vector<uint8_t> junk(3 * kBlockSize + 100);
  for (auto& b : junk) b = static_cast<uint8_t>(rng());
  test::WriteFile(dir.File("junk.QRF"), junk);
  ASSERT_EQ(s.Open(dir.File("junk.QRF"), 0), 1);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(s.ReadNext(buf.get()), 0u);
  s.SetPosition(junk.size() - 1);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(s.ReadPrevious(buf.get()), 0u);
  EXPECT_EQ(s.GetPosition(), 0u);
}

TEST(RecordingSource, FileThatShrinksWhileOpen) {
  std::mt19937 rng(13);
  const auto frames = RandomFrames(rng, 80);
  Reader r(PackFrames(frames));
  for (int i = 0; i < 10; ++i) r.Next();
  ASSERT_EQ(::truncate(r.Path().c_str(), 2 * kBlockSize + 7), 0);
  const auto rest = r.ReadAll(false);
  EXPECT_LT(rest.size(), frames.size());
  const auto back = r.ReadAll(true);
  EXPECT_LE(back.size(), frames.size());
}

TEST(RecordingSource, PositionsBeyondFourGiB) {
  test::TempDir dir;
  const std::string path = dir.File("big.QRF");
  std::mt19937 rng(14);
  const std::vector<TestFrame> frames = {Video(3000, rng), Audio(200, rng, 2), Video(7000, rng), Video(10, rng)};
  const auto file = PackFrames(frames);
  const uint64_t far = (uint64_t{5} << 30) + 3 * kBlockSize;  // past 4 GiB, block aligned
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fseeko(f, static_cast<off_t>(far), SEEK_SET), 0);  // sparse: nothing before
    ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), f), file.size());
    std::fclose(f);
  }
  RecordingSource s;
  ASSERT_EQ(s.Open(path, 0), 1);
  s.SetVideoFormat(5);
  EXPECT_EQ(s.GetSize(), far + file.size());
  std::unique_ptr<uint8_t[]> buf(new uint8_t[kMaxFrameSize]);
  s.SetPosition(far);
  const auto expected = Expected(frames);
  for (const auto& e : expected) {
    const uint32_t n = s.ReadNext(buf.get());
    EXPECT_EQ(std::vector<uint8_t>(buf.get(), buf.get() + n), e.bytes);
  }
  for (auto it = expected.rbegin(); it != expected.rend(); ++it) {
    const uint32_t n = s.ReadPrevious(buf.get());
    EXPECT_EQ(std::vector<uint8_t>(buf.get(), buf.get() + n), it->bytes);
  }
  ASSERT_EQ(s.SetSeekTarget(far + 5), 1);
  EXPECT_EQ(s.ReadAtSeekTarget(buf.get()), 3004u);
}

}  // namespace
}  // namespace orvane::stream
