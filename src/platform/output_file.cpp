/*
 * Writes bytes in order either to a file created or truncated on disk, or to an in-memory buffer
 * capped at a capacity. Both report how many bytes they took, so a writer sees a full device as a
 * short count.
 */
#include "platform/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orvane::platform {

OutputFile::~OutputFile() { Close(); }

bool OutputFile::Create(const std::string& path, std::string* error) {
  Close();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  fd_ = fd;
  return true;
}

void OutputFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

size_t OutputFile::Write(const void* data, size_t count) {
  if (fd_ < 0) return 0;
  const auto* in = static_cast<const unsigned char*>(data);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd_, in + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // Zero, or an error other than an interruption, ends the loop; the short count returned tells
    // the caller how far the write got.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

bool OutputFile::Truncate(uint64_t size) {
  return fd_ >= 0 && ::ftruncate(fd_, static_cast<off_t>(size)) == 0;
}

size_t MemoryOutput::Write(const void* data, size_t count) {
  // Takes only the room left under the capacity; with capacity 10, 8 bytes stored and 5 offered, 2
  // are taken.
  const size_t n = std::min(count, capacity_ - std::min(capacity_, bytes_.size()));
  const auto* in = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), in, in + n);
  return n;
}

bool MemoryOutput::Truncate(uint64_t size) {
  // Only shrinks; a larger size leaves the bytes as they are and still reports success.
  if (size < bytes_.size()) bytes_.resize(static_cast<size_t>(size));
  return true;
}

}  // namespace orvane::platform
