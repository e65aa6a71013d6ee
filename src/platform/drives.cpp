#include "platform/drives.h"

#include <linux/fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;

std::string Join(const std::string& root, const std::string& rest) {
  std::string r = root;
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  if (r == "/") r.clear();
  return r + rest;
}

bool ReadNumber(const std::string& path, uint64_t* value) {
  std::ifstream in(path);
  unsigned long long v = 0;
  if (!(in >> v)) return false;
  *value = v;
  return true;
}

// "sdb" < "sdaa", "nvme2n1" < "nvme10n1": digit runs compare as numbers, and a shorter
// letter run sorts first.
bool NaturalLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    bool da = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
    bool db = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
    size_t ei = i, ej = j;
    while (ei < a.size() && (std::isdigit(static_cast<unsigned char>(a[ei])) != 0) == da) ++ei;
    while (ej < b.size() && (std::isdigit(static_cast<unsigned char>(b[ej])) != 0) == db) ++ej;
    std::string ra = a.substr(i, ei - i), rb = b.substr(j, ej - j);
    if (da && db) {
      ra.erase(0, std::min(ra.find_first_not_of('0'), ra.size()));
      rb.erase(0, std::min(rb.find_first_not_of('0'), rb.size()));
    }
    if (da != db) return da;
    if (ra.size() != rb.size()) return ra.size() < rb.size();
    if (ra != rb) return ra < rb;
    i = ei;
    j = ej;
  }
  return a.size() - i < b.size() - j;
}

uint32_t MediaTypeOf(const std::string& root, const std::string& name) {
  if (name.rfind("fd", 0) == 0) return kMediaFloppy;
  uint64_t removable = 0;
  if (!ReadNumber(Join(root, "/sys/block/" + name + "/removable"), &removable)) return kMediaUnknown;
  return removable != 0 ? kMediaRemovable : kMediaFixed;
}

}  // namespace

DriveGeometry GeometryFromCapacity(uint64_t capacity, uint32_t bytesPerSector, uint32_t mediaType) {
  DriveGeometry g;
  g.mediaType = mediaType;
  g.tracksPerCylinder = 255;
  g.sectorsPerTrack = 63;
  g.bytesPerSector = bytesPerSector;
  if (bytesPerSector != 0) g.cylinders = capacity / bytesPerSector / (255u * 63u);
  return g;
}

std::vector<std::string> ListWholeDisks(const std::string& root) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(Join(root, "/sys/block"), ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code ec2;
    if (fs::exists(it->path() / "device", ec2)) names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end(), NaturalLess);
  return names;
}

std::string DiskDevicePath(const std::string& root, const std::string& name) {
  return Join(root, "/dev/" + name);
}

bool QueryBlockDeviceGeometry(const ReadOnlyFile& device, DriveGeometry* geometry) {
  if (device.GetKind() != ReadOnlyFile::Kind::BlockDevice) return false;
  uint64_t bytes = 0;
  int sectorSize = 0;
  if (::ioctl(device.Descriptor(), BLKGETSIZE64, &bytes) != 0) return false;
  if (::ioctl(device.Descriptor(), BLKSSZGET, &sectorSize) != 0 || sectorSize <= 0) return false;
  *geometry = GeometryFromCapacity(bytes, static_cast<uint32_t>(sectorSize), kMediaFixed);
  return true;
}

bool QueryDiskGeometry(const ReadOnlyFile& device, const std::string& root, const std::string& name,
                       DriveGeometry* geometry) {
  DriveGeometry g;
  if (device.GetKind() == ReadOnlyFile::Kind::BlockDevice) {
    if (!QueryBlockDeviceGeometry(device, &g)) return false;
  } else {
    uint64_t sectors512 = 0, logical = 512;
    if (!ReadNumber(Join(root, "/sys/block/" + name + "/size"), &sectors512)) return false;
    ReadNumber(Join(root, "/sys/block/" + name + "/queue/logical_block_size"), &logical);
    if (logical == 0 || logical > 65536) return false;
    g = GeometryFromCapacity(sectors512 * 512, static_cast<uint32_t>(logical), kMediaFixed);
  }
  g.mediaType = MediaTypeOf(root, name);
  *geometry = g;
  return true;
}

}  // namespace orvane::platform
