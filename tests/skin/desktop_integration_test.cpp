// `cmake --install` into a scratch prefix: the programs, the launcher entry, the icon at each
// size, the recording file type and the manual pages, checked with desktop-file-validate,
// update-mime-database and groff.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/run_command.h"
#include "support/temp_dir.h"
#include "ui/skin/skin_bitmap_table.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// The full path of a program on PATH, or empty.
std::string FindProgram(const std::string& name) {
  // Each PATH entry is tried in order and the first executable match wins; an unset PATH falls
  // back to "/usr/bin:/bin".
  const char* path = std::getenv("PATH");
  std::string rest = path != nullptr ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string dir = rest.substr(0, colon);
    // With no colon left, the last entry is the rest and the loop ends; an entry left empty by
    // "::" is skipped rather than read as the current directory.
    rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    const fs::path candidate = fs::path(dir) / name;
    if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

class DesktopInstall : public ::testing::Test {
 protected:
  // The install runs once for the whole suite into a scratch prefix, and each test reads what it
  // left; both pointers live until TearDownTestSuite deletes them.
  static void SetUpTestSuite() {
    prefix_ = new test::TempDir;
    result_ = new test::CommandResult(
        test::RunCommand({ORVANE_CMAKE_COMMAND, "--install", ORVANE_BINARY_DIR, "--prefix", prefix_->Path().string()}));
  }
  static void TearDownTestSuite() {
    delete result_;
    delete prefix_;
  }
  // A failed install stops every test here with its output, not with a string of missing files.
  void SetUp() override { ASSERT_EQ(result_->exitCode, 0) << result_->out << result_->err; }
  static fs::path Installed(const std::string& relative) { return prefix_->Path() / relative; }

  static test::TempDir* prefix_;
  static test::CommandResult* result_;
};
test::TempDir* DesktopInstall::prefix_ = nullptr;
test::CommandResult* DesktopInstall::result_ = nullptr;

TEST_F(DesktopInstall, ProgramsLandInBin) {
  std::vector<std::string> programs{"qrf", "dvr-sim"};
#ifdef ORVANE_HAS_VIEWER
  // The viewer is installed and checked only in builds that define ORVANE_HAS_VIEWER.
  programs.push_back("orvane-viewer");
#endif
  for (const auto& name : programs) {
    const fs::path p = Installed("bin/" + name);
    EXPECT_EQ(::access(p.c_str(), X_OK), 0) << p;
  }
}

TEST_F(DesktopInstall, LauncherEntryIsValidAndOpensRecordings) {
  const fs::path entry = Installed("share/applications/orvane-viewer.desktop");
  ASSERT_TRUE(fs::exists(entry));
  const std::string text = test::ReadAll(entry.string());
  // Searching with a line feed on each side makes each key match only as a whole line.
  EXPECT_NE(text.find("\nExec=orvane-viewer %f\n"), std::string::npos) << "a recording given to the launcher is opened";
  EXPECT_NE(text.find("\nIcon=orvane-viewer\n"), std::string::npos);
  EXPECT_NE(text.find("\nMimeType=video/x-orvane-recording;\n"), std::string::npos);
  const std::string validate = FindProgram("desktop-file-validate");
  // The skip comes after the content checks, so a machine without the validator still checks the
  // entry.
  if (validate.empty()) GTEST_SKIP() << "desktop-file-validate is not installed";
  const auto r = test::RunCommand({validate, entry.string()});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  // The validator must stay silent, not merely exit with 0.
  EXPECT_EQ(r.out + r.err, "") << "no hints or warnings either";
}

TEST_F(DesktopInstall, IconAtEverySizeInTheHicolorTheme) {
  for (int size : skin::kApplicationIconSizes) {
    const std::string rel = "share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/orvane-viewer.png";
    const QImage icon(QString::fromStdString(Installed(rel).string()));
    ASSERT_FALSE(icon.isNull()) << rel;
    EXPECT_EQ(icon.size(), QSize(size, size)) << rel;
    EXPECT_TRUE(icon.hasAlphaChannel()) << rel;
    // Each size must be square with alpha, see-through at its corner and opaque at its centre.
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << rel << ": the corners are see-through";
    EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255) << rel;
  }
}

TEST_F(DesktopInstall, RecordingsGetTheViewersFileType) {
  const fs::path mime = Installed("share/mime");
  ASSERT_TRUE(fs::exists(mime / "packages/orvane-viewer.xml"));
  const std::string update = FindProgram("update-mime-database");
  if (update.empty()) GTEST_SKIP() << "update-mime-database is not installed";
  // update-mime-database builds globs2 inside the prefix, and both cases of the extension must be
  // registered.
  const auto r = test::RunCommand({update, mime.string()});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const std::string globs = test::ReadAll((mime / "globs2").string());
  EXPECT_NE(globs.find(":video/x-orvane-recording:*.qrf"), std::string::npos) << globs;
  EXPECT_NE(globs.find(":video/x-orvane-recording:*.QRF"), std::string::npos) << globs;
}

TEST_F(DesktopInstall, ManualPagesFormatWithoutWarnings) {
  std::vector<std::string> pages{"qrf", "dvr-sim"};
#ifdef ORVANE_HAS_VIEWER
  pages.push_back("orvane-viewer");
#endif
  const std::string groff = FindProgram("groff");
  for (const auto& name : pages) {
    const fs::path page = Installed("share/man/man1/" + name + ".1");
    ASSERT_TRUE(fs::exists(page)) << page;
    // Without groff the loop still checks each page exists; the skip waits until after it.
    if (groff.empty()) continue;
    // What man and lintian complain of: undefined macros, bad escapes, lines that do not fit.
    const auto r = test::RunCommand({groff, "-man", "-ww", "-z", "-Tutf8", page.string()});
    EXPECT_EQ(r.exitCode, 0) << name;
    EXPECT_EQ(r.err, "") << name;
  }
  if (groff.empty()) GTEST_SKIP() << "groff is not installed: the pages were not formatted";
}

}  // namespace
}  // namespace orvane
