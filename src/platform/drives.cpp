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

// Sort key of a disk name: runs of letters compare as text, runs of digits as numbers, and
// the letters that number sd/vd/hd/xvd disks (a..z, aa..) count in the kernel's base 26, so
// that sdz comes before sdaa and nvme2n1 before nvme10n1.
struct Token {
  bool number;
  std::string text;
  uint64_t value;
  bool operator<(const Token& o) const {
    if (number != o.number) return !number;
    return number ? value < o.value : text < o.text;
  }
};

std::vector<Token> SortKey(const std::string& name) {
  std::vector<Token> key;
  for (const char* prefix : {"xvd", "sd", "vd", "hd"}) {
    const std::string p = prefix;
    if (name.size() > p.size() && name.compare(0, p.size(), p) == 0 &&
        std::all_of(name.begin() + static_cast<long>(p.size()), name.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
      uint64_t v = 0;
      for (size_t i = p.size(); i < name.size() && v < (uint64_t{1} << 40); ++i) v = v * 26 + static_cast<uint64_t>(name[i] - 'a' + 1);
      return {{false, p, 0}, {true, {}, v}};
    }
  }
  for (size_t i = 0; i < name.size();) {
    const bool digit = std::isdigit(static_cast<unsigned char>(name[i])) != 0;
    size_t j = i;
    while (j < name.size() && (std::isdigit(static_cast<unsigned char>(name[j])) != 0) == digit) ++j;
    Token t{digit, name.substr(i, j - i), 0};
    if (digit)
      for (char c : t.text) t.value = t.value < (uint64_t{1} << 50) ? t.value * 10 + static_cast<uint64_t>(c - '0') : t.value;
    key.push_back(t);
    i = j;
  }
  return key;
}

bool NaturalLess(const std::string& a, const std::string& b) {
  const auto ka = SortKey(a), kb = SortKey(b);
  if (std::lexicographical_compare(ka.begin(), ka.end(), kb.begin(), kb.end())) return true;
  if (std::lexicographical_compare(kb.begin(), kb.end(), ka.begin(), ka.end())) return false;
  return a < b;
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
