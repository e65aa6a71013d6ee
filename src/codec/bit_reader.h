// Most-significant-bit-first reader over one frame's bytes.
//
// Frames come from files, disks and the network, so the reader never touches a byte at or
// beyond `end`: past the frame it yields zero bits. Zeros are what the next start code would
// supply on the recorder, and they make the coefficient decoding fail rather than run on.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace orvane::codec {

class BitReader {
 public:
  BitReader(const uint8_t* begin, const uint8_t* end) : pos_(begin), end_(end) {}

  // n in 1..32.
  uint32_t Peek(int n) {
    if (count_ < n) Refill();
    return static_cast<uint32_t>(cache_ >> (64 - n));
  }
  void Skip(int n) {
    if (count_ < n) Refill();
    cache_ <<= n;
    count_ -= n;
  }
  uint32_t Read(int n) {
    const uint32_t v = Peek(n);
    cache_ <<= n;
    count_ -= n;
    return v;
  }

  // The coefficient loop works on the cache directly: Fill() guarantees at least 32 valid
  // bits, enough for any one coefficient code (an escape with a 16-bit level is 28), so one
  // test per code replaces a test per field.
  void Fill() {
    if (count_ < 32) Refill();
  }
  // The cache, left-aligned: its top bits are the next bits of the stream.
  uint64_t Bits() const { return cache_; }
  // Drops n bits (at most the valid ones) without a refill.
  void Drop(int n) {
    cache_ <<= n;
    count_ -= n;
  }

 private:
  // Tops the cache up to at least 57 valid bits. Bits below the valid ones are either zero or
  // already the right upcoming bits, so OR-ing the next bytes over them is harmless.
  void Refill() {
    if (end_ - pos_ >= 8) {
      uint64_t w;
      std::memcpy(&w, pos_, 8);
      if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
      cache_ |= w >> count_;
      const int bytes = (63 - count_) >> 3;
      pos_ += bytes;
      count_ += bytes * 8;
      return;
    }
    while (count_ <= 56) {
      const uint64_t b = pos_ < end_ ? *pos_++ : 0;
      cache_ |= b << (56 - count_);
      count_ += 8;
    }
  }

  const uint8_t* pos_;
  const uint8_t* end_;
  uint64_t cache_ = 0;  // left-aligned
  int count_ = 0;       // valid bits at the top of cache_
};

}  // namespace orvane::codec
