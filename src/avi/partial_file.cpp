/*
 * Makes a temporary file named after the final one plus a random ".partial-" suffix, then renames
 * it onto the final name or removes it. Create must succeed before TemporaryPath names anything;
 * Keep and Discard take the path explicitly.
 */
#include "avi/partial_file.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <random>

namespace orvane::avi {

bool PartialFile::Create(const std::string& finalPath, int* error) {
  std::random_device device;
  std::mt19937_64 random(device() ^ static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[32];
    // Twenty-four random bits print as six hex digits, e.g. "out.mkv.partial-3fa2c1".
    std::snprintf(suffix, sizeof suffix, ".partial-%06x", static_cast<unsigned>(random() & 0xFFFFFF));
    const std::string name = finalPath + suffix;
    // "x": made new, never an existing file opened.
    errno = 0;
    if (std::FILE* f = std::fopen(name.c_str(), "wbx")) {
      std::fclose(f);
      temporary_ = name;
      return true;
    }
    // Only a name clash retries. Any other error stops at once, and a hundred clashes fall through
    // with EEXIST.
    if (errno != EEXIST) break;
  }
  // A failure that left errno at 0 still reports an error number, EIO.
  if (error != nullptr) *error = errno != 0 ? errno : EIO;
  return false;
}

bool PartialFile::Keep(const std::string& temporaryPath, const std::string& finalPath, int* error) {
  if (std::rename(temporaryPath.c_str(), finalPath.c_str()) == 0) return true;
  if (error != nullptr) *error = errno != 0 ? errno : EIO;
  return false;
}

void PartialFile::Discard(const std::string& temporaryPath) {
  if (!temporaryPath.empty()) std::remove(temporaryPath.c_str());
}

}  // namespace orvane::avi
