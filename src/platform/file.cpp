/*
 * Opens read-only handles on regular files and block devices and reads them at absolute offsets
 * with pread, so reads never move a shared file position. Open records whether the descriptor is a
 * regular file or a block device. Size uses that kind to choose between the device capacity and
 * the stat size. MemoryData serves the same reads from a byte range already in memory.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orvane::platform {

ReadOnlyFile::~ReadOnlyFile() { Close(); }

bool ReadOnlyFile::Open(const std::string& path, std::string* error) {
  // Closing first means reopening an open object releases the earlier descriptor instead of
  // leaking it.
  Close();
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    if (error) *error = std::strerror(errno);
    ::close(fd);
    return false;
  }
  if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) {
    if (error) *error = S_ISDIR(st.st_mode) ? "is a directory" : "is neither a regular file nor a block device";
    ::close(fd);
    return false;
  }
  // O_NONBLOCK stays: it changes nothing for regular files and block devices.
  fd_ = fd;
  kind_ = S_ISREG(st.st_mode) ? Kind::Regular : Kind::BlockDevice;
  return true;
}

void ReadOnlyFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  kind_ = Kind::None;
}

int64_t ReadOnlyFile::ReadAt(uint64_t offset, void* buffer, size_t count) const {
  if (fd_ < 0) return -1;
  auto* out = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      // A failure after some bytes arrived returns the partial count, so the caller still gets the
      // data up to the failing point; only a failure before any byte gives -1.
      return done > 0 ? static_cast<int64_t>(done) : -1;
    }
    // End of the data: the loop stops and the short count is returned.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

bool ReadOnlyFile::Size(uint64_t* size) const {
  if (fd_ < 0) return false;
  // stat gives no capacity for a block device, so the kernel is asked for the device's size in
  // bytes instead.
  if (kind_ == Kind::BlockDevice) {
    uint64_t bytes = 0;
    if (::ioctl(fd_, BLKGETSIZE64, &bytes) != 0) return false;
    *size = bytes;
    return true;
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || st.st_size < 0) return false;
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

int64_t MemoryData::ReadAt(uint64_t offset, void* buffer, size_t count) const {
  // An offset at or past the end reads nothing rather than failing; with size 100, offset 90 and
  // count 20, ten bytes are copied.
  if (offset >= size_) return 0;
  const size_t n = std::min<uint64_t>(count, size_ - offset);
  std::memcpy(buffer, data_ + offset, n);
  return static_cast<int64_t>(n);
}

}  // namespace orvane::platform
