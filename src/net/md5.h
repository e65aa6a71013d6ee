// MD5 message digest (RFC 1321).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace orvane::net {

class Md5 {
 public:
  Md5();
  void Update(const void* data, size_t size);
  std::array<uint8_t, 16> Final();

  static std::array<uint8_t, 16> Digest(const void* data, size_t size);
  // Lower-case hexadecimal.
  static std::string Hex(const std::array<uint8_t, 16>& digest);
  // Lower-case digits; BuildLoginRequest formats Digest itself in upper case instead.
  static std::string HexDigest(const void* data, size_t size) { return Hex(Digest(data, size)); }

 private:
  void Transform(const uint8_t* block);

  // The four 32-bit MD5 chaining words.
  uint32_t state_[4];
  uint64_t bytes_ = 0;
  // Holds one 64-byte MD5 block, the size Transform reads at a time.
  uint8_t buffer_[64] = {};
};

}  // namespace orvane::net
