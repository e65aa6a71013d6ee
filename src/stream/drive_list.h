// The list of the machine's physical drives offered for playing a recorder's disk.
#pragma once

#include <string>
#include <vector>

#include "platform/drives.h"

namespace orvane::stream {

inline constexpr int kMaxDrives = 10;

// "Unknown", "Removable", "Fixed" or "Floppy".
const char* MediaText(uint32_t mediaType);
// "DISK%d  %-10s %10lld MB" with the size in mebibytes.
std::string DriveLine(int number, uint32_t mediaType, uint64_t sizeBytes);

class DriveList {
 public:
  // Lists drives 0-9, the first ten whole disks under `root` (see platform/drives.h). A drive
  // that cannot be opened or does not report its geometry is left out; the others keep their
  // numbers.
  void Fill(const std::string& root = "/");

  int Count() const { return static_cast<int>(numbers_.size()); }
  const std::vector<std::string>& Lines() const { return lines_; }
  const std::vector<int>& Numbers() const { return numbers_; }
  // The disk names ("sda") of the lines.
  const std::vector<std::string>& Names() const { return names_; }

  // Records the list's current selection when it is a listed line.
  void Select(int line) {
    if (line >= 0 && line < Count()) selected_ = line;
  }
  int Selected() const { return selected_; }
  // The device path of the selected drive; empty when the list is empty.
  std::string SelectedPath() const;

 private:
  std::string root_ = "/";
  std::vector<int> numbers_;
  std::vector<std::string> names_;
  std::vector<std::string> lines_;
  int selected_ = 0;
};

}  // namespace orvane::stream
