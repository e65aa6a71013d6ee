// Files created and written from the start: recordings, and whatever else we write whole;
// and the same writes into memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane::platform {

// Where a writer's bytes go: a file created on disk, or memory.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // Writes all `count` bytes at the end of what was written so far. Returns the number of
  // bytes that were taken: `count`, or less when the device refused the rest (a full disk, a
  // size limit, an I/O error).
  virtual size_t Write(const void* data, size_t count) = 0;
  // Cuts what was written to `size` bytes. False when it cannot be cut (a device, say).
  virtual bool Truncate(uint64_t size) = 0;
};

class OutputFile final : public OutputSink {
 public:
  OutputFile() = default;
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the file, or truncates an existing one, for writing. On failure `error` (when
  // given) receives a short reason.
  bool Create(const std::string& path, std::string* error = nullptr);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  size_t Write(const void* data, size_t count) override;
  bool Truncate(uint64_t size) override;

 private:
  int fd_ = -1;
};

// Bytes kept in memory, up to a capacity that stands for the room left on a disk.
class MemoryOutput final : public OutputSink {
 public:
  explicit MemoryOutput(size_t capacity = SIZE_MAX) : capacity_(capacity) {}
  size_t Write(const void* data, size_t count) override;
  bool Truncate(uint64_t size) override;
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  size_t capacity_;
  std::vector<uint8_t> bytes_;
};

}  // namespace orvane::platform
