// qrf survey from the outside, against the listings of `qrf frames` and `qrf decode` and the
// system's own hash tools: a recording pieced together with a pause just under the gap and one
// just over it, channels that stop and resume, a clock set back, bad and empty blocks and a
// partial block at the end; and the same bytes as a recorder's disk that wrapped around.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "stream/block_header.h"
#include "stream/time_seek.h"
#include "support/find_program.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/time_text.h"

namespace orvane::test {
namespace {

const std::string kQrf = ORVANE_QRF_PATH;
constexpr uint32_t kStart = 1767225600;  // 2026-01-01 00:00:00 UTC
constexpr uint32_t kGap = 11;  // not the default, so that the option is exercised

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> f;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    f.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return f;
    start = tab + 1;
  }
}

uint32_t BlockTime(const std::string& text) {
  stream::FrameTime t;
  EXPECT_TRUE(stream::ParseFrameTime(text, &t)) << text;
  return stream::FrameTimeToBlockTime(t);
}

std::vector<std::string> Only(const std::vector<std::string>& lines, const std::string& key) {
  std::vector<std::string> out;
  for (const auto& l : lines)
    if (l.rfind(key + "\t", 0) == 0) out.push_back(l);
  return out;
}

struct Expected {
  std::vector<std::string> segments;  // "segment" lines
  std::vector<uint32_t> joins, splits;  // picture-to-picture steps forward in time, by outcome
  bool clockBack = false;
  int rejected = 0;  // frames decode refused
};

// The segments as the definition gives them, from what `qrf frames` and `qrf decode --framemd5`
// list: each picture's channel from decode, its time from the frame's line in frames.
Expected SegmentsFromListings(const std::string& path, bool disk) {
  std::vector<std::string> extra;
  if (disk) extra.push_back("--disk");
  std::vector<std::string> framesArgs = {kQrf, "frames", path}, decodeArgs = {kQrf, "decode", path, "--framemd5"};
  framesArgs.insert(framesArgs.end(), extra.begin(), extra.end());
  decodeArgs.insert(decodeArgs.end(), extra.begin(), extra.end());
  const CommandResult frames = RunCommand(framesArgs);
  const CommandResult decode = RunCommand(decodeArgs);
  EXPECT_EQ(frames.exitCode, 0) << frames.err;
  EXPECT_EQ(decode.exitCode, 0) << decode.err;
  std::vector<std::string> videoTimes;
  for (const auto& l : Lines(frames.out)) {
    const auto f = Fields(l);
    if (f.size() == 8 && f[1] == "video") videoTimes.push_back(f[6]);
  }
  struct Open {
    uint32_t start, end;
    uint64_t n;
  };
  std::map<int, std::vector<Open>> byChannel;
  Expected e;
  for (const auto& l : Lines(decode.out)) {
    const auto f = Fields(l);
    if (f.size() >= 2 && f[1] == "-") ++e.rejected;
    if (f.size() < 2 || f[1] == "-") continue;
    const size_t index = std::stoul(f[0]);
    EXPECT_LT(index, videoTimes.size());
    if (index >= videoTimes.size() || videoTimes[index] == "-") continue;
    const uint32_t t = BlockTime(videoTimes[index]);
    auto& segs = byChannel[std::stoi(f[1])];
    if (!segs.empty() && t < segs.back().end) e.clockBack = true;
    if (!segs.empty() && t >= segs.back().end) (t - segs.back().end <= kGap ? e.joins : e.splits).push_back(t - segs.back().end);
    if (!segs.empty() && t >= segs.back().end && t - segs.back().end <= kGap) {
      segs.back().end = t;
      ++segs.back().n;
    } else {
      segs.push_back({t, t, 1});
    }
  }
  for (const auto& [c, segs] : byChannel)
    for (const auto& s : segs)
      e.segments.push_back("segment\t" + std::to_string(c) + "\t" + TimeText(s.start) + "\t" + TimeText(s.end) + "\t" +
                           std::to_string(s.n));
  return e;
}

class QrfSurvey : public ::testing::Test {
 protected:
  // Appends a synthesized recording whose first block is written at `start`; its blocks' times.
  static void AppendPart(const std::vector<std::string>& options, uint32_t start) {
    const std::string part = dir_->File("part.QRF");
    std::vector<std::string> args = {kQrf, "synth", "--out", part, "--start-time", std::to_string(start)};
    args.insert(args.end(), options.begin(), options.end());
    const CommandResult s = RunCommand(args);
    ASSERT_EQ(s.exitCode, 0) << s.err;
    const std::string bytes = ReadAll(part);
    for (size_t b = 0; b < bytes.size() / stream::kBlockSize; ++b) {
      times_.push_back(stream::ParseBlockHeader(reinterpret_cast<const uint8_t*>(bytes.data()) + b * stream::kBlockSize, false).time);
      good_.push_back(true);
    }
    file_.insert(file_.end(), bytes.begin(), bytes.end());
  }
  static void AppendEmpty(size_t blocks) {
    file_.insert(file_.end(), blocks * stream::kBlockSize, 0);
    times_.insert(times_.end(), blocks, 0);
    good_.insert(good_.end(), blocks, false);
  }
  static void Spoil(size_t block) {
    file_[block * stream::kBlockSize + 7] ^= 0x5A;
    good_[block] = false;
  }
  // Damages a good block's payload: its header still checks, the frames in it do not decode.
  static void Garble(size_t block) {
    for (const size_t at : {300, 1500, 2900}) file_[block * stream::kBlockSize + at] ^= 0xA5;
  }
  static size_t Blocks() { return file_.size() / stream::kBlockSize; }

  // Built once: the synthesizing is the slow part.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    // Sixteen channels; then channels 0-3 alone, whose pictures go on exactly the gap after
    // their last ones; then twelve empty blocks; then all sixteen with a step one second over
    // the gap (4-15 resume after a long hole); then the clock set back into the first part.
    AppendPart({"--seconds", "4"}, kStart);
    const size_t firstEnd = Blocks();
    AppendPart({"--seconds", "3", "--channels", "4", "--no-dual"}, times_.back() + kGap - 1);
    emptyAt_ = Blocks();
    AppendEmpty(12);
    AppendPart({"--seconds", "3"}, times_[emptyAt_ - 1] + kGap + 1);
    AppendPart({"--seconds", "3"}, kStart + 2);
    badAt_ = firstEnd / 2;
    Spoil(badAt_);
    Spoil(badAt_ + 1);
    lateBad_ = Blocks() - 20;
    Spoil(lateBad_);
    Garble(firstEnd / 4);
    Garble(firstEnd / 4 + 5);
    plain_ = dir_->File("rec.QRF");
    std::vector<uint8_t> withTail = file_;
    withTail.insert(withTail.end(), 1000, 0x5C);  // a partial block: hashed, never counted
    WriteFile(plain_, withTail);
  }

  // The survey's lines of `path`; the source's bytes and times checked unchanged after it.
  std::vector<std::string> Survey(const std::vector<std::string>& args) {
    struct stat before {}, after {};
    EXPECT_EQ(::stat(args[0].c_str(), &before), 0);
    const std::string bytes = ReadAll(args[0]);
    std::vector<std::string> argv = {kQrf, "survey"};
    argv.insert(argv.end(), args.begin(), args.end());
    const CommandResult r = RunCommand(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");  // no progress when stderr is no terminal
    EXPECT_EQ(::stat(args[0].c_str(), &after), 0);
    EXPECT_EQ(ReadAll(args[0]), bytes);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
    return Lines(r.out);
  }

  // The block facts of the layout in `order` (physical block i holds block order[i]).
  std::vector<std::string> BlockLines(const std::vector<size_t>& order) const {
    uint64_t good = 0, bad = 0, empty = 0;
    std::vector<std::string> runs[2];  // bad, empty
    int last = -1;
    for (size_t i = 0; i < order.size(); ++i) {
      const size_t b = order[i];
      const int kind = good_[b] ? -1 : (times_[b] == 0 && b >= emptyAt_ && b < emptyAt_ + 12 ? 1 : 0);
      (kind == -1 ? good : kind == 0 ? bad : empty)++;
      if (kind >= 0) {
        auto& v = runs[kind];
        if (kind == last) {
          auto f = Fields(v.back());
          v.back() = f[0] + "\t" + f[1] + "\t" + std::to_string(std::stoull(f[2]) + 1);
        } else {
          v.push_back(std::string(kind == 0 ? "bad" : "empty") + "\t" + std::to_string(i * stream::kBlockSize) + "\t1");
        }
      }
      last = kind;
    }
    std::vector<std::string> out = {"blocks\t" + std::to_string(good) + "\t" + std::to_string(bad) + "\t" + std::to_string(empty)};
    out.insert(out.end(), runs[0].begin(), runs[0].end());
    out.insert(out.end(), runs[1].begin(), runs[1].end());
    return out;
  }

  std::string SpanLine() const {
    uint32_t lo = UINT32_MAX, hi = 0;
    for (size_t b = 0; b < times_.size(); ++b)
      if (good_[b]) lo = std::min(lo, times_[b]), hi = std::max(hi, times_[b]);
    return "span\t" + TimeText(lo) + "\t" + TimeText(hi);
  }

  std::string OldestLine(const std::string& path, bool disk) {
    std::vector<std::string> args = {kQrf, "seek", path, "--time", "1971-01-01 00:00:00"};
    if (disk) args.push_back("--disk");
    const CommandResult r = RunCommand(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return "oldest\t" + Fields(r.out)[0];
  }

  void ExpectHashesOf(const std::string& path, const std::vector<std::string>& lines) {
    for (const char* tool : {"sha256sum", "md5sum"}) {
      if (!HaveProgram(tool)) {
        ADD_FAILURE() << tool << " is not installed (coreutils)";
        continue;
      }
      const CommandResult r = RunCommand({FindProgram(tool), path});
      const std::string key = tool == std::string("sha256sum") ? "sha256" : "md5";
      EXPECT_EQ(Only(lines, key), std::vector<std::string>{key + "\t" + r.out.substr(0, r.out.find(' '))});
    }
  }

  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  static inline TempDir* dir_ = nullptr;
  static inline std::vector<uint8_t> file_;
  static inline std::vector<uint32_t> times_;
  static inline std::vector<bool> good_;
  static inline size_t emptyAt_ = 0, badAt_ = 0, lateBad_ = 0;
  static inline std::string plain_;
};

TEST_F(QrfSurvey, RecordingFactsMatchTheListingsAndTheHashTools) {
  const auto lines = Survey({plain_, "--gap", std::to_string(kGap)});
  const Expected e = SegmentsFromListings(plain_, false);
  // The fixture holds what it is meant to: a step of exactly the gap (joined), one just over
  // it (split), and the clock going back.
  EXPECT_NE(std::find(e.joins.begin(), e.joins.end(), kGap), e.joins.end());
  EXPECT_NE(std::find(e.splits.begin(), e.splits.end(), kGap + 1), e.splits.end());
  EXPECT_TRUE(e.clockBack);
  EXPECT_GT(e.rejected, 0);  // damaged pictures are not counted

  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "source\t" + plain_ + "\t" + std::to_string(file_.size() + 1000));
  EXPECT_EQ(lines[1].substr(0, 7), "sha256\t");
  EXPECT_EQ(lines[2].substr(0, 4), "md5\t");
  std::vector<size_t> order(Blocks());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto blocks = BlockLines(order);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.begin() + 3 + static_cast<ptrdiff_t>(blocks.size())), blocks);
  const size_t at = 3 + blocks.size();
  ASSERT_GE(lines.size(), at + 2);
  EXPECT_EQ(lines[at], OldestLine(plain_, false));
  EXPECT_EQ(lines[at], "oldest\t0");
  EXPECT_EQ(lines[at + 1], SpanLine());
  EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<ptrdiff_t>(at + 2), lines.end()), e.segments);
  ExpectHashesOf(plain_, lines);
}

TEST_F(QrfSurvey, RingDiskImageIsReadInPhysicalOrderWithTheSeamAsAClockGoingBack) {
  // The recorder wrapped around inside the third part: the newest blocks lie first.
  const size_t wrap = emptyAt_ + 30;
  std::vector<size_t> order(Blocks());
  for (size_t i = 0; i < order.size(); ++i) order[i] = (i + wrap) % order.size();
  std::vector<uint8_t> disk(file_.size());
  for (size_t i = 0; i < order.size(); ++i)
    std::copy_n(file_.begin() + static_cast<ptrdiff_t>(order[i] * stream::kBlockSize), stream::kBlockSize,
                disk.begin() + static_cast<ptrdiff_t>(i * stream::kBlockSize));
  stream::SwapWords(disk.data(), disk.size());
  const std::string image = dir_->File("disk.img");
  WriteFile(image, disk);

  const auto lines = Survey({image, "--disk", "--gap", std::to_string(kGap)});
  const Expected e = SegmentsFromListings(image, true);
  EXPECT_TRUE(e.clockBack);
  const auto blocks = BlockLines(order);
  ASSERT_GE(lines.size(), 5 + blocks.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.begin() + 3 + static_cast<ptrdiff_t>(blocks.size())), blocks);
  const size_t at = 3 + blocks.size();
  EXPECT_EQ(lines[at], OldestLine(image, true));
  EXPECT_NE(lines[at], "oldest\t0");
  EXPECT_EQ(lines[at + 1], SpanLine());
  EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<ptrdiff_t>(at + 2), lines.end()), e.segments);
  // The raw bytes as stored, before any word swap.
  ExpectHashesOf(image, lines);
}

TEST_F(QrfSurvey, GapOptionMovesTheSplit) {
  // By default (ten seconds) the step of eleven splits channel 0 as well.
  const auto ten = Only(Survey({plain_}), "segment\t0");
  const auto eleven = Only(Survey({plain_, "--gap", std::to_string(kGap)}), "segment\t0");
  EXPECT_EQ(eleven.size() + 1, ten.size());
}

TEST_F(QrfSurvey, JsonAndHtmlReportsHoldTheFacts) {
  const std::string python = FindProgram("python3");
  if (python.empty()) GTEST_SKIP() << "python3 is not installed: the JSON and HTML checks need it";
  const std::string json = dir_->File("s.json"), html = dir_->File("s.html"), tsv = dir_->File("s.tsv");
  const auto lines = Survey({plain_, "--gap", std::to_string(kGap), "--json", json, "--html", html});
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  WriteText(tsv, text);
  const std::string script = dir_->File("check.py");
  WriteText(script, R"PY(
import json, sys
from html.parser import HTMLParser
tsv = [l.split('\t') for l in open(sys.argv[1]).read().splitlines()]
j = json.load(open(sys.argv[2]))
def one(k): return [f for f in tsv if f[0] == k][0]
assert j['schema'] == 1, j['schema']
assert j['version'] and j['command_line'].startswith('qrf survey '), j['command_line']
assert j['started'].endswith('Z') and j['finished'] >= j['started']
assert j['source'] == {'path': one('source')[1], 'bytes': int(one('source')[2])}
assert j['sha256'] == one('sha256')[1] and j['md5'] == one('md5')[1]
assert [j['blocks'][k] for k in ('good', 'bad', 'empty')] == [int(x) for x in one('blocks')[1:]]
for k in ('bad', 'empty'):
    assert [[r['offset'], r['count']] for r in j[k]] == [[int(f[1]), int(f[2])] for f in tsv if f[0] == k], k
assert j['oldest'] == int(one('oldest')[1])
assert [j['span']['first'], j['span']['last']] == one('span')[1:]
segs = [[str(s['channel']), s['start'], s['end'], str(s['pictures'])] for s in j['segments']]
assert segs == [f[1:] for f in tsv if f[0] == 'segment'] and segs
class P(HTMLParser):
    def __init__(self):
        super().__init__(); self.text = []; self.tags = []; self.outside = []; self.rows = 0; self.cell = []
        self.rects = 0; self.lines = 0
    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        for k, v in attrs:
            if k in ('src', 'href') or (v and ('url(' in v or '//' in v and k != 'xmlns')):
                self.outside.append((tag, k, v))
        if tag in ('script', 'link', 'img', 'iframe', 'object'): self.outside.append((tag,))
        if tag == 'rect' and ('fill', '#2e9e4f') in attrs: self.rects += 1
        if tag == 'line': self.lines += 1
    def handle_data(self, d): self.text.append(d)
p = P(); p.feed(open(sys.argv[3]).read()); p.close()
text = ''.join(p.text)
assert not p.outside, p.outside
assert 'svg' in p.tags and 'table' in p.tags
assert p.rects == len(segs), (p.rects, len(segs))
assert p.lines == len(j['bad']), (p.lines, len(j['bad']))
for fact in (j['sha256'], j['md5'], one('span')[1], one('span')[2]):
    assert fact in text, fact
for s in segs: assert s[1] in text and s[2] in text
print('ok')
)PY");
  const CommandResult r = RunCommand({python, script, tsv, json, html});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "ok\n") << r.err;
}

TEST_F(QrfSurvey, RefusalsAreOneLineAndLeaveNoPartialReport) {
  const CommandResult missing = RunCommand({kQrf, "survey", dir_->File("missing.QRF")});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1) << missing.err;
  EXPECT_EQ(missing.out, "");
  const CommandResult folder = RunCommand({kQrf, "survey", dir_->Path().string()});
  EXPECT_EQ(folder.exitCode, 2) << folder.err;
  // A report that cannot be written fails the run; nothing half-written is left.
  const std::string blocked = dir_->File("no-such-folder/s.json");
  const CommandResult r = RunCommand({kQrf, "survey", plain_, "--json", blocked});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_FALSE(std::filesystem::exists(blocked));
  EXPECT_EQ(RunCommand({kQrf, "survey", plain_, "--gap", "-1"}).exitCode, 2);
}

}  // namespace
}  // namespace orvane::test
