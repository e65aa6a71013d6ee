/*
 * Builds the names and paths of captures and local recordings from a broken-down local time, and
 * creates their folder; each function stands alone and keeps no state.
 */
#include "ui/dialogs/file_naming.h"

#include <sys/stat.h>

#include <cstdio>

namespace orvane::ui {

std::string JoinFolderAndName(const std::string& folder, const std::string& name) {
  // A folder of "/" alone returns here too, so it gives "/name" rather than the bare name.
  if (!folder.empty() && folder.back() == '/') return folder + name;
  if (folder.size() < 2) return name;
  return folder + "/" + name;
}

std::string LocalRecordingName(const std::tm& t) {
  char text[64];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &t);
  return std::string(text) + ".QRF";
}

std::string StillCaptureName(const std::tm& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%02d%02d%02d-%02d%02d%02d.bmp", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

void CreateFolderOneLevel(const std::string& folder) {
  if (!folder.empty()) ::mkdir(folder.c_str(), 0777);
}

std::tm LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return t;
}

}  // namespace orvane::ui
