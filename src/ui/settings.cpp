#include "ui/settings.h"

#include <cstdlib>

namespace orvane::ui {
namespace {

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

std::string Home() {
  const char* home = std::getenv("HOME");
  return home != nullptr ? home : "";
}

}  // namespace

std::string DefaultCaptureFolder() { return Home() + "/Capture"; }

std::string SettingsFilePath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string dir = (xdg != nullptr && xdg[0] == '/') ? std::string(xdg) : Home() + "/.config";
  return dir + "/" + kSettingsFileName;
}

Settings Settings::Defaults() {
  Settings s;
  s.recordingFolder = DefaultCaptureFolder();
  s.captureFolder = DefaultCaptureFolder();
  return s;
}

Settings Settings::Read(const platform::ProfileFile& p) {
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
  const char* sec = kSettingsSection;
  p.SetString(sec, kCapturePath, captureFolder);
  p.SetString(sec, kLocalRecordingPath, recordingFolder);
  p.SetInt(sec, kAlwaysOnTop, alwaysOnTop);
  p.SetInt(sec, kShowTime, showTime);
  p.SetInt(sec, kRepeat, repeat);
  p.SetString(sec, kTimeFormat, timeFormat);
  p.SetInt(sec, kVolume, volume);
  p.SetInt(sec, kMute, mute);
  p.SetString(sec, kIpAddress, dvrAddress);
  p.SetInt(sec, kPort, dvrPort);
  p.SetInt(sec, kDynamicIp, useDynamicIp);
  p.SetInt(sec, kUseDDraw, useDirectDraw);
  p.SetInt(sec, kAutoReconnection, autoReconnect);
  p.SetInt(sec, kTimeout, timeoutSeconds);
  p.SetString(sec, kDdnsIp, ddnsAddress);
  p.SetInt(sec, kDdnsPort, ddnsPort);
  p.SetString(sec, kDvrName, dvrName);
  p.SetInt(sec, kMouseRemote, mouseRemoteMode);
}

Settings LoadSettingsFile(const std::string& path) {
  platform::ProfileFile profile;
  profile.Load(path);
  return Settings::Read(profile);
}

bool SaveSettingsFile(const std::string& path, const Settings& settings) {
  // Keep whatever else the file holds (other sections, keys we do not know).
  platform::ProfileFile profile;
  profile.Load(path);
  settings.Write(profile);
  return profile.Save(path);
}

}  // namespace orvane::ui
