// orvane-viewer --version: answered before any window system is needed, so that it works on a
// machine without a display (a package's smoke test, a server).
#include <gtest/gtest.h>

#include <string>

#include "support/run_command.h"
#include "version.h"

namespace orvane::ui {
namespace {

TEST(ViewerVersionOption, PrintsTheReleaseWithoutADisplay) {
  const test::CommandResult r = test::RunCommand(
      {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=xcb", ORVANE_VIEWER_PATH, "--version"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, std::string("orvane-viewer ") + ORVANE_RELEASE + "\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace orvane::ui
