// qrf synth from the outside: what it writes can be read by qrf frames, and every usage
// error or unreadable input ends with one line on stderr and the documented exit code.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "codec/encode_temp_path.h"
#include "support/find_program.h"
namespace {

using orvane::codec::encode::TempPath;

struct QrfRun {
  int status = -1;
  std::string out, err;
};

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, not an error,
// so a missing output compares equal to "".
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the binary at ORVANE_QRF_PATH through the shell. The args are pasted in unquoted, so they
// split on spaces. Both output streams are sent to temporary files, read back, then deleted. The
// same two temporary names are used on every call, so two calls must not run at once.
QrfRun Qrf(const std::string& args) {
  const std::string out = orvane::codec::encode::TempPath("qrf.stdout");
  const std::string err = orvane::codec::encode::TempPath("qrf.stderr");
  const std::string cmd = std::string(ORVANE_QRF_PATH) + " " + args + " >'" + out + "' 2>'" + err + "'";
  QrfRun r;
  const int raw = std::system(cmd.c_str());
  // A run killed by a signal, or a shell that did not exit normally, gives -1, which matches no
  // expected status.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = Slurp(out);
  r.err = Slurp(err);
  std::remove(out.c_str());
  std::remove(err.c_str());
  return r;
}

// Counts '\n' characters. A message without a final newline counts as 0 lines, so expecting
// exactly one line also means it must end in '\n'.
size_t Lines(const std::string& s) {
  size_t n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

// True only when the file can be opened for reading.
bool Exists(const std::string& path) {
  std::ifstream in(path);
  return in.good();
}

TEST(EncodeQrfSynth, WritesRecordingsThatQrfFramesReads) {
  const std::string file = TempPath("synth.qrf");
  QrfRun r = Qrf("synth --out " + file + " --channels 3 --seconds 1 --height 224 --audio 2 --quantiser 6");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(r.out), 1u);
  EXPECT_EQ(r.err, "");
  const std::string bytes = Slurp(file);
  ASSERT_FALSE(bytes.empty());
  // A synthesized recording is written in whole 4096-byte blocks.
  EXPECT_EQ(bytes.size() % 4096, 0u);
  r = Qrf("frames " + file);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\tvideo\t-\t"), std::string::npos);
  // The frames listing is tab-separated. Only the presence of a video row and an audio row with
  // these fields is checked, not their position.
  EXPECT_NE(r.out.find("\taudio\t1\t320\t1\t0007\t"), std::string::npos);
  std::remove(file.c_str());

  // The --out=FILE spelling is accepted too. With --network the output begins with a 00 00 01
  // start code instead of the block layout.
  r = Qrf("synth --out=" + file + " --network --seconds 1 --audio 1");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string live = Slurp(file);
  ASSERT_GT(live.size(), 4u);
  EXPECT_EQ(live.substr(0, 3), std::string("\0\0\1", 3));
  std::remove(file.c_str());
}

// The clip is 352x288, while synth codes only 224 or 272 lines, so synth has to take a clip of
// another size.
TEST(EncodeQrfSynth, TakesAY4mClipOfAnySize) {
  if (!orvane::test::HaveFfmpeg()) GTEST_SKIP() << orvane::test::kNoFfmpeg;
  const std::string clip = TempPath("clip.y4m"), file = TempPath("clip.qrf");
  const std::string make = "ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=352x288:rate=25 -frames:v 5 "
                           "-pix_fmt yuv420p -f yuv4mpegpipe '" + clip + "'";
  ASSERT_EQ(std::system(make.c_str()), 0);
  const QrfRun r = Qrf("synth --out " + file + " --input " + clip + " --channels 2 --seconds 1");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_GT(Slurp(file).size(), 4096u);
  std::remove(clip.c_str());
  std::remove(file.c_str());
}

// Each case must exit with its listed status. It must print exactly one stderr line that starts
// with "qrf: " and contains the expected text, print nothing on stdout, and create no output file.
TEST(EncodeQrfSynth, FailuresSayWhyInOneLine) {
  const std::string out = TempPath("fail.qrf");
  const std::string garbage = TempPath("garbage.y4m");
  {
    std::ofstream g(garbage);
    g << "this is not a clip\n";
  }
  struct Case {
    std::string args;
    int status;
    const char* says;
  };
  // Usage errors and unreadable inputs give status 2. Failing to create the output, here because
  // the directory does not exist, gives 1.
  const Case cases[] = {
      {"synth", 2, "--out FILE is required"},
      {"synth --out " + out + " --height 250", 2, "224 or 272"},
      {"synth --out " + out + " --quantiser 15", 2, "--quantiser"},
      {"synth --out " + out + " --channels 0", 2, "--channels"},
      {"synth --out " + out + " --seconds ten", 2, "--seconds"},
      {"synth --out " + out + " --colour red", 2, "unknown option --colour"},
      {"synth --out " + out + " extra", 2, "unexpected argument"},
      {"synth --out " + out + " --input " + TempPath("none.y4m"), 2, "none.y4m"},
      {"synth --out " + out + " --input " + garbage, 2, "YUV4MPEG2"},
      {"synth --out " + TempPath("no/such/dir/x.qrf") + " --seconds 1", 1, "x.qrf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const QrfRun r = Qrf(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(Lines(r.err), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("qrf: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    // No case may leave even a partial output file behind.
    EXPECT_FALSE(Exists(out));
  }
  // An input that cannot be read leaves an existing output file as it was.
  {
    std::ofstream keep(out);
    keep << "precious";
  }
  // The unreadable input is found before the output is opened, so "precious" stays intact.
  EXPECT_EQ(Qrf("synth --out " + out + " --input " + garbage).status, 2);
  EXPECT_EQ(Slurp(out), "precious");
  std::remove(out.c_str());
  std::remove(garbage.c_str());
}

}  // namespace
