// Writes a bitstream most significant bit first, as the slice decoder reads it.
#pragma once

#include <cstdint>
#include <vector>

namespace orvane::codec::encode {

class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>* out) : out_(out) {}

  // Appends the low `count` bits of `bits` (count 0..24).
  void Put(uint32_t bits, int count) {
    for (int i = count - 1; i >= 0; --i) {
      acc_ = static_cast<uint8_t>((acc_ << 1) | ((bits >> i) & 1u));
      if (++fill_ == 8) {
        out_->push_back(acc_);
        acc_ = 0;
        fill_ = 0;
      }
    }
  }
  // Completes the last byte with zero bits.
  void AlignWithZeros() {
    if (fill_ != 0) Put(0, 8 - fill_);
  }
  bool Aligned() const { return fill_ == 0; }

 private:
  std::vector<uint8_t>* out_;
  uint8_t acc_ = 0;
  int fill_ = 0;
};

}  // namespace orvane::codec::encode
