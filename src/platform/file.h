// Read-only files and devices with 64-bit positioned reads, and the same reads over memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvane::platform {

// Bytes read at any position: what a recording is read from, a file or device on disk or a
// copy already in memory.
class RandomAccessData {
 public:
  virtual ~RandomAccessData() = default;
  // Reads up to `count` bytes at `offset`; returns the number read (short at the end of the
  // data), or -1 on an error.
  virtual int64_t ReadAt(uint64_t offset, void* buffer, size_t count) const = 0;
  virtual bool Size(uint64_t* size) const = 0;
};

class ReadOnlyFile final : public RandomAccessData {
 public:
  enum class Kind { None, Regular, BlockDevice };

  ReadOnlyFile() = default;
  ~ReadOnlyFile() override;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // Opens an existing regular file or block device for reading. Anything else (a folder, a
  // FIFO, a socket, a character device) is refused: a FIFO would block the caller until a
  // writer came, and none of them holds a recording. On failure `error` (when given)
  // receives a short reason.
  bool Open(const std::string& path, std::string* error = nullptr);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  Kind GetKind() const { return kind_; }
  int Descriptor() const { return fd_; }

  int64_t ReadAt(uint64_t offset, void* buffer, size_t count) const override;
  // The current size of a regular file, or the capacity of a block device.
  bool Size(uint64_t* size) const override;

 private:
  int fd_ = -1;
  Kind kind_ = Kind::None;
};

// A view of bytes in memory read like a file; the bytes must outlive it. Fuzzing and tests
// read recordings this way without a file system underneath.
class MemoryData final : public RandomAccessData {
 public:
  MemoryData() = default;
  MemoryData(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  int64_t ReadAt(uint64_t offset, void* buffer, size_t count) const override;
  bool Size(uint64_t* size) const override {
    *size = size_;
    return true;
  }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace orvane::platform
