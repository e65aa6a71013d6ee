// qrf against inputs and outputs that are not what it expects: FIFOs and devices given as
// recordings, a standard output that refuses what is written, an output that is a device.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>

#include "support/run_command.h"
#include "support/temp_dir.h"

namespace orvane::test {
namespace {

const std::string kQrf = ORVANE_QRF_PATH;

// A FIFO would block the open until a writer came (none will: a hang is killed and fails);
// a FIFO or a character device is refused at once with one line and exit 2.
TEST(QrfHostileUse, InputsThatAreNeitherFilesNorDisks) {
  TempDir dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  RunOptions options;
  options.timeoutSeconds = 60;
  for (const std::string& input : {fifo, std::string("/dev/zero")}) {
    for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
             {kQrf, "info", input},
             {kQrf, "frames", input},
             {kQrf, "decode", input, "--framemd5"},
             {kQrf, "synth", "--out", dir.File("s.QRF"), "--seconds", "1", "--input", input},
         }) {
      const CommandResult r = RunCommand(command, options);
      EXPECT_EQ(r.exitCode, 2) << command[1] << " " << input << ": " << r.err;
      EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
      EXPECT_NE(r.err.find("neither a regular file nor a block device"), std::string::npos) << r.err;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("s.QRF")));
}

// Output that cannot be written (a full disk) is a failure with one line, for every command
// that prints.
TEST(QrfHostileUse, StandardOutputThatRefusesWrites) {
  TempDir dir;
  const std::string rec = dir.File("rec.QRF");
  ASSERT_EQ(RunCommand({kQrf, "synth", "--out", rec, "--channels", "2", "--seconds", "1"}).exitCode, 0);
  RunOptions full;
  full.stdoutPath = "/dev/full";
  for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
           {kQrf, "info", rec},
           {kQrf, "frames", rec},
           {kQrf, "decode", rec, "--framemd5"},
           {kQrf, "synth", "--out", dir.File("again.QRF"), "--seconds", "1"},
       }) {
    const CommandResult r = RunCommand(command, full);
    EXPECT_EQ(r.exitCode, 1) << command[1];
    ASSERT_EQ(Lines(r.err).size(), 1u) << command[1] << ": " << r.err;
    EXPECT_NE(r.err.find("cannot write to standard output: No space left on device"), std::string::npos) << r.err;
  }
}

// synth onto a device that refuses the data: the failure says why, and the device node, which
// synth did not create, is still there; a file it cannot create says why.
TEST(QrfHostileUse, SynthRemovesOnlyWhatItCreated) {
  TempDir dir;
  const std::string node = dir.File("full");
  if (mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0) GTEST_SKIP() << "cannot make a device node here";
  const CommandResult r = RunCommand({kQrf, "synth", "--out", node, "--seconds", "1"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find(node + ": cannot write the recording: No space left on device"), std::string::npos) << r.err;
  struct stat st {};
  ASSERT_EQ(stat(node.c_str(), &st), 0) << "the node is gone";
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  const CommandResult missing = RunCommand({kQrf, "synth", "--out", dir.File("no/such/dir.QRF"), "--seconds", "1"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("cannot create the file: No such file or directory"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace orvane::test
