// SHA-256 and MD5 of a byte stream, fed in pieces: the hashes that prove what a source held
// and what an export wrote. OpenSSL's libcrypto does the work; the login keeps its own MD5.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace evidence {

enum class DigestKind { kSha256, kMd5 };

// One running digest. Update in any pieces, then Finish once for the lower-case hex text.
class Digest {
 public:
  explicit Digest(DigestKind kind);
  ~Digest();
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;
  Digest(Digest&&) noexcept;
  Digest& operator=(Digest&&) noexcept;

  void Update(const void* data, size_t length);
  // The digest as lower-case hex; the object must be Reset before it is fed again.
  std::string FinishHex();
  void Reset();
  DigestKind Kind() const { return kind_; }

 private:
  struct State;
  DigestKind kind_;
  std::unique_ptr<State> state_;
};

// Both evidence digests of one stream at once.
struct DigestPair {
  Digest sha256{DigestKind::kSha256};
  Digest md5{DigestKind::kMd5};
  void Update(const void* data, size_t length) {
    sha256.Update(data, length);
    md5.Update(data, length);
  }
};

struct FileDigests {
  bool ok = false;
  std::string error;  // the system's reason when !ok
  uint64_t bytes = 0;
  std::string sha256;
  std::string md5;
};

// Reads the file at `path` read-only from its first byte to its last and hashes it.
FileDigests HashFile(const std::string& path);

// Lower-case hex of `length` bytes.
std::string ToHex(const uint8_t* bytes, size_t length);

}  // namespace evidence
