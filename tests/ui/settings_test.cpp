/*
 * Tests the INI settings file from both sides: LoadSettingsFile turns a file into a Settings
 * value, and SaveSettingsFile writes one back while keeping the file's other sections and lines.
 * The tests cover a missing file, which gives the defaults, and a full round trip whose key order
 * and raw values are checked with Python's INI reader. They also cover a damaged file, and a
 * SettingsBaseline that lets unchanged values go back as they were read. A file past
 * ProfileFile::kMaxFileBytes is refused, and SettingsFilePath resolves the location from
 * XDG_CONFIG_HOME.
 */
#include "ui/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/run_command.h"
#include "support/temp_dir.h"

namespace orvane::ui {
namespace {

// Keys in the order SaveSettingsFile writes them; the values array in the round-trip test is
// paired with this list index by index, so "Capture Path" comes first and "Local Recording Path"
// second.
const std::vector<std::string> kSaveOrder = {
    "Capture Path", "Local Recording Path", "AlwaysOnTop", "Show Time", "Repeat", "Time Format",
    "Volume", "Mute", "IP Address", "Port", "DynamicIp", "Use DDraw", "Auto Reconnection", "Timeout",
    "Ddns Ip", "Ddns Port", "DvrName", "Enable && Hidden cusor on DVR side",
};

TEST(Settings, FirstRunGivesTheDefaults) {
  test::TempDir dir;
  // The file does not exist, so every field comes from the defaults.
  const Settings s = LoadSettingsFile(dir.File("none.ini"));
  // Both folders default to the same Capture folder under HOME.
  const std::string capture = std::string(std::getenv("HOME")) + "/Capture";
  EXPECT_EQ(s.recordingFolder, capture);
  EXPECT_EQ(s.captureFolder, capture);
  EXPECT_EQ(s.alwaysOnTop, 0);
  EXPECT_EQ(s.showTime, 1);
  EXPECT_EQ(s.repeat, 0);
  EXPECT_EQ(s.timeFormat, "%Y/%m/%d %H:%M:%S");
  EXPECT_EQ(s.volume, 0);
  EXPECT_EQ(s.mute, 0);
  EXPECT_EQ(s.dvrPort, 8841);
  EXPECT_EQ(s.useDynamicIp, 0);
  EXPECT_EQ(s.useDirectDraw, 1);
  EXPECT_EQ(s.autoReconnect, 1);
  EXPECT_EQ(s.timeoutSeconds, 7);
  EXPECT_EQ(s.ddnsPort, 1800);
  EXPECT_EQ(s.dvrName, "DVR000");
  EXPECT_EQ(s.mouseRemoteMode, 1);
  // The two addresses are only checked to be non-empty.
  EXPECT_FALSE(s.dvrAddress.empty());
  EXPECT_FALSE(s.ddnsAddress.empty());
}

TEST(Settings, RoundTripInTheSaveOrderReadableByOtherTools) {
  test::TempDir dir;
  // The cfg subfolder is part of the path, and the save is still expected to succeed.
  const std::string path = dir.File("cfg/orvane-viewer.ini");
  Settings s = Settings::Defaults();
  s.recordingFolder = "/srv/rec";
  // Non-ASCII UTF-8 must survive the round trip, and the Python check compares it byte for byte.
  s.captureFolder = "/home/u/Bilder/Schnappschüsse";
  s.alwaysOnTop = 1;
  s.showTime = 0;
  s.repeat = 1;
  s.timeFormat = "%d.%m.%Y %H:%M";
  s.volume = 65535;
  s.mute = 1;
  s.dvrAddress = "dvr.example";
  s.dvrPort = 9000;
  s.useDynamicIp = 1;
  s.useDirectDraw = 0;
  s.autoReconnect = 0;
  s.timeoutSeconds = 0;
  s.ddnsAddress = "10.1.2.3";
  s.ddnsPort = 1801;
  s.dvrName = "SHOP";
  s.mouseRemoteMode = 2;
  ASSERT_TRUE(SaveSettingsFile(path, s));
  const Settings r = LoadSettingsFile(path);
  EXPECT_EQ(r.recordingFolder, s.recordingFolder);
  EXPECT_EQ(r.captureFolder, s.captureFolder);
  EXPECT_EQ(r.timeFormat, s.timeFormat);
  EXPECT_EQ(r.dvrAddress, s.dvrAddress);
  EXPECT_EQ(r.ddnsAddress, s.ddnsAddress);
  EXPECT_EQ(r.dvrName, s.dvrName);
  // Each pair is the value read back and the value that was set.
  const int32_t ints[][2] = {{r.alwaysOnTop, 1}, {r.showTime, 0},       {r.repeat, 1},         {r.volume, 65535},
                             {r.mute, 1},        {r.dvrPort, 9000},     {r.useDynamicIp, 1},   {r.useDirectDraw, 0},
                             {r.autoReconnect, 0}, {r.timeoutSeconds, 0}, {r.ddnsPort, 1801}, {r.mouseRemoteMode, 2}};
  for (const auto& v : ints) EXPECT_EQ(v[0], v[1]);

  // Python's own INI reader sees one section, our keys in the order they are written, and the
  // values as we wrote them.
  const auto py = test::RunCommand({"/usr/bin/env", "python3", "-c",
                                    "import configparser,sys\n"
                                    "c=configparser.RawConfigParser(); c.optionxform=str; c.read(sys.argv[1])\n"
                                    "print(c.sections()); [print(k+'='+v) for k,v in c['Orvane Viewer'].items()]",
                                    path});
  // Without python3, only the in-process round trip above is checked.
  if (py.exitCode != 0) GTEST_SKIP() << "python3 is not available: " << py.err;
  std::string expected = "['Orvane Viewer']\n";
  const std::string values[] = {"/home/u/Bilder/Schnappschüsse", "/srv/rec", "1", "0", "1", "%d.%m.%Y %H:%M",
                                "65535", "1", "dvr.example", "9000", "1", "0", "0", "0", "10.1.2.3", "1801",
                                "SHOP", "2"};
  // Builds "key=value" lines, for example "Capture Path=/home/u/Bilder/Schnappschüsse" first,
  // after the one section line.
  for (size_t i = 0; i < kSaveOrder.size(); ++i) expected += kSaveOrder[i] + "=" + values[i] + "\n";
  EXPECT_EQ(py.out, expected);
}

TEST(Settings, DamagedFileLoadsAsDefaultsAndOtherEntriesSurviveASave) {
  test::TempDir dir;
  const std::string path = dir.File("orvane-viewer.ini");
  // Binary bytes and 200000 NUL characters come before a lowercase section header; the loader
  // still finds the section and its keys regardless of letter case. "VOLUME=banana" is unreadable,
  // so volume stays 0, and the empty "port=" gives 8841.
  std::string junk = "\x7f" "ELF\x01\x02";
  junk += std::string(200000, '\0');
  junk += "\n[orvane viewer]\nVOLUME=banana\nport=\nShow Time=0\n[Elsewhere]\nkeep=me\n";
  test::WriteText(path, junk);
  const Settings s = LoadSettingsFile(path);
  EXPECT_EQ(s.volume, 0);
  EXPECT_EQ(s.dvrPort, 8841);
  EXPECT_EQ(s.showTime, 0);  // readable entries are still taken, whatever their letter case
  ASSERT_TRUE(SaveSettingsFile(path, s));
  const std::string text = test::ReadAll(path);
  // The foreign section is copied through unchanged, while the bad Volume line is replaced.
  EXPECT_NE(text.find("[Elsewhere]\nkeep=me\n"), std::string::npos);
  EXPECT_EQ(text.find("banana"), std::string::npos);
}

// Values the user did not change go back as they were read, whatever the program made of them
// while it ran; changed ones are written; the file's other lines stay.
TEST(Settings, UnchangedValuesAreWrittenBackAsRead) {
  test::TempDir dir;
  const std::string path = dir.File("orvane-viewer.ini");
  // A comment line, a huge time-out, a zero-padded volume and a non-numeric port, all of which
  // must come back as this exact text.
  const std::string before =
      "; kept\n[Orvane Viewer]\nTimeout=2147483647\nVolume=0100\nPort=not a number\nDvrName=SHOP\n";
  test::WriteText(path, before);
  SettingsBaseline baseline;
  baseline.asRead = LoadSettingsFile(path);
  ASSERT_EQ(baseline.asRead.timeoutSeconds, 2147483647);
  // As the window holds them: the time-out clamped to what the client can wait, the junk port
  // as its default.
  baseline.asApplied = baseline.asRead;
  // Mimics what the window holds: because now.timeoutSeconds equals asApplied, the time-out counts
  // as unchanged and is written as its read text, "2147483647".
  baseline.asApplied.timeoutSeconds = 4294967;
  Settings now = baseline.asApplied;
  now.dvrName = "GATE";
  ASSERT_TRUE(SaveSettingsFile(path, now, &baseline));
  const std::string after = test::ReadAll(path);
  // rfind with position 0 checks that the file starts with this prefix; only DvrName differs from
  // the original text.
  EXPECT_EQ(after.rfind("; kept\n[Orvane Viewer]\nTimeout=2147483647\nVolume=0100\nPort=not a number\nDvrName=GATE\n", 0),
            0u)
      << after;
  const Settings r = LoadSettingsFile(path);
  EXPECT_EQ(r.timeoutSeconds, 2147483647);
  EXPECT_EQ(r.dvrName, "GATE");
  // Show Time was missing from the file, so it is appended with its default.
  EXPECT_EQ(r.showTime, 1) << "a key the file lacked is written with its default";
  EXPECT_NE(after.find("\nShow Time=1\n"), std::string::npos);

  // The time-out changed by the user is written as it is held.
  now.timeoutSeconds = 9;
  // Now 9 differs from asApplied's 4294967, so the held value is written.
  ASSERT_TRUE(SaveSettingsFile(path, now, &baseline));
  EXPECT_EQ(LoadSettingsFile(path).timeoutSeconds, 9);
}

TEST(Settings, AFileTooLargeToReadWholeIsNotSaved) {
  test::TempDir dir;
  const std::string path = dir.File("orvane-viewer.ini");
  // The run of '#' pushes the file past kMaxFileBytes, but Volume=5 near the start is still read.
  const std::string text = "[Orvane Viewer]\nVolume=5\n" + std::string(platform::ProfileFile::kMaxFileBytes, '#') +
                           "\n[Another Program]\nkeep=me\n";
  test::WriteText(path, text);
  Settings s = LoadSettingsFile(path);
  EXPECT_EQ(s.volume, 5);
  s.volume = 6;
  testing::internal::CaptureStderr();
  // The save is refused, and stderr names the path and says "not saved".
  EXPECT_FALSE(SaveSettingsFile(path, s));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(path), std::string::npos) << err;
  EXPECT_NE(err.find("not saved"), std::string::npos) << err;
  // The file is left exactly as it was, foreign section included.
  EXPECT_EQ(test::ReadAll(path), text);
}

TEST(Settings, FileLivesInTheConfigurationFolder) {
  const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = oldXdg ? oldXdg : "";
  ::setenv("XDG_CONFIG_HOME", "/tmp/xdg-here", 1);
  EXPECT_EQ(SettingsFilePath(), "/tmp/xdg-here/orvane-viewer.ini");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);
  EXPECT_EQ(SettingsFilePath(), std::string(std::getenv("HOME")) + "/.config/orvane-viewer.ini");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(SettingsFilePath(), std::string(std::getenv("HOME")) + "/.config/orvane-viewer.ini");
  // Restores the old value; if there was none, the variable stays unset from the step above.
  if (oldXdg) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

}  // namespace
}  // namespace orvane::ui
