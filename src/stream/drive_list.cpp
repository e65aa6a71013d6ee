/*
 * Builds the printable drive list. For each of the first ten whole disks it opens the device and
 * asks for its geometry. It keeps the disk's index, name and text line only when both steps
 * succeed, so the three vectors stay in step, indexed by line.
 */
#include "stream/drive_list.h"

#include <cstdio>

#include "platform/file.h"

namespace orvane::stream {

const char* MediaText(uint32_t mediaType) {
  switch (mediaType) {
    case 0:
      return "Unknown";
    case 11:
      return "Removable";
    case 12:
      return "Fixed";
    default:
      // Every media code other than 0, 11 and 12 reads as Floppy.
      return "Floppy";
  }
}

std::string DriveLine(int number, uint32_t mediaType, uint64_t sizeBytes) {
  char line[96];
  std::snprintf(line, sizeof line, "DISK%d  %-10s %10lld MB", number, MediaText(mediaType),
                static_cast<long long>(sizeBytes >> 20));
  return line;
}

void DriveList::Fill(const std::string& root) {
  root_ = root;
  numbers_.clear();
  names_.clear();
  lines_.clear();
  // Each refill moves the selection back to the first line.
  selected_ = 0;
  const std::vector<std::string> disks = platform::ListWholeDisks(root);
  for (int i = 0; i < kMaxDrives && i < static_cast<int>(disks.size()); ++i) {
    const std::string& name = disks[static_cast<size_t>(i)];
    platform::ReadOnlyFile device;
    // A skipped disk still uses up its index i, so the lines after it keep their disk numbers.
    if (!device.Open(platform::DiskDevicePath(root, name))) continue;
    platform::DriveGeometry g;
    const bool ok = platform::QueryDiskGeometry(device, root, name, &g);
    device.Close();
    if (!ok) continue;
    lines_.push_back(DriveLine(i, g.mediaType, g.Bytes()));
    numbers_.push_back(i);
    names_.push_back(name);
  }
}

std::string DriveList::SelectedPath() const {
  if (numbers_.empty()) return {};
  return platform::DiskDevicePath(root_, names_[static_cast<size_t>(selected_)]);
}

}  // namespace orvane::stream
