// The survey's pieces and its pass: segments cut by the gap, a source larger than the buffers
// that feed the hashes and the scan (its frames and bad runs straddle their edges), stopping
// early, and the kept copy that lets the viewer reopen a survey at once.
#include "evidence/survey.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>

#include "evidence/digest.h"
#include "evidence/survey_cache.h"
#include "evidence/survey_report.h"
#include "stream/block_header.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace {

using evidence::SurveySegment;
using orvane::stream::kBlockSize;

TEST(SurveySegments, GapClockBackAndChannelsApart) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, uint32_t>> pictures;  // channel, time, in reading order
    std::vector<SurveySegment> segments;
  };
  const std::vector<Case> cases = {
      {"a step of exactly the gap joins", {{0, 100}, {0, 105}, {0, 115}}, {{0, 100, 115, 3}}},
      {"one second over splits", {{0, 100}, {0, 111}}, {{0, 100, 100, 1}, {0, 111, 111, 1}}},
      {"the same second joins", {{3, 100}, {3, 100}}, {{3, 100, 100, 2}}},
      {"a clock set back splits, even by one second", {{0, 100}, {0, 99}, {0, 100}}, {{0, 100, 100, 1}, {0, 99, 100, 2}}},
      {"each channel by itself, listed by channel",
       {{5, 100}, {1, 100}, {5, 200}, {1, 101}},
       {{1, 100, 101, 2}, {5, 100, 100, 1}, {5, 200, 200, 1}}},
      {"channels outside 0-15 are not counted", {{16, 100}, {-1, 100}}, {}},
  };
  for (const auto& c : cases) {
    evidence::SegmentBuilder b(10);
    for (auto [channel, time] : c.pictures) b.Add(channel, time);
    EXPECT_EQ(b.Finish(), c.segments) << c.what;
  }
}

TEST(SurveyBlocks, RunsOfBadAndEmptyBlocksAsStoredOnADisk) {
  std::vector<uint8_t> good(kBlockSize, 0x33), bad(kBlockSize, 0x33), empty(kBlockSize, 0);
  orvane::stream::WriteBlockHeader(good.data(), 5000, 1, 1, false);
  orvane::stream::SwapWords(good.data(), kBlockSize);  // as a disk stores it
  std::vector<const std::vector<uint8_t>*> layout = {&empty, &good, &bad, &bad, &good, &empty, &empty, &bad};
  evidence::BlockTally tally(true, false);
  for (size_t i = 0; i < layout.size(); ++i) tally.Add(layout[i]->data(), i * kBlockSize);
  evidence::SurveyResult r;
  tally.Finish(&r);
  EXPECT_EQ(r.goodBlocks, 2u);
  EXPECT_EQ(r.badBlocks, 3u);
  EXPECT_EQ(r.emptyBlocks, 3u);
  EXPECT_EQ(r.badRuns, (std::vector<evidence::BlockRun>{{2 * kBlockSize, 2, true, 5000}, {7 * kBlockSize, 1, true, 5000}}));
  EXPECT_EQ(r.emptyRuns, (std::vector<evidence::BlockRun>{{0, 1, false, 0}, {5 * kBlockSize, 2, true, 5000}}));
  // Unswapped, the same good block fails its check.
  evidence::BlockTally file(false, false);
  file.Add(good.data(), 0);
  file.Finish(&r);
  EXPECT_EQ(r.badBlocks, 1u);
}

class SurveyPass : public ::testing::Test {
 protected:
  static constexpr int kCopies = 7;
  static constexpr uint32_t kShift = 1000;

  // One synthesized recording, and seven copies of it one after another, each written a
  // thousand seconds after the one before: about 11 MB, across several of the survey's buffers.
  static void SetUpTestSuite() {
    dir_ = new orvane::test::TempDir;
    one_ = dir_->File("one.QRF");
    const auto s = orvane::test::RunCommand({ORVANE_QRF_PATH, "synth", "--out", one_, "--start-time", "1767225600"});
    ASSERT_EQ(s.exitCode, 0) << s.err;
    const std::string bytes = orvane::test::ReadAll(one_);
    ASSERT_EQ(bytes.size() % kBlockSize, 0u);
    for (int k = 0; k < kCopies; ++k) {
      std::vector<uint8_t> copy(bytes.begin(), bytes.end());
      for (size_t b = 0; b < copy.size(); b += kBlockSize) {
        const auto h = orvane::stream::ParseBlockHeader(copy.data() + b, false);
        orvane::stream::WriteBlockHeader(copy.data() + b, h.time + k * kShift, h.channelMask, h.gap, false);
      }
      many_.insert(many_.end(), copy.begin(), copy.end());
    }
    manyPath_ = dir_->File("many.QRF");
    orvane::test::WriteFile(manyPath_, many_);
  }
  static void TearDownTestSuite() { delete dir_; }

  static inline orvane::test::TempDir* dir_ = nullptr;
  static inline std::string one_, manyPath_;
  static inline std::vector<uint8_t> many_;
};

TEST_F(SurveyPass, ALargeSourceIsTheSumOfItsCopies) {
  // Bad blocks on both sides of the first buffer's edge (4 MiB) make one run.
  std::vector<uint8_t> spoiled = many_;
  const size_t edge = (size_t{4} << 20) / kBlockSize;
  for (size_t b : {edge - 1, edge}) spoiled[b * kBlockSize + 7] ^= 0x5A;
  spoiled.insert(spoiled.end(), 3 * kBlockSize, 0);  // empty at the end
  spoiled.insert(spoiled.end(), 77, 0x01);           // a partial block
  const std::string path = dir_->File("spoiled.QRF");
  orvane::test::WriteFile(path, spoiled);

  evidence::SurveyResult one, all;
  std::string error;
  ASSERT_EQ(evidence::Survey(one_, {}, &one, &error), evidence::SurveyStatus::kOk) << error;
  std::vector<uint64_t> progress;
  evidence::SurveyOptions options;
  options.progress = [&](uint64_t done, uint64_t total) {
    EXPECT_EQ(total, spoiled.size());
    progress.push_back(done);
  };
  ASSERT_EQ(evidence::Survey(path, options, &all, &error), evidence::SurveyStatus::kOk) << error;

  const evidence::FileDigests hashed = evidence::HashFile(path);
  EXPECT_EQ(all.sha256, hashed.sha256);
  EXPECT_EQ(all.md5, hashed.md5);
  EXPECT_EQ(all.bytes, spoiled.size());
  EXPECT_EQ(all.goodBlocks, kCopies * one.goodBlocks - 2);
  EXPECT_EQ(all.badRuns, (std::vector<evidence::BlockRun>{{(edge - 1) * kBlockSize, 2, true, all.badRuns[0].timeBefore}}));
  EXPECT_EQ(all.emptyRuns, (std::vector<evidence::BlockRun>{{many_.size(), 3, true, one.lastTime + (kCopies - 1) * kShift}}));
  EXPECT_EQ(all.firstTime, one.firstTime);
  EXPECT_EQ(all.lastTime, one.lastTime + (kCopies - 1) * kShift);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_GE(progress.size(), 2u);

  // Every channel's segments are the one copy's, seven times over, each a thousand seconds on;
  // except that the frames spoiled at the edge are missing from the copy that held them.
  std::vector<SurveySegment> expected;
  for (int c = 0; c < evidence::kSurveyChannels; ++c)
    for (int k = 0; k < kCopies; ++k)
      for (const auto& s : one.segments)
        if (s.channel == c) expected.push_back({c, s.start + k * kShift, s.end + k * kShift, s.pictures});
  ASSERT_EQ(all.segments.size(), expected.size());
  uint64_t missing = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(all.segments[i].channel, expected[i].channel);
    EXPECT_EQ(all.segments[i].start / kShift, expected[i].start / kShift);
    EXPECT_LE(all.segments[i].pictures, expected[i].pictures);
    missing += expected[i].pictures - all.segments[i].pictures;
  }
  EXPECT_GE(missing, 1u);
  EXPECT_LE(missing, 8u);  // two blocks hold only a few pictures

  // Unspoiled, the copies add up exactly.
  evidence::SurveyResult clean;
  ASSERT_EQ(evidence::Survey(manyPath_, {}, &clean, &error), evidence::SurveyStatus::kOk) << error;
  EXPECT_EQ(clean.segments, expected);
  EXPECT_EQ(clean.haveOldest, true);
  EXPECT_EQ(clean.oldest, 0u);
}

TEST_F(SurveyPass, StopsWhenCancelled) {
  std::atomic<bool> cancel{false};
  evidence::SurveyOptions options;
  options.cancel = &cancel;
  options.progress = [&](uint64_t, uint64_t) { cancel = true; };
  evidence::SurveyResult r;
  std::string error;
  EXPECT_EQ(evidence::Survey(manyPath_, options, &r, &error), evidence::SurveyStatus::kCancelled);
  EXPECT_EQ(evidence::Survey(dir_->File("missing"), {}, &r, &error), evidence::SurveyStatus::kCannotOpen);
  EXPECT_FALSE(error.empty());
}

TEST_F(SurveyPass, KeptSurveyIsReadBackUntilTheSourceChanges) {
  evidence::SurveyResult r;
  std::string error;
  ASSERT_EQ(evidence::Survey(one_, {}, &r, &error), evidence::SurveyStatus::kOk);
  r.badRuns = {{4096, 2, true, r.firstTime + 3}, {65536, 1, false, 0}};  // as a damaged source would have
  const std::string folder = dir_->File("cache");
  evidence::SurveyCacheKey key{one_, false, 5, 10};
  ASSERT_TRUE(evidence::StoreCachedSurvey(folder, key, r, &error)) << error;
  evidence::SurveyResult back;
  ASSERT_TRUE(evidence::LoadCachedSurvey(folder, key, &back));
  EXPECT_EQ(back.path, r.path);
  EXPECT_EQ(back.sha256, r.sha256);
  EXPECT_EQ(back.segments, r.segments);
  EXPECT_EQ(back.badRuns, r.badRuns);
  EXPECT_EQ(evidence::SurveyTsv(back), evidence::SurveyTsv(r));

  // Another gap, or a source written since, is surveyed again.
  EXPECT_FALSE(evidence::LoadCachedSurvey(folder, {one_, false, 5, 11}, &back));
  EXPECT_FALSE(evidence::LoadCachedSurvey(folder, {one_, true, 5, 10}, &back));
  const auto later = std::filesystem::last_write_time(one_) + std::chrono::seconds(5);
  std::filesystem::last_write_time(one_, later);
  EXPECT_FALSE(evidence::LoadCachedSurvey(folder, key, &back));
}

TEST(SurveyTsv, RefusesWhatItDidNotWrite) {
  evidence::SurveyResult r;
  for (const char* text : {"", "source\tx\t1\n", "source\tx\tten\nsha256\ta\nmd5\tb\nblocks\t0\t0\t0\noldest\t-\nspan\t-\t-\n",
                           "source\tx\t1\nsha256\ta\nmd5\tb\nblocks\t0\t0\t0\noldest\t-\nspan\t-\t-\nsegment\t16\t-\t-\t1\n"})
    EXPECT_FALSE(evidence::ParseSurveyTsv(text, &r)) << text;
  EXPECT_TRUE(evidence::ParseSurveyTsv("source\ta\tb\t7\nsha256\ta\nmd5\tb\nblocks\t0\t0\t0\noldest\t-\nspan\t-\t-\n", &r));
  EXPECT_EQ(r.path, "a\tb");
}

}  // namespace
