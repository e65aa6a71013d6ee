// qrf export from the outside: the AVI file as ffprobe sees it.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/find_program.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace orvane::test {
namespace {

const std::string kQrf = ORVANE_QRF_PATH;


TEST(QrfExport, OneChannelWithItsSound) {
  if (!HaveFfmpeg()) GTEST_SKIP() << kNoFfmpeg;
  TempDir dir;
  const std::string rec = dir.File("rec.QRF");
  ASSERT_EQ(RunCommand({kQrf, "synth", "--out", rec, "--channels", "4", "--seconds", "2", "--height", "224"}).exitCode, 0);

  // The pictures of channel 2, whole or as a half of a dual picture, from qrf decode.
  const CommandResult decoded = RunCommand({kQrf, "decode", rec, "--framemd5"});
  int expected = 0;
  for (const auto& line : Lines(decoded.out)) expected += line.find("\t2\t640x224\t") != std::string::npos;
  ASSERT_GT(expected, 0);

  for (const std::string codec : {"uncompressed", "mjpeg"}) {
    const std::string avi = dir.File("ch2-" + codec + ".avi");
    const CommandResult r = RunCommand({kQrf, "export", rec, "--channel", "2", "--out", avi, "--codec", codec});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("640x448\t" + std::to_string(expected) + " frames"), std::string::npos) << r.out;
    const CommandResult probe = RunCommand({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                                            "stream=codec_type,codec_name,width,height,nb_read_frames,sample_rate",
                                            "-of", "compact=p=0", avi});
    ASSERT_EQ(probe.exitCode, 0) << probe.err;
    const auto lines = Lines(probe.out);
    ASSERT_EQ(lines.size(), 2u) << probe.out;
    EXPECT_NE(lines[0].find("width=640|height=448"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("nb_read_frames=" + std::to_string(expected)), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("codec_name=pcm_alaw"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("sample_rate=16000"), std::string::npos) << lines[1];
  }
}

TEST(QrfExport, NothingToExport) {
  TempDir dir;
  const std::string rec = dir.File("rec.QRF");
  ASSERT_EQ(RunCommand({kQrf, "synth", "--out", rec, "--channels", "2", "--seconds", "1", "--no-dual"}).exitCode, 0);
  const CommandResult none = RunCommand({kQrf, "export", rec, "--channel", "9", "--out", dir.File("x.avi")});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(Lines(none.err).size(), 1u) << none.err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("x.avi")));

  const CommandResult unwritable =
      RunCommand({kQrf, "export", rec, "--channel", "0", "--out", dir.File("no/such/folder/x.avi")});
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_EQ(Lines(unwritable.err).size(), 1u) << unwritable.err;

  for (const auto& args : std::vector<std::vector<std::string>>{{"export", rec, "--out", dir.File("x.avi")},
                                                                 {"export", rec, "--channel", "0"},
                                                                 {"export", rec, "--channel", "16", "--out", "x.avi"},
                                                                 {"export", rec, "--channel", "0", "--out", "x.avi",
                                                                  "--codec", "nope"}}) {
    std::vector<std::string> argv = {kQrf};
    argv.insert(argv.end(), args.begin(), args.end());
    EXPECT_EQ(RunCommand(argv).exitCode, 2);
  }
}

}  // namespace
}  // namespace orvane::test
