#include "platform/drives.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace orvane::platform {
namespace {

std::string Join(const std::string& root, const std::string& rest) {
  std::string r = root;
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  if (r == "/") r.clear();
  return r + rest;
}

// A decimal number at the start of a small sysfs file (blanks before it are skipped). Read
// with one system call into a buffer on the stack: a stream costs a buffer allocation and a
// locale per file, many times the read itself.
bool ReadNumber(const std::string& path, uint64_t* value) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  char text[64];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return false;
  text[n] = '\0';
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
  if (!std::isdigit(static_cast<unsigned char>(*p)) && *p != '+' && *p != '-') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(p, &end, 10);
  if (end == p || errno == ERANGE) return false;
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

// Sorts names in drive-number order; each name's key is made once, not at every comparison.
void SortNatural(std::vector<std::string>* names) {
  std::vector<std::pair<std::vector<Token>, std::string>> keyed;
  keyed.reserve(names->size());
  for (std::string& n : *names) keyed.emplace_back(SortKey(n), std::move(n));
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (std::lexicographical_compare(a.first.begin(), a.first.end(), b.first.begin(), b.first.end())) return true;
    if (std::lexicographical_compare(b.first.begin(), b.first.end(), a.first.begin(), a.first.end())) return false;
    return a.second < b.second;
  });
  for (size_t i = 0; i < keyed.size(); ++i) (*names)[i] = std::move(keyed[i].second);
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
  const std::string block = Join(root, "/sys/block");
  DIR* dir = ::opendir(block.c_str());
  if (dir == nullptr) return names;
  std::string path;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // `device` is a link into the device tree; it counts when what it names is there.
    path.assign(block).append("/").append(name).append("/device");
    if (::access(path.c_str(), F_OK) == 0) names.emplace_back(name);
  }
  ::closedir(dir);
  SortNatural(&names);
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
