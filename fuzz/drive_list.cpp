// The drive listing's reading of /sys/block against a fake root: disk names, `device`
// entries, and the texts of `size`, `removable` and `queue/logical_block_size` come from the
// input. Whatever they hold, the list has at most ten drives in increasing drive numbers, each
// line reads "DISKn ...", and the chosen drive's device lies under the root.
//
// The fake root is one folder per process on a memory file system where there is one, made
// at the first input, changed from input to input, and removed at exit (and when a sanitizer
// stops the process).
#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "stream/drive_list.h"

namespace fs = std::filesystem;

namespace {

// Never destroyed: the clean-up at exit runs after static destructors may have.
const std::string& Root() {
  static const std::string* root = [] {
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : fs::temp_directory_path().string();
    auto* name = new std::string(base + "/orvane-drives-XXXXXX");
    if (mkdtemp(name->data()) == nullptr) std::abort();
    fs::create_directories(*name + "/sys/block");
    fs::create_directories(*name + "/dev");
    return name;
  }();
  static const bool cleanUp = [] {
    auto clean = [] {
      std::error_code ec;
      fs::remove_all(*root, ec);
    };
    std::atexit(clean);
    __sanitizer_set_death_callback(clean);
    return true;
  }();
  (void)cleanUp;
  return *root;
}

// Takes up to `max` bytes from the input as they are.
std::string Take(const uint8_t*& data, size_t& size, size_t max) {
  const size_t n = std::min(size, max);
  std::string s(reinterpret_cast<const char*>(data), n);
  data += n, size -= n;
  return s;
}

// Plain system calls: the file system work is most of each run. True when the file exists.
bool Write(const std::string& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // A short write leaves a shorter text, which is input like any other.
  if (!text.empty() && write(fd, text.data(), text.size()) < 0) {
  }
  close(fd);
  return true;
}

// What the fake root holds: each path under it, a folder (no text) or a file with its text.
using Tree = std::map<std::string, std::optional<std::string>>;

// The tree as it stands between runs, kept outside the heap: a heap copy would make each run
// free and allocate different amounts, which libFuzzer takes for a leak and checks at great
// cost. Records: 'd' or 'f', the path and a zero byte, and for a file the text's length (two
// bytes) and the text.
char gNow[1 << 16];
size_t gNowSize = 0;

Tree LoadNow() {
  Tree t;
  for (size_t at = 0; at < gNowSize;) {
    const char kind = gNow[at++];
    std::string path(gNow + at);
    at += path.size() + 1;
    if (kind == 'd') {
      t.emplace(std::move(path), std::nullopt);
      continue;
    }
    const size_t n = static_cast<uint8_t>(gNow[at]) | static_cast<size_t>(static_cast<uint8_t>(gNow[at + 1])) << 8;
    t.emplace(std::move(path), std::string(gNow + at + 2, n));
    at += 2 + n;
  }
  return t;
}

void StoreNow(const Tree& t) {
  gNowSize = 0;
  for (const auto& [path, text] : t) {
    const size_t need = 1 + path.size() + 1 + (text ? 2 + text->size() : 0);
    if (gNowSize + need > sizeof gNow) std::abort();  // far beyond eleven disks' worth
    gNow[gNowSize++] = text ? 'f' : 'd';
    std::memcpy(gNow + gNowSize, path.c_str(), path.size() + 1);
    gNowSize += path.size() + 1;
    if (!text) continue;
    gNow[gNowSize++] = static_cast<char>(text->size() & 0xFF);
    gNow[gNowSize++] = static_cast<char>(text->size() >> 8);
    std::memcpy(gNow + gNowSize, text->data(), text->size());
    gNowSize += text->size();
  }
}

// Brings the fake root from what it holds to `wanted` with as few changes as it takes:
// consecutive inputs are mostly small mutations of each other, and making and removing the
// whole tree for every input cost more than the listing itself. Whatever came before, the
// tree is then exactly `wanted`, so each input runs against its own tree alone.
void Apply(const std::string& root, const Tree& wanted) {
  const Tree now = LoadNow();
  // Deeper paths sort after their folders: removing in reverse order empties folders first.
  for (auto it = now.rbegin(); it != now.rend(); ++it) {
    const auto w = wanted.find(it->first);
    if (w != wanted.end() && w->second.has_value() == it->second.has_value()) continue;
    const std::string path = root + it->first;
    if (it->second) unlink(path.c_str());
    else rmdir(path.c_str());
  }
  for (const auto& [name, text] : wanted) {
    const auto n = now.find(name);
    const bool there = n != now.end() && n->second.has_value() == text.has_value();
    if (!text) {
      if (!there) mkdir((root + name).c_str(), 0755);
    } else if (!there || *n->second != *text) {
      Write(root + name, *text);
    }
  }
  StoreNow(wanted);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& root = Root();
  Tree wanted;
  size_t disks = 0;
  // Each disk: a flags byte (bit 0 device entry, bit 1 size, bit 2 removable, bit 3 block
  // size, bits 4-6 name length - 1), the name's letters and digits, then each text as a length
  // byte (0-15) and its bytes. Six disks at most: each costs a dozen system calls in the
  // listing alone, and six already order every kind of name against the others.
  static const char kNameChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  while (size >= 1 && disks < 6) {
    const uint8_t flags = data[0];
    ++data, --size;
    std::string name;
    for (size_t k = 0, n = 1 + ((flags >> 4) & 7); k < n && size > 0; ++k, ++data, --size)
      name.push_back(kNameChars[data[0] % (sizeof kNameChars - 1)]);
    if (name.empty()) break;
    const std::string dir = "/sys/block/" + name;
    if (!wanted.emplace(dir, std::nullopt).second) continue;  // a name given before
    ++disks;
    if (flags & 1) wanted.emplace(dir + "/device", std::nullopt);
    wanted.emplace("/dev/" + name, std::string());
    const struct {
      int bit;
      const char* file;
    } texts[] = {{2, "/size"}, {4, "/removable"}, {8, "/queue/logical_block_size"}};
    for (const auto& t : texts) {
      if (!(flags & t.bit) || size == 0) continue;
      const size_t n = data[0] & 15;
      ++data, --size;
      if (t.bit == 8) wanted.emplace(dir + "/queue", std::nullopt);
      wanted[dir + t.file] = Take(data, size, n);
    }
  }
  Apply(root, wanted);

  orvane::stream::DriveList list;
  list.Fill(root);
  if (list.Count() > orvane::stream::kMaxDrives || list.Lines().size() != list.Numbers().size()) std::abort();
  for (size_t i = 0; i < list.Lines().size(); ++i) {
    if (list.Lines()[i].rfind("DISK" + std::to_string(list.Numbers()[i]) + "  ", 0) != 0) std::abort();
    if (i > 0 && list.Numbers()[i] <= list.Numbers()[i - 1]) std::abort();
  }
  if (list.Count() > 0 && list.SelectedPath().rfind(root + "/dev/", 0) != 0) std::abort();
  return 0;
}
