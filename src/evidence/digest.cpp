/*
 * Wraps an OpenSSL EVP digest context behind Digest. Its State owns the context and frees it when
 * destroyed. The constructor picks SHA-256 or MD5 and calls Reset to start the context, Update
 * feeds bytes in any pieces, and FinishHex finalises the digest and turns it into text through
 * ToHex. HashFile streams a file through a DigestPair in 1 MiB reads, so one pass over the file
 * feeds both hashes and counts its bytes.
 */
#include "evidence/digest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace evidence {

struct Digest::State {
  EVP_MD_CTX* ctx = nullptr;
  ~State() { EVP_MD_CTX_free(ctx); }
};

namespace {
// Any kind other than kSha256 selects MD5.
const EVP_MD* MdFor(DigestKind kind) { return kind == DigestKind::kSha256 ? EVP_sha256() : EVP_md5(); }
}  // namespace

Digest::Digest(DigestKind kind) : kind_(kind), state_(std::make_unique<State>()) {
  state_->ctx = EVP_MD_CTX_new();
  Reset();
}

Digest::~Digest() = default;
Digest::Digest(Digest&&) noexcept = default;
Digest& Digest::operator=(Digest&&) noexcept = default;

void Digest::Reset() {
  // Re-initialising the same context is what lets one object hash a new stream after FinishHex. If
  // the context could not be allocated, every call does nothing.
  if (state_->ctx) EVP_DigestInit_ex(state_->ctx, MdFor(kind_), nullptr);
}

void Digest::Update(const void* data, size_t length) {
  if (state_->ctx && length > 0) EVP_DigestUpdate(state_->ctx, data, length);
}

std::string Digest::FinishHex() {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  // An empty string is the failure result; a finished SHA-256 or MD5 always yields some bytes, so
  // it never produces one.
  if (!state_->ctx || EVP_DigestFinal_ex(state_->ctx, out, &n) != 1) return std::string();
  return ToHex(out, n);
}

std::string ToHex(const uint8_t* bytes, size_t length) {
  static const char kHex[] = "0123456789abcdef";
  std::string s(length * 2, '0');
  for (size_t i = 0; i < length; ++i) {
    // Each byte becomes two characters, high nibble first: the byte 0xA5 gives "a5".
    s[2 * i] = kHex[bytes[i] >> 4];
    s[2 * i + 1] = kHex[bytes[i] & 15];
  }
  return s;
}

FileDigests HashFile(const std::string& path) {
  FileDigests r;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    r.error = std::strerror(errno);
    return r;
  }
  DigestPair d;
  std::vector<uint8_t> buf(1 << 20);
  for (;;) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0) {
      // A read interrupted by a signal is retried instead of being reported as an error.
      if (errno == EINTR) continue;
      r.error = std::strerror(errno);
      ::close(fd);
      return r;
    }
    if (n == 0) break;
    d.Update(buf.data(), static_cast<size_t>(n));
    r.bytes += static_cast<uint64_t>(n);
  }
  ::close(fd);
  r.sha256 = d.sha256.FinishHex();
  r.md5 = d.md5.FinishHex();
  r.ok = true;
  return r;
}

}  // namespace evidence
