// The real program on a private X server: a synthesized recording opened from the command
// line, the window's size, pictures in the video area, and Escape writing the settings and
// ending the program with status 0.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "support/run_command.h"
#include "support/temp_dir.h"

namespace orvane::ui {
namespace {

bool HaveTool(const std::string& name) {
  return test::RunCommand({"/bin/sh", "-c", "command -v " + name}).exitCode == 0;
}

TEST(ViewerRun, OpensARecordingShowsPicturesAndEndsOnEscape) {
  for (const char* tool : {"xvfb-run", "Xvfb", "xdotool", "ffmpeg"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed: no X server for the viewer";
  }
  test::TempDir dir;
  const std::string recording = dir.File("demo.QRF");
  ASSERT_EQ(test::RunCommand({ORVANE_QRF_PATH, "synth", "--out", recording, "--seconds", "20"}).exitCode, 0);
  const std::string shot = dir.File("shot.png");
  const std::string config = dir.File("config");
  const std::string script = std::string(ORVANE_SOURCE_DIR) + "/scripts/viewer-screenshot";
  // The exit status is what is checked here; leaks are looked for by the in-process tests (a
  // sanitizer build would otherwise end the program with its own status over the window
  // system's and fonts' caches).
  const auto run = test::RunCommand({"/usr/bin/env", "XDG_CONFIG_HOME=" + config, "SDL_AUDIODRIVER=dummy",
                                     "ASAN_OPTIONS=detect_leaks=0",
                                     "xvfb-run", "-a", "-s", "-screen 0 1024x768x24", script, ORVANE_VIEWER_PATH,
                                     recording, shot});
  if (run.out.find("window ") == std::string::npos && run.err.find("xvfb-run: error") != std::string::npos) {
    GTEST_SKIP() << "no X server could start: " << run.err;
  }
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  std::istringstream lines(run.out);
  std::string word;
  int width = 0, height = 0, x = 0, y = 0, exitStatus = -1;
  while (lines >> word) {
    if (word == "window") lines >> width >> height >> x >> y;
    if (word == "exit") lines >> exitStatus;
  }
  EXPECT_EQ(width, 645);
  EXPECT_EQ(height, 548);
  EXPECT_EQ(x, (1024 - 645) / 2);
  EXPECT_EQ(y, (768 - 548) / 2);
  EXPECT_EQ(exitStatus, 0) << run.out << run.err;

  // Pictures reached the video area: the synthesized patterns are many colours, an empty
  // video window is one.
  QImage image(QString::fromStdString(shot));
  ASSERT_FALSE(image.isNull()) << run.out << run.err;
  std::set<QRgb> colours;
  for (int py = 25; py < 25 + 448 && py < image.height(); py += 7)
    for (int px = 2; px < 2 + 640 && px < image.width(); px += 7) colours.insert(image.pixel(px, py));
  EXPECT_GT(colours.size(), 50u);

  const std::string settings = test::ReadAll(config + "/orvane-viewer.ini");
  EXPECT_EQ(settings.rfind("[Orvane Viewer]\n", 0), 0u) << settings;
  EXPECT_NE(settings.find("\nEnable && Hidden cusor on DVR side=1\n"), std::string::npos) << settings;
}

// Settings files that hold more than the viewer's own values, each through a real start and
// Escape: every line the viewer does not own comes back byte for byte, unchanged values come
// back as they were written, and a file larger than the reader takes is not touched at all.
TEST(ViewerRun, EscapeKeepsWhatElseTheSettingsFileHolds) {
  for (const char* tool : {"xvfb-run", "Xvfb", "xdotool", "ffmpeg"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed: no X server for the viewer";
  }
  const std::string longLine = "blob=" + std::string(6000, 'L');
  std::string pastTheLimit = "[Orvane Viewer]\nVolume=7\n";
  while (pastTheLimit.size() < (1u << 20)) pastTheLimit += "; padding line of another program's notes\n";
  pastTheLimit += "[Another Program]\nkeep=me\n";
  const struct {
    const char* what;
    std::string text;
    bool rewritten;  // false: the file must come back untouched
  } cases[] = {
      {"comments and keys above the first section",
       "; my notes\nstray=1\n# more notes\n[Orvane Viewer]\nVolume=7\n; inside\n[Other]\nx=1\n", true},
      {"a long line in another section", "[Other]\n" + longLine + "\nafter=1\n[Orvane Viewer]\nMute=1\n", true},
      {"a time-out beyond what the client waits", "[Orvane Viewer]\nTimeout=2147483647\nPort=08841\n", true},
      {"another program's section after the first MiB", pastTheLimit, false},
  };
  test::TempDir dir;
  const std::string recording = dir.File("demo.QRF");
  ASSERT_EQ(test::RunCommand({ORVANE_QRF_PATH, "synth", "--out", recording, "--seconds", "3"}).exitCode, 0);
  // One X server for all the runs: each case has its own configuration folder.
  std::string loop;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string config = dir.File("config" + std::to_string(i));
    std::filesystem::create_directories(config);
    test::WriteText(config + "/orvane-viewer.ini", cases[i].text);
    loop += "XDG_CONFIG_HOME='" + config + "' '" + std::string(ORVANE_SOURCE_DIR) + "/scripts/viewer-screenshot' '" +
            ORVANE_VIEWER_PATH + "' '" + recording + "' '" + dir.File("shot.png") + "' 0.5; ";
  }
  const auto run = test::RunCommand({"/usr/bin/env", "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0",
                                     "xvfb-run", "-a", "-s", "-screen 0 1024x768x24", "/bin/sh", "-c", loop});
  if (run.out.find("window ") == std::string::npos && run.err.find("xvfb-run: error") != std::string::npos) {
    GTEST_SKIP() << "no X server could start: " << run.err;
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const std::string after = test::ReadAll(dir.File("config" + std::to_string(i)) + "/orvane-viewer.ini");
    if (!cases[i].rewritten) {
      EXPECT_TRUE(after == cases[i].text) << "the file was changed";
      continue;
    }
    // The file as it was, with the viewer's missing keys added to its section: take those out
    // and the rest is what was there.
    std::istringstream lines(after);
    std::string line, kept;
    const std::string before = cases[i].text;
    while (std::getline(lines, line)) {
      if (before.find(line + "\n") == std::string::npos && line.find('=') != std::string::npos) continue;
      kept += line + "\n";
    }
    EXPECT_EQ(kept, before) << after;
  }
  EXPECT_NE(run.err.find("cannot save the settings"), std::string::npos) << run.err;
  const std::string timeout = test::ReadAll(dir.File("config2") + "/orvane-viewer.ini");
  EXPECT_NE(timeout.find("\nTimeout=2147483647\nPort=08841\n"), std::string::npos) << timeout;
}

}  // namespace
}  // namespace orvane::ui
