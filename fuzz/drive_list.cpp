// The drive listing's reading of /sys/block against a fake root: disk names, `device`
// entries, and the texts of `size`, `removable` and `queue/logical_block_size` come from the
// input. Whatever they hold, the list has at most ten drives in increasing drive numbers, each
// line reads "DISKn ...", and the chosen drive's device lies under the root.
//
// The fake root is one folder per process on a memory file system where there is one, made
// at the first input and removed at exit (and when a sanitizer stops the process).
#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& root = Root();
  // Everything made, in order, to be removed in reverse: files and then their folders.
  std::vector<std::string> made;
  size_t disks = 0;
  // Each disk: a flags byte (bit 0 device entry, bit 1 size, bit 2 removable, bit 3 block
  // size, bits 4-6 name length - 1), the name's letters and digits, then each text as a length
  // byte (0-15) and its bytes.
  static const char kNameChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  while (size >= 1 && disks < 11) {
    const uint8_t flags = data[0];
    ++data, --size;
    std::string name;
    for (size_t k = 0, n = 1 + ((flags >> 4) & 7); k < n && size > 0; ++k, ++data, --size)
      name.push_back(kNameChars[data[0] % (sizeof kNameChars - 1)]);
    if (name.empty()) break;
    const std::string dir = root + "/sys/block/" + name;
    if (mkdir(dir.c_str(), 0755) != 0) continue;  // a name already made
    ++disks;
    made.push_back(dir);
    if ((flags & 1) && mkdir((dir + "/device").c_str(), 0755) == 0) made.push_back(dir + "/device");
    if (Write(root + "/dev/" + name, "")) made.push_back(root + "/dev/" + name);
    const struct {
      int bit;
      const char* file;
    } texts[] = {{2, "/size"}, {4, "/removable"}, {8, "/queue/logical_block_size"}};
    for (const auto& t : texts) {
      if (!(flags & t.bit) || size == 0) continue;
      const size_t n = data[0] & 15;
      ++data, --size;
      if (t.bit == 8 && mkdir((dir + "/queue").c_str(), 0755) == 0) made.push_back(dir + "/queue");
      if (Write(dir + t.file, Take(data, size, n))) made.push_back(dir + t.file);
    }
  }

  orvane::stream::DriveList list;
  list.Fill(root);
  if (list.Count() > orvane::stream::kMaxDrives || list.Lines().size() != list.Numbers().size()) std::abort();
  for (size_t i = 0; i < list.Lines().size(); ++i) {
    if (list.Lines()[i].rfind("DISK" + std::to_string(list.Numbers()[i]) + "  ", 0) != 0) std::abort();
    if (i > 0 && list.Numbers()[i] <= list.Numbers()[i - 1]) std::abort();
  }
  if (list.Count() > 0 && list.SelectedPath().rfind(root + "/dev/", 0) != 0) std::abort();

  for (auto it = made.rbegin(); it != made.rend(); ++it)
    if (unlink(it->c_str()) != 0) rmdir(it->c_str());
  return 0;
}
