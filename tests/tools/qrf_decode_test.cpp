// qrf decode and qrf info on synthesized recordings, from the outside.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>

#include "support/run_command.h"
#include "support/stream_fixture.h"
#include "support/temp_dir.h"

namespace orvane::test {
namespace {

const std::string kQrf = ORVANE_QRF_PATH;

// Splits on every tab and keeps empty fields: "a\t\tb" gives "a", "" and "b", and a line without a
// tab gives one field.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> f;
  size_t start = 0;
  for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) f.push_back(line.substr(start, tab - start));
  f.push_back(line.substr(start));
  return f;
}

TEST(QrfDecode, FrameMd5LinesAndPictures) {
  TempDir dir;
  const std::string rec = dir.File("rec.QRF");
  ASSERT_EQ(RunCommand({kQrf, "synth", "--out", rec, "--channels", "4", "--seconds", "2", "--height", "224"}).exitCode, 0);

  const CommandResult a = RunCommand({kQrf, "decode", rec, "--framemd5"});
  ASSERT_EQ(a.exitCode, 0) << a.err;
  const auto lines = Lines(a.out);
  ASSERT_FALSE(lines.empty());
  std::map<std::string, int> perIndex;
  int previous = -1;
  for (const auto& line : lines) {
    const auto f = Fields(line);
    // Each line has four fields: the video index, two more fields, and either a 32-digit MD5 or
    // "rejected".
    ASSERT_EQ(f.size(), 4u) << line;
    const int index = std::stoi(f[0]);
    // `previous` starts at -1, so the first index must be 0 (or -1). After that, an index either
    // repeats for the second half of a dual picture or rises by one.
    EXPECT_TRUE(index == previous || index == previous + 1) << "indexes count video frames: " << line;
    previous = index;
    ++perIndex[f[0]];
    if (f[3] == "rejected") continue;
    EXPECT_TRUE(f[2] == "640x224" || f[2] == "320x224") << line;
    EXPECT_EQ(f[3].size(), 32u);
  }
  int duals = 0;
  // Counts the indexes that carry exactly two lines.
  for (const auto& [index, count] : perIndex) duals += count == 2;
  EXPECT_GT(duals, 0) << "dual pictures print one line per half under one index";

  // The same lines every time, and the same pictures (not the same bytes) with SIMD.
  EXPECT_EQ(RunCommand({kQrf, "decode", rec, "--framemd5"}).out, a.out);
  // The portable transform must match the default output line for line.
  EXPECT_EQ(RunCommand({kQrf, "decode", rec, "--framemd5", "--idct", "portable"}).out, a.out);
  const CommandResult simd = RunCommand({kQrf, "decode", rec, "--framemd5", "--idct", "auto"});
  ASSERT_EQ(simd.exitCode, 0);
  EXPECT_EQ(Lines(simd.out).size(), lines.size());
  // The processor mask reaches the transform's choice: with every feature masked off, the
  // processor's choice is the portable transform, from the option and from the environment.
  EXPECT_EQ(RunCommand({kQrf, "decode", rec, "--framemd5", "--idct", "auto", "--cpu", "none"}).out, a.out);
  EXPECT_EQ(RunCommand({"env", "ORVANE_CPU_MASK=none", kQrf, "decode", rec, "--framemd5", "--idct", "auto"}).out,
            a.out);
#if defined(__x86_64__)
  // On x86-64 the SIMD output must differ. Otherwise the masked runs above would match whether or
  // not the mask took effect.
  EXPECT_NE(simd.out, a.out) << "the SIMD transform rounds a few samples differently; without that the two checks "
                                "above would show nothing";
#endif

  const CommandResult out = RunCommand({kQrf, "decode", rec, "--out", dir.File("pictures")});
  ASSERT_EQ(out.exitCode, 0) << out.err;
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.File("pictures"))) {
    ++files;
    EXPECT_EQ(e.path().extension(), ".bmp");
  }
  // Expects one .bmp file for every line --framemd5 printed.
  EXPECT_EQ(files, lines.size());

  const CommandResult info = RunCommand({kQrf, "info", rec});
  ASSERT_EQ(info.exitCode, 0);
  EXPECT_NE(info.out.find("channels seen: 0 1 2 3\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("pictures: 640x224("), std::string::npos) << info.out;
}

TEST(QrfDecode, RejectedFramesAndBadArguments) {
  TempDir dir;
  std::mt19937 rng(1);
  const std::string junk = dir.File("junk.QRF");
  // A 500-byte picture under code F9 comes first, then two small F8 pictures. The expected output
  // is exactly two rejected lines with "-" in the middle fields, and the exit code is still 0.
  WriteFile(junk, PackFrames({Video(500, rng, 0xF9), Video(50, rng), Video(10, rng)}));
  const CommandResult r = RunCommand({kQrf, "decode", junk, "--framemd5"});
  EXPECT_EQ(r.exitCode, 0) << "rejected frames are no error";
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{"0\t-\t-\trejected", "1\t-\t-\trejected"}));

  // Each case must exit with 2 and print one error line: no output mode, both modes, unknown
  // --idct or --cpu values, --cpu without a value, and a missing file.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"decode", junk},
           {"decode", junk, "--framemd5", "--out", dir.File("x")},
           {"decode", junk, "--framemd5", "--idct", "fastest"},
           {"decode", junk, "--framemd5", "--cpu", "fastest"},
           {"decode", junk, "--framemd5", "--cpu"},
           {"decode", dir.File("missing.QRF"), "--framemd5"},
       }) {
    std::vector<std::string> argv = {kQrf};
    argv.insert(argv.end(), args.begin(), args.end());
    const CommandResult bad = RunCommand(argv);
    // The argument count names the failing case in the message.
    EXPECT_EQ(bad.exitCode, 2) << args.size();
    EXPECT_EQ(Lines(bad.err).size(), 1u) << bad.err;
  }
}

}  // namespace
}  // namespace orvane::test
