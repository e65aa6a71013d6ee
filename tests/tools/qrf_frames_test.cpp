// qrf info and qrf frames from the outside: output lines and exit codes.
#include <gtest/gtest.h>

#include <random>

#include "net/md5.h"
#include "stream/frame_time.h"
#include "support/run_command.h"
#include "support/stream_fixture.h"
#include "support/temp_dir.h"
#include "support/time_text.h"

namespace orvane::test {
namespace {

// The qrf executable under test, whose path is fixed when the test is built.
const std::string kQrf = ORVANE_QRF_PATH;

TEST(QrfFrames, LinesForwardAndBackward) {
  TempDir dir;
  // A fixed seed makes the frame payloads, and so their MD5 digests, the same on every run.
  std::mt19937 rng(21);
  // Small frames in block 0, so that every frame's block values are those of block 0.
  const std::vector<TestFrame> frames = {Video(300, rng, 0xF9), Audio(322, rng, 0), Audio(2, rng, 3), Video(200, rng),
                                         Audio(100, rng, 2), Video(10, rng)};
  RecordingOptions o;
  // The mask and gap are written into every block; each expected line shows them as "00a1" (four
  // lowercase hex digits) and "2".
  o.mask = 0x00A1;
  o.gap = 2;
  const std::string path = dir.File("rec.QRF");
  WriteFile(path, PackFrames(frames, o));

  std::vector<std::string> expected;
  int index = 0;
  // The loop stops before the last frame, so the expected listing never includes it.
  for (size_t i = 0; i + 1 < frames.size(); ++i) {
    const auto bytes = frames[i].Delivered();
    // A frame that delivers no bytes gets no line and uses no index, so the indexes stay
    // consecutive.
    if (bytes.empty()) continue;
    // Each line has eight TAB-separated fields: index, kind, channel (the audio code minus 0xFA,
    // or "-" for video), delivered length, gap, mask, block time and the MD5 of the delivered
    // bytes.
    expected.push_back(std::to_string(index++) + "\t" + (frames[i].IsAudio() ? "audio" : "video") + "\t" +
                       (frames[i].IsAudio() ? std::to_string(frames[i].code - 0xFA) : "-") + "\t" +
                       std::to_string(bytes.size()) + "\t2\t00a1\t" + TimeText(o.time) + "\t" +
                       net::Md5::HexDigest(bytes.data(), bytes.size()));
  }
  const CommandResult fwd = RunCommand({kQrf, "frames", path});
  EXPECT_EQ(fwd.exitCode, 0) << fwd.err;
  EXPECT_EQ(Lines(fwd.out), expected);

  // Output format 5 is expected to give exactly the same lines as the default format.
  const CommandResult bwd = RunCommand({kQrf, "frames", path, "--backward", "--format", "5"});
  EXPECT_EQ(bwd.exitCode, 0) << bwd.err;
  const auto lines = Lines(bwd.out);
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    // Same frames in reverse order, counted from 0 again.
    const std::string& e = expected[expected.size() - 1 - i];
    // The index is replaced by the backward position; everything from the first TAB on must match
    // the forward line.
    EXPECT_EQ(lines[i], std::to_string(i) + e.substr(e.find('\t')));
  }
}

TEST(QrfFrames, InfoSummarises) {
  TempDir dir;
  std::mt19937 rng(22);
  std::vector<TestFrame> frames;
  for (int i = 0; i < 20; ++i) {
    frames.push_back(Video(3000, rng, i % 5 == 0 ? 0xF9 : 0xF8));
    frames.push_back(Audio(322, rng));
  }
  RecordingOptions o;
  o.badBlocks = {2};
  const std::string path = dir.File("rec.QRF");
  const auto file = PackFrames(frames, o);
  WriteFile(path, file);
  const CommandResult r = RunCommand({kQrf, "info", path});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Integer division drops any partial block at the end; with block 2 marked bad, info should
  // report blocks - 1 good and 1 bad.
  const uint64_t blocks = file.size() / stream::kBlockSize;
  EXPECT_NE(r.out.find("blocks: " + std::to_string(blocks - 1) + " good, 1 bad"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("first block time: " + TimeText(o.time)), std::string::npos) << r.out;
}

TEST(QrfFrames, BadInvocationsAndInputs) {
  TempDir dir;
  // An empty file has no blocks at all, yet frames and info on it are expected to succeed with
  // exit 0.
  WriteFile(dir.File("ok.QRF"), {});
  struct Case {
    std::vector<std::string> args;
    int exitCode;
  } cases[] = {
      {{"frames", dir.File("missing.QRF")}, 2},
      {{"frames", dir.Path().string()}, 2},
      {{"info", dir.File("missing.QRF")}, 2},
      {{"frames", dir.File("ok.QRF"), "--format", "9"}, 2},
      {{"frames", dir.File("ok.QRF"), "--speed"}, 2},
      {{"frames"}, 2},
      {{"nonsense"}, 2},
      {{}, 2},
      {{"frames", dir.File("ok.QRF")}, 0},
      {{"info", dir.File("ok.QRF"), "--disk"}, 0},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {kQrf};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const CommandResult r = RunCommand(argv);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    // A refused invocation with arguments must explain itself in exactly one stderr line; the call
    // with no arguments is exempt from this check.
    if (c.exitCode == 2 && !c.args.empty()) {
      EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    }
  }
}

}  // namespace
}  // namespace orvane::test
