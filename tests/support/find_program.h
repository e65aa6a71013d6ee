// Programs the tests run that nobody here wrote (FFmpeg's tools, Python, sox), found on PATH
// as a user's shell would find them.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace orvane::test {

// The full path of `program` on PATH, or "" when it is not installed.
inline std::string FindProgram(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

inline bool HaveProgram(const std::string& program) { return !FindProgram(program).empty(); }

// FFmpeg's command-line tools, both of which the cross-checks use.
inline bool HaveFfmpeg() { return HaveProgram("ffmpeg") && HaveProgram("ffprobe"); }
inline constexpr const char* kNoFfmpeg = "FFmpeg (ffmpeg, ffprobe) is not installed: apt-get install ffmpeg";

}  // namespace orvane::test
