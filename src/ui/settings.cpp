/*
 * Maps the Settings fields to the profile file's keys. Read looks up each key with the matching
 * value of Defaults() as its fallback. Write and SaveSettingsFile walk kSaveOrder, a table that
 * pairs each key name with a member pointer to either a text or a number field. SaveSettingsFile
 * loads the existing file first so that its other contents survive, writes nothing when the loader
 * reports the file blocked, and, given a baseline, leaves alone the keys whose value still equals
 * the one applied.
 */
#include "ui/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>

namespace orvane::ui {
namespace {

// The key names as they stand in the file; Read and the save both look values up by these exact
// strings, so a renamed key no longer finds what earlier runs saved.
constexpr const char* kLocalRecordingPath = "Local Recording Path";
constexpr const char* kCapturePath = "Capture Path";
constexpr const char* kAlwaysOnTop = "AlwaysOnTop";
constexpr const char* kShowTime = "Show Time";
constexpr const char* kRepeat = "Repeat";
constexpr const char* kTimeFormat = "Time Format";
constexpr const char* kVolume = "Volume";
constexpr const char* kMute = "Mute";
constexpr const char* kIpAddress = "IP Address";
constexpr const char* kPort = "Port";
constexpr const char* kDynamicIp = "DynamicIp";
constexpr const char* kUseDDraw = "Use DDraw";
constexpr const char* kAutoReconnection = "Auto Reconnection";
constexpr const char* kTimeout = "Timeout";
constexpr const char* kDdnsIp = "Ddns Ip";
constexpr const char* kDdnsPort = "Ddns Port";
constexpr const char* kDvrName = "DvrName";
constexpr const char* kMouseRemote = "Enable && Hidden cusor on DVR side";

// The keys in the order a save writes them, with the field each holds.
struct Key {
  // In each entry exactly one of the two member pointers is set, and the helpers below choose the
  // field by testing `text` first.
  const char* name;
  std::string Settings::*text;
  int32_t Settings::*number;
};
// Eighteen entries, one per Settings field, with the capture path written before the recording
// path (Read takes them the other way round). A field left out of this table is never written.
const Key kSaveOrder[] = {
    {kCapturePath, &Settings::captureFolder, nullptr},
    {kLocalRecordingPath, &Settings::recordingFolder, nullptr},
    {kAlwaysOnTop, nullptr, &Settings::alwaysOnTop},
    {kShowTime, nullptr, &Settings::showTime},
    {kRepeat, nullptr, &Settings::repeat},
    {kTimeFormat, &Settings::timeFormat, nullptr},
    {kVolume, nullptr, &Settings::volume},
    {kMute, nullptr, &Settings::mute},
    {kIpAddress, &Settings::dvrAddress, nullptr},
    {kPort, nullptr, &Settings::dvrPort},
    {kDynamicIp, nullptr, &Settings::useDynamicIp},
    {kUseDDraw, nullptr, &Settings::useDirectDraw},
    {kAutoReconnection, nullptr, &Settings::autoReconnect},
    {kTimeout, nullptr, &Settings::timeoutSeconds},
    {kDdnsIp, &Settings::ddnsAddress, nullptr},
    {kDdnsPort, nullptr, &Settings::ddnsPort},
    {kDvrName, &Settings::dvrName, nullptr},
    {kMouseRemote, nullptr, &Settings::mouseRemoteMode},
};

// Compares only the one field that `k` names.
bool SameValue(const Key& k, const Settings& a, const Settings& b) {
  return k.text != nullptr ? a.*k.text == b.*k.text : a.*k.number == b.*k.number;
}

void WriteKey(const Key& k, const Settings& s, platform::ProfileFile& p) {
  if (k.text != nullptr) {
    p.SetString(kSettingsSection, k.name, s.*k.text);
  } else {
    p.SetInt(kSettingsSection, k.name, s.*k.number);
  }
}

// With HOME unset, this is empty, so the paths built on it become "/Capture" and "/.config/...".
std::string Home() {
  const char* home = std::getenv("HOME");
  return home != nullptr ? home : "";
}

}  // namespace

std::string DefaultCaptureFolder() { return Home() + "/Capture"; }

std::string SettingsFilePath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME is used only when it starts with '/'; an empty or relative value falls back to
  // ~/.config.
  std::string dir = (xdg != nullptr && xdg[0] == '/') ? std::string(xdg) : Home() + "/.config";
  return dir + "/" + kSettingsFileName;
}

Settings Settings::Defaults() {
  Settings s;
  // The folders are set here rather than by member initializers because they are built from HOME
  // at run time.
  s.recordingFolder = DefaultCaptureFolder();
  s.captureFolder = DefaultCaptureFolder();
  return s;
}

Settings Settings::Read(const platform::ProfileFile& p) {
  // Each lookup below passes the matching field of these defaults as its fallback.
  const Settings d = Defaults();
  const char* sec = kSettingsSection;
  Settings s;
  s.recordingFolder = p.GetString(sec, kLocalRecordingPath, d.recordingFolder);
  s.captureFolder = p.GetString(sec, kCapturePath, d.captureFolder);
  s.alwaysOnTop = p.GetInt(sec, kAlwaysOnTop, d.alwaysOnTop);
  s.showTime = p.GetInt(sec, kShowTime, d.showTime);
  s.repeat = p.GetInt(sec, kRepeat, d.repeat);
  s.timeFormat = p.GetString(sec, kTimeFormat, d.timeFormat);
  s.volume = p.GetInt(sec, kVolume, d.volume);
  s.mute = p.GetInt(sec, kMute, d.mute);
  s.dvrAddress = p.GetString(sec, kIpAddress, d.dvrAddress);
  s.dvrPort = p.GetInt(sec, kPort, d.dvrPort);
  s.useDynamicIp = p.GetInt(sec, kDynamicIp, d.useDynamicIp);
  s.useDirectDraw = p.GetInt(sec, kUseDDraw, d.useDirectDraw);
  s.autoReconnect = p.GetInt(sec, kAutoReconnection, d.autoReconnect);
  s.timeoutSeconds = p.GetInt(sec, kTimeout, d.timeoutSeconds);
  s.ddnsAddress = p.GetString(sec, kDdnsIp, d.ddnsAddress);
  s.ddnsPort = p.GetInt(sec, kDdnsPort, d.ddnsPort);
  s.dvrName = p.GetString(sec, kDvrName, d.dvrName);
  s.mouseRemoteMode = p.GetInt(sec, kMouseRemote, d.mouseRemoteMode);
  return s;
}

void Settings::Write(platform::ProfileFile& p) const {
  // Writes every key, whatever its current line in the file holds.
  for (const Key& k : kSaveOrder) WriteKey(k, *this, p);
}

Settings LoadSettingsFile(const std::string& path) {
  platform::ProfileFile profile;
  profile.Load(path);
  return Settings::Read(profile);
}

bool SaveSettingsFile(const std::string& path, const Settings& settings, const SettingsBaseline* baseline) {
  // Keep whatever else the file holds (other sections, keys we do not know, comments).
  platform::ProfileFile profile;
  // The save edits this loaded profile in place, so only our keys' lines are rewritten.
  profile.Load(path);
  // A blocked file returns false before anything is changed on disk.
  switch (profile.Blocked()) {
    case platform::ProfileFile::SaveBlock::kTooLarge:
      std::fprintf(stderr, "orvane-viewer: %s is larger than the %zu bytes the settings reader takes; "
                   "it was left as it is and the settings were not saved\n", path.c_str(),
                   platform::ProfileFile::kMaxFileBytes);
      return false;
    case platform::ProfileFile::SaveBlock::kUnreadable:
      std::fprintf(stderr, "orvane-viewer: %s could not be read; it was left as it is and the settings "
                   "were not saved\n", path.c_str());
      return false;
    case platform::ProfileFile::SaveBlock::kSavable:
      break;
  }
  for (const Key& k : kSaveOrder) {
    // Example: a time-out read as 2147483647 is held clamped in asApplied; while `settings` still
    // equals that clamped value, the file's line stays, or, when the key is missing, the value
    // from asRead is written rather than the clamped one.
    if (baseline != nullptr && SameValue(k, settings, baseline->asApplied)) {
      // Unchanged by the user: its line stays as the file has it; a key the file lacks is
      // written as it was read (its default).
      if (profile.Has(kSettingsSection, k.name)) continue;
      WriteKey(k, baseline->asRead, profile);
      continue;
    }
    WriteKey(k, settings, profile);
  }
  // Cleared so that a failure which sets no errno is reported as EIO instead of as some earlier,
  // unrelated errno.
  errno = 0;
  if (profile.Save(path)) return true;
  // At exit there is no window left to say it in; the file as it was stays untouched.
  const int error = errno != 0 ? errno : EIO;
  std::fprintf(stderr, "orvane-viewer: cannot save the settings to %s: %s; the file was left as it was\n",
               path.c_str(), std::strerror(error));
  return false;
}

}  // namespace orvane::ui
