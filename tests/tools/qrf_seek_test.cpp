// qrf seek, and --from/--to of frames and decode, from the outside: a recording with a gap in
// time, the same recording as a disk image that wrapped around, and the plain listing cut by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "stream/block_header.h"
#include "stream/frame_time.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/time_text.h"

namespace orvane::test {
namespace {

const std::string kQrf = ORVANE_QRF_PATH;

// Field `k` (from 0) of a TAB-separated line.
std::string Field(const std::string& line, int k) {
  size_t start = 0;
  for (int i = 0; i < k; ++i) start = line.find('\t', start) + 1;
  return line.substr(start, line.find('\t', start) - start);
}
std::string WithoutIndex(const std::string& line) { return line.substr(line.find('\t')); }

class QrfSeek : public ::testing::Test {
 protected:
  static constexpr uint32_t kStart = 1767225600;  // 2026-01-01 00:00:00 UTC
  static constexpr uint32_t kGapAfter = 150;      // blocks from here on were written ten minutes later

  void SetUp() override {
    plain_ = dir_.File("rec.QRF");
    const CommandResult s = RunCommand({kQrf, "synth", "--out", plain_, "--start-time", std::to_string(kStart)});
    ASSERT_EQ(s.exitCode, 0) << s.err;
    file_ = std::vector<uint8_t>();
    {
      const std::string bytes = ReadAll(plain_);
      file_.assign(bytes.begin(), bytes.end());
    }
    blocks_ = file_.size() / stream::kBlockSize;
    ASSERT_GT(blocks_, kGapAfter + 20);
    // A gap in time: the recorder paused for ten minutes.
    for (size_t b = 0; b < blocks_; ++b) {
      uint8_t* h = file_.data() + b * stream::kBlockSize;
      const stream::BlockHeader old = stream::ParseBlockHeader(h, false);
      times_.push_back(old.time + (b >= kGapAfter ? 600 : 0));
      stream::WriteBlockHeader(h, times_.back(), old.channelMask, old.gap, false);
    }
    WriteFile(plain_, file_);
  }

  // The first block at or after `time` in order `order` (block indexes), or the last.
  size_t Expected(const std::vector<size_t>& order, uint32_t time) const {
    for (size_t b : order)
      if (times_[b] >= time) return b;
    return order.back();
  }

  TempDir dir_;
  std::string plain_;
  std::vector<uint8_t> file_;
  size_t blocks_ = 0;
  std::vector<uint32_t> times_;
};

TEST_F(QrfSeek, FindsTheBlockInARecordingAndInARingDiskImage) {
  // The disk image: the same blocks rotated so that the newest come first, word-swapped.
  const size_t wrap = 100;
  std::vector<uint8_t> disk = file_;
  std::rotate(disk.begin(), disk.begin() + static_cast<ptrdiff_t>(wrap * stream::kBlockSize), disk.end());
  stream::SwapWords(disk.data(), disk.size());
  const std::string image = dir_.File("disk.img");
  WriteFile(image, disk);

  std::vector<size_t> order(blocks_);
  for (size_t b = 0; b < blocks_; ++b) order[b] = b;
  const uint32_t last = times_.back();
  for (uint32_t time : {kStart - 3600, kStart, kStart + 2, times_[kGapAfter - 1], times_[kGapAfter - 1] + 1,
                        times_[kGapAfter] - 1, times_[kGapAfter], last, last + 1}) {
    SCOPED_TRACE(TimeText(time));
    const size_t b = Expected(order, time);
    const CommandResult r = RunCommand({kQrf, "seek", plain_, "--time", TimeText(time)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, std::to_string(b * stream::kBlockSize) + "\t" + TimeText(times_[b]) + "\n");

    // On the ring, block b of the recording sits at (b - wrap) mod count.
    const CommandResult d = RunCommand({kQrf, "seek", image, "--disk", "--time", TimeText(time)});
    EXPECT_EQ(d.exitCode, 0) << d.err;
    EXPECT_EQ(d.out, std::to_string((b + blocks_ - wrap) % blocks_ * stream::kBlockSize) + "\t" + TimeText(times_[b]) + "\n");
  }
}

TEST_F(QrfSeek, FromAndToCutThePlainListing) {
  const CommandResult all = RunCommand({kQrf, "frames", plain_});
  ASSERT_EQ(all.exitCode, 0) << all.err;
  const auto full = Lines(all.out);
  struct Case {
    std::optional<uint32_t> from, to;
  };
  const std::vector<Case> cases = {{kStart + 3, kStart + 5},
                                   {times_[kGapAfter - 1] + 1, std::nullopt},  // in the gap: on after it
                                   {std::nullopt, kStart + 2},
                                   {kStart - 60, times_[kGapAfter]},
                                   {times_.back() + 1, std::nullopt}};  // after the end: the last block
  for (const auto& c : cases) {
    std::vector<std::string> args = {kQrf, "frames", plain_};
    if (c.from) args.insert(args.end(), {"--from", TimeText(*c.from)});
    if (c.to) args.insert(args.end(), {"--to", TimeText(*c.to)});
    SCOPED_TRACE(args.size() > 3 ? args[3] + " " + args[4] : "");
    const CommandResult r = RunCommand(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto cut = Lines(r.out);

    // By hand: the listing starts with the first whole video frame that begins in the first
    // block at or after --from, that is after a frame that ended there...
    size_t begin = 0;
    if (c.from && *c.from > times_.back()) {
      // Past the end: whatever begins in the last block, the end of the listing.
      ASSERT_LE(cut.size(), full.size());
      begin = full.size() - cut.size();
      for (const auto& line : cut) EXPECT_EQ(Field(line, 6), TimeText(times_.back()));
    } else if (c.from && *c.from > times_[0]) {
      begin = full.size();
      for (size_t i = 1; i < full.size(); ++i)
        if (Field(full[i - 1], 6) >= TimeText(*c.from)) {
          begin = i;
          break;
        }
    }
    if (c.from && !cut.empty())
      while (begin < full.size() && Field(full[begin], 1) != "video") ++begin;
    // ...and where it ends: after the last frame at or before --to.
    size_t end = full.size();
    if (c.to)
      while (end > begin && Field(full[end - 1], 6) > TimeText(*c.to)) --end;
    ASSERT_LE(begin, end);
    ASSERT_EQ(cut.size(), end - begin);
    for (size_t i = 0; i < cut.size(); ++i) {
      EXPECT_EQ(Field(cut[i], 0), std::to_string(i));  // counted from 0 there
      EXPECT_EQ(WithoutIndex(cut[i]), WithoutIndex(full[begin + i]));
    }

    // decode shows a picture line (or more, for dual pictures) for each video frame of the cut.
    args[1] = "decode";
    args.push_back("--framemd5");
    const CommandResult d = RunCommand(args);
    ASSERT_EQ(d.exitCode, 0) << d.err;
    const auto pictures = Lines(d.out);
    const auto videos = std::count_if(cut.begin(), cut.end(), [](const std::string& l) { return Field(l, 1) == "video"; });
    EXPECT_EQ(pictures.empty() ? 0 : std::stoll(Field(pictures.back(), 0)) + 1, videos);
  }
}

TEST_F(QrfSeek, HelpAndBadTimes) {
  const CommandResult help = RunCommand({kQrf, "help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* command : {"info", "frames", "decode", "export", "seek", "synth", "record"})
    EXPECT_NE(help.out.find(std::string("qrf ") + command + " "), std::string::npos) << command;
  const CommandResult one = RunCommand({kQrf, "export", "--help"});
  EXPECT_EQ(one.exitCode, 0);
  EXPECT_EQ(one.out.rfind("usage: qrf export FILE", 0), 0u) << one.out;

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{kQrf, "seek", plain_}, {kQrf, "seek", plain_, "--time", "2026-01-01"},
        {kQrf, "frames", plain_, "--from", "2026-02-30 00:00:00"}, {kQrf, "frames", plain_, "--backward", "--to", TimeText(kStart)},
        {kQrf, "seek", dir_.File("missing.QRF"), "--time", TimeText(kStart)}}) {
    const CommandResult r = RunCommand(args);
    EXPECT_EQ(r.exitCode, 2) << args[2] << " " << args.back();
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
  }
  const std::string empty = dir_.File("empty.QRF");
  WriteFile(empty, std::vector<uint8_t>(3 * stream::kBlockSize, 0));
  const CommandResult none = RunCommand({kQrf, "seek", empty, "--time", TimeText(kStart)});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.err.find("no good block"), std::string::npos) << none.err;
}

}  // namespace
}  // namespace orvane::test
