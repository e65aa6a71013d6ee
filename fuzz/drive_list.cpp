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

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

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

// One entry of the fake tree: a folder, or a file with its text. Paths are relative to the
// root and short (a name of at most 8 characters under /sys/block).
struct Entry {
  bool file = false;
  char path[64] = {};
  uint8_t length = 0;
  char text[16] = {};
  bool SameKind(const Entry& o) const { return file == o.file && std::strcmp(path, o.path) == 0; }
  bool Same(const Entry& o) const {
    return SameKind(o) && length == o.length && std::memcmp(text, o.text, length) == 0;
  }
};
constexpr size_t kMaxEntries = 64;

// The tree as it stands between runs, outside the heap: a heap copy would make each run free
// and allocate different amounts, which libFuzzer takes for a leak and checks at great cost.
Entry gNow[kMaxEntries];
size_t gNowCount = 0;

// `root` + `path` in `out`.
const char* Full(const std::string& root, const char* path, char (&out)[256]) {
  std::snprintf(out, sizeof out, "%s%s", root.c_str(), path);
  return out;
}

// Brings the fake root from what it holds to `wanted` (folders before what they hold) with as
// few changes as it takes: consecutive inputs are mostly small mutations of each other, and
// making and removing the whole tree for every input cost more than the listing itself.
// Whatever came before, the tree is then exactly `wanted`, so each input runs against its own
// tree alone. No heap is used here, to keep each run's allocations those of the listing.
void Apply(const std::string& root, const Entry* wanted, size_t count) {
  char full[256];
  for (size_t i = gNowCount; i-- > 0;) {
    bool kept = false;
    for (size_t k = 0; k < count && !kept; ++k) kept = gNow[i].SameKind(wanted[k]);
    if (kept) continue;
    if (gNow[i].file) unlink(Full(root, gNow[i].path, full));
    else rmdir(Full(root, gNow[i].path, full));
  }
  for (size_t k = 0; k < count; ++k) {
    const Entry* old = nullptr;
    for (size_t i = 0; i < gNowCount && !old; ++i)
      if (gNow[i].SameKind(wanted[k])) old = &gNow[i];
    if (old && old->Same(wanted[k])) continue;
    const Entry& e = wanted[k];
    if (!e.file) {
      mkdir(Full(root, e.path, full), 0755);
      continue;
    }
    const int fd = open(Full(root, e.path, full), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) continue;
    // A short write leaves a shorter text, which is input like any other.
    if (e.length != 0 && write(fd, e.text, e.length) < 0) {
    }
    close(fd);
  }
  std::copy(wanted, wanted + count, gNow);
  gNowCount = count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& root = Root();
  Entry wanted[kMaxEntries];
  size_t count = 0;
  auto add = [&](bool file, const char* dir, const char* rest) -> Entry& {
    Entry& e = wanted[count++];
    e = Entry();
    e.file = file;
    std::snprintf(e.path, sizeof e.path, "%s%s", dir, rest);
    return e;
  };
  size_t disks = 0;
  // Each disk: a flags byte (bit 0 device entry, bit 1 size, bit 2 removable, bit 3 block
  // size, bits 4-6 name length - 1), the name's letters and digits, then each text as a length
  // byte (0-15) and its bytes. Six disks at most: each costs a dozen system calls in the
  // listing alone, and six already order every kind of name against the others.
  static const char kNameChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  while (size >= 1 && disks < 6) {
    const uint8_t flags = data[0];
    ++data, --size;
    char name[9] = {};
    size_t length = 0;
    for (const size_t n = 1 + ((flags >> 4) & 7); length < n && size > 0; ++length, ++data, --size)
      name[length] = kNameChars[data[0] % (sizeof kNameChars - 1)];
    if (length == 0) break;
    char dir[32];
    std::snprintf(dir, sizeof dir, "/sys/block/%s", name);
    bool given = false;  // a name given before: its bytes are skipped with it
    for (size_t k = 0; k < count && !given; ++k) given = !wanted[k].file && std::strcmp(wanted[k].path, dir) == 0;
    if (!given) {
      ++disks;
      add(false, dir, "");
      if (flags & 1) add(false, dir, "/device");
      char dev[32];
      std::snprintf(dev, sizeof dev, "/dev/%s", name);
      add(true, dev, "");
    }
    const struct {
      int bit;
      const char* file;
    } texts[] = {{2, "/size"}, {4, "/removable"}, {8, "/queue/logical_block_size"}};
    for (const auto& t : texts) {
      if (!(flags & t.bit) || size == 0) continue;
      const size_t n = std::min<size_t>(data[0] & 15, size - 1);
      ++data, --size;
      if (!given) {
        if (t.bit == 8) add(false, dir, "/queue");
        Entry& e = add(true, dir, t.file);
        e.length = static_cast<uint8_t>(n);
        std::memcpy(e.text, data, n);
      }
      data += n, size -= n;
    }
  }
  Apply(root, wanted, count);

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
