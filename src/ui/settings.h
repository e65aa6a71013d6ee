// The eighteen values the viewer remembers between runs, in the profile file
// `orvane-viewer.ini` of the user's configuration folder, section "Orvane Viewer".
//
// They are read once while the main window starts and written once when it shuts down; in
// between they live in the main window, the engine and the video window. The login password
// is not among them and is never written anywhere.
#pragma once

#include <cstdint>
#include <string>

#include "platform/profile_file.h"

namespace orvane::ui {

inline constexpr const char* kSettingsSection = "Orvane Viewer";
inline constexpr const char* kSettingsFileName = "orvane-viewer.ini";
// Defaults for the two addresses: somewhere on a typical home network. Nothing dials them by
// itself; they only prefill the Login dialog.
inline constexpr const char* kDefaultDvrAddress = "192.168.1.100";
inline constexpr const char* kDefaultDdnsAddress = "192.168.1.200";

struct Settings {
  std::string recordingFolder;  // "Local Recording Path"
  std::string captureFolder;    // "Capture Path"
  int32_t alwaysOnTop = 0;
  int32_t showTime = 1;
  int32_t repeat = 0;
  std::string timeFormat = "%Y/%m/%d %H:%M:%S";
  int32_t volume = 0;
  int32_t mute = 0;
  std::string dvrAddress = kDefaultDvrAddress;  // "IP Address"
  int32_t dvrPort = 8841;
  int32_t useDynamicIp = 0;
  int32_t useDirectDraw = 1;
  int32_t autoReconnect = 1;
  int32_t timeoutSeconds = 7;
  std::string ddnsAddress = kDefaultDdnsAddress;
  int32_t ddnsPort = 1800;
  std::string dvrName = "DVR000";
  int32_t mouseRemoteMode = 1;

  // The defaults of a first run; the folders are `~/Capture`.
  static Settings Defaults();
  // Reads every key in its order, each with its default.
  static Settings Read(const platform::ProfileFile& profile);
  // Writes every key in its order.
  void Write(platform::ProfileFile& profile) const;
};

// What a save compares with to tell the values the user changed: the settings as read from
// the file, and the values the program held right after applying them. A value that is held
// as it was applied is written back as it was read (a time-out of 2147483647 seconds is held
// clamped, and must not come back as 4294967), and its line in the file is left as it stands.
struct SettingsBaseline {
  Settings asRead;
  Settings asApplied;
};


// The user's capture folder default: `$HOME/Capture`.
std::string DefaultCaptureFolder();
// `$XDG_CONFIG_HOME/orvane-viewer.ini`, or `~/.config/orvane-viewer.ini` when that is unset
// or not an absolute path.
std::string SettingsFilePath();

// Loads the file (defaults for whatever it lacks or cannot be read) and saves it atomically,
// keeping every line of it that is not one of our values. A file that the reader could not
// take whole (larger than it reads, or unreadable) is left untouched: the save returns false
// and says so on standard error. With a baseline, values the user did not change keep their
// lines; without one every value is written.
Settings LoadSettingsFile(const std::string& path);
bool SaveSettingsFile(const std::string& path, const Settings& settings,
                      const SettingsBaseline* baseline = nullptr);

}  // namespace orvane::ui
