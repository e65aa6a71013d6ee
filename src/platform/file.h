// Read-only files and devices with 64-bit positioned reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvane::platform {

class ReadOnlyFile {
 public:
  enum class Kind { None, Regular, BlockDevice, Other };

  ReadOnlyFile() = default;
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // Opens an existing file or device for reading. Directories are refused. On failure
  // `error` (when given) receives a short reason.
  bool Open(const std::string& path, std::string* error = nullptr);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  Kind GetKind() const { return kind_; }
  int Descriptor() const { return fd_; }

  // Reads up to `count` bytes at `offset`; returns the number read (short at the end of the
  // data), or -1 on an error.
  int64_t ReadAt(uint64_t offset, void* buffer, size_t count) const;
  // The current size of a regular file, or the capacity of a block device.
  bool Size(uint64_t* size) const;

 private:
  int fd_ = -1;
  Kind kind_ = Kind::None;
};

}  // namespace orvane::platform
