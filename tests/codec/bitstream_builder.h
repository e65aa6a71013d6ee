// Hand-made video frames for the decoder tests: a bit writer and a few frame shapes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace orvane::codec::testing {

// Most significant bit first, as the decoder reads.
class BitWriter {
 public:
  void Put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) PutBit((value >> i) & 1u);
  }
  void PutBit(uint32_t bit) {
    if (used_ == 0) bytes_.push_back(0);
    if (bit) bytes_.back() = static_cast<uint8_t>(bytes_.back() | (0x80u >> used_));
    used_ = (used_ + 1) & 7;
  }
  // Pads with zero bits to the next byte.
  void Align() { used_ = 0; }
  void PutBytes(const std::vector<uint8_t>& bytes) {
    Align();
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  int used_ = 0;
};

// A block holding only its DC value.
inline void PutDcBlock(BitWriter& w, int dc) {
  w.Put(static_cast<uint32_t>(dc), 8);
  w.Put(0b10, 2);  // end of block
}

// The escape code with its 6-bit run and the 8-bit (or 16-bit) level field as given.
inline void PutEscape(BitWriter& w, int run, uint32_t levelField, int levelBits) {
  w.Put(0b000001, 6);
  w.Put(static_cast<uint32_t>(run), 6);
  w.Put(levelField, levelBits);
}

inline void BeginSlice(BitWriter& w, int row) {
  w.Align();
  w.Put(0x000001, 24);
  w.Put(static_cast<uint32_t>(row), 5);
}

// Frame start code and header bytes (byte 4, then any of bytes 5.. the flavour reads).
inline BitWriter FrameHeader(uint8_t code, const std::vector<uint8_t>& header) {
  BitWriter w;
  w.PutBytes({0x00, 0x00, 0x01, code});
  w.PutBytes(header);
  return w;
}

inline std::vector<uint8_t> Finish(BitWriter& w) {
  w.Align();
  return w.bytes();
}

// A key picture of flavour 5 (byte 4 = scale << 4 | channel, byte 5 = 0): `rows` slices of
// 40 macroblocks whose blocks are filled by `block(w, row, column, j)`.
inline std::vector<uint8_t> KeyFrame(int rows, int scale,
                                     const std::function<void(BitWriter&, int, int, int)>& block) {
  BitWriter w = FrameHeader(0xF9, {static_cast<uint8_t>(scale << 4), 0x00});
  for (int r = 0; r < rows; ++r) {
    BeginSlice(w, r);
    for (int c = 0; c < 40; ++c)
      for (int j = 0; j < 6; ++j) block(w, r, c, j);
  }
  return Finish(w);
}

// Rows 0..n-1.
inline std::vector<int> Rows(int n) {
  std::vector<int> rows;
  for (int r = 0; r < n; ++r) rows.push_back(r);
  return rows;
}

// A non-key picture of flavour 5, one slice per entry of `rows`: `slice(w, index)` writes the
// macroblocks after the row number; every slice then ends with increment 0 (ignored when the
// macroblocks already reached the end of the row).
inline std::vector<uint8_t> NonKeyFrame(const std::vector<int>& rows, int scale,
                                        const std::function<void(BitWriter&, int)>& slice,
                                        uint8_t code = 0xF8) {
  BitWriter w = FrameHeader(code, {static_cast<uint8_t>(scale << 4), 0x00});
  for (size_t i = 0; i < rows.size(); ++i) {
    BeginSlice(w, rows[i]);
    slice(w, static_cast<int>(i));
    w.Put(0, 6);
  }
  return Finish(w);
}

// Slices that code nothing, after any header: for the header and slice index checks.
inline std::vector<uint8_t> EmptySlices(uint8_t code, const std::vector<uint8_t>& header, int count) {
  BitWriter w = FrameHeader(code, header);
  for (int r = 0; r < count; ++r) {
    BeginSlice(w, r);
    w.Put(0, 6);
  }
  return Finish(w);
}

}  // namespace orvane::codec::testing
