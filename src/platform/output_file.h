// Files created and written from the start: recordings, and whatever else we write whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvane::platform {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the file, or truncates an existing one, for writing. On failure `error` (when
  // given) receives a short reason.
  bool Create(const std::string& path, std::string* error = nullptr);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Writes all `count` bytes at the end of what was written so far. Returns the number of
  // bytes that reached the file: `count`, or less when the device refused the rest (a full
  // disk, a size limit, an I/O error).
  size_t Write(const void* data, size_t count);
  // Cuts the file to `size` bytes. False when the file cannot be cut (a device, say).
  bool Truncate(uint64_t size);

 private:
  int fd_ = -1;
};

}  // namespace orvane::platform
