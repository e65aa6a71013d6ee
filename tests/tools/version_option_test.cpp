// --version of the command-line tools: the build's release number on standard output, status 0,
// also with standard output going nowhere useful.
#include <gtest/gtest.h>

#include <string>

#include "support/run_command.h"
#include "version.h"

namespace orvane::test {
namespace {

TEST(VersionOption, ToolsPrintTheBuildsRelease) {
  const struct {
    const char* program;
    const char* name;
  } cases[] = {{ORVANE_QRF_PATH, "qrf"}, {ORVANE_DVR_SIM_PATH, "dvr-sim"}};
  for (const auto& c : cases) {
    const CommandResult r = RunCommand({c.program, "--version"});
    EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, std::string(c.name) + " " + ORVANE_RELEASE + "\n");
    EXPECT_EQ(r.err, "") << c.name;
  }
  // A version that could not be written is a failure, not a silent success.
  RunOptions full;
  full.stdoutPath = "/dev/full";
  EXPECT_EQ(RunCommand({ORVANE_QRF_PATH, "--version"}, full).exitCode, 1);
}

}  // namespace
}  // namespace orvane::test
