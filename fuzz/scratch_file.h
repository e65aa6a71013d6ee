// One scratch file per fuzzing process, for targets whose code reads or writes real files.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace orvane::fuzz {

inline const std::string& ScratchPath() {
  static const std::string path = [] {
    char name[] = "/tmp/orvane-fuzz-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return std::string(name);
  }();
  return path;
}

}  // namespace orvane::fuzz
