// Slice decoding: macroblock headers, run/level coefficient codes, dequantisation, inverse
// transform and the store into the picture. Nothing is predicted from neighbouring blocks or
// earlier frames; uncoded areas keep what the picture buffer held.
#include "codec/slice_decoder.h"

#include <cstring>

#include "codec/coefficient_tables.h"

namespace orvane::codec {

void BuildDequantMatrix(int quantiserScale, uint16_t* matrix) {
  for (int k = 0; k < 64; ++k) matrix[k] = static_cast<uint16_t>(kDefaultIntraMatrix[k] * quantiserScale);
}

bool ReadBlock(BitReader& bits, const uint16_t* dequant, int16_t* block) {
  std::memset(block, 0, 64 * sizeof(int16_t));
  // The DC value is the sample level itself: neither predicted nor dequantised.
  block[0] = static_cast<int16_t>(bits.Read(8) * 8);
  for (int p = 1;; ++p) {
    const uint32_t ahead = bits.Peek(16);
    if (ahead < 16) return false;  // twelve or more leading zeros: not a code
    const CoefficientCode& code = LookupCoefficientCode(ahead);
    bits.Skip(code.length);
    if (code.kind == CodeKind::EndOfBlock) return true;
    int run;
    int level;
    if (code.kind == CodeKind::Escape) {
      run = static_cast<int>(bits.Read(6));
      const int l = static_cast<int>(bits.Read(8));
      if (l == 0) {
        level = static_cast<int>(bits.Read(8));  // 0..255
      } else if (l == 128) {
        const int x = static_cast<int>(bits.Read(8));
        level = x == 0 ? 0 : x - 256;  // -255..-1; x = 0 is no coefficient at all
      } else {
        level = l < 128 ? l : l - 256;
      }
    } else {
      run = code.run;
      level = bits.Read(1) ? -static_cast<int>(code.level) : code.level;
    }
    p += run;
    if (p >= 64) return false;
    const int k = kZigzag[static_cast<size_t>(p)];
    const uint32_t magnitude = static_cast<uint32_t>(level < 0 ? -level : level);
    const uint32_t m = (magnitude * dequant[k]) >> 2;
    // The transform's inputs are limited to -2048..2047.
    block[k] = level < 0 ? static_cast<int16_t>(-static_cast<int32_t>(m < 2048 ? m : 2048))
                         : static_cast<int16_t>(m < 2047 ? m : 2047);
  }
}

SliceDecoder::SliceDecoder() {
  std::memset(block_, 0, sizeof block_);
  std::memset(dequant_, 0, sizeof dequant_);  // the matrix of scale 0
}

int SliceDecoder::DecodeSlices(const SliceFrame& frame, uint8_t* picture, const uint8_t* data,
                               uint32_t length) {
  if (frame.quantiserScale != dequantScale_) {
    BuildDequantMatrix(frame.quantiserScale, dequant_);
    dequantScale_ = frame.quantiserScale;
  }
  // A rejected frame may have counted more slices than the index holds.
  const int count = frame.sliceCount < kMaxSlices ? frame.sliceCount : kMaxSlices;
  const uint8_t* end = data + length;
  for (int i = 0; i < count; ++i) {
    // An offset beyond this frame (left by another one) reads as zeros and fails the start code.
    const uint32_t offset = frame.sliceOffsets[i];
    BitReader bits(offset < length ? data + offset : end, end);
    if (!DecodeSlice(frame, bits, picture)) return 0;
  }
  return 1;
}

bool SliceDecoder::DecodeSlice(const SliceFrame& frame, BitReader& bits, uint8_t* picture) {
  if (bits.Read(24) != 0x000001) return false;
  const int row = static_cast<int>(bits.Read(5));
  const int w = frame.width;
  const int columns = w / 16;
  if (row >= frame.height / 16) return false;

  uint8_t* const luma = picture + static_cast<size_t>(16 * row) * static_cast<size_t>(w);
  const size_t chromaPlane = static_cast<size_t>(w) * static_cast<size_t>(frame.height) / 4;
  uint8_t* const cb = picture + static_cast<size_t>(w) * static_cast<size_t>(frame.height) +
                      static_cast<size_t>(8 * row) * static_cast<size_t>(w / 2);
  uint8_t* const cr = cb + chromaPlane;

  for (int c = 0; c < columns; ++c) {
    unsigned pattern = 0xF;
    if (!frame.allBlocksCoded) {
      const int n = static_cast<int>(bits.Read(6));
      if (n == 0) return true;
      c += n - 1;
      // The increment is not bounded by the syntax; a macroblock outside the row is an error.
      if (c >= columns) return false;
      pattern = bits.Read(4);
    }
    for (int j = 0; j < 4; ++j) {
      if (!(pattern & (1u << j))) continue;  // uncoded luma keeps its earlier pixels
      if (!ReadBlock(bits, dequant_, block_)) return false;
      StoreBlock(luma + static_cast<size_t>(8 * (j >> 1)) * static_cast<size_t>(w) + 16 * c + 8 * (j & 1), w);
    }
    if (!ReadBlock(bits, dequant_, block_)) return false;
    StoreBlock(cb + 8 * c, w / 2);
    if (!ReadBlock(bits, dequant_, block_)) return false;
    StoreBlock(cr + 8 * c, w / 2);
  }
  return true;
}

void SliceDecoder::StoreBlock(uint8_t* dst, int stride) {
  idct_(block_);
  // The portable transform already gives 0..255; the others give signed values.
  for (int y = 0; y < 8; ++y, dst += stride) {
    const int16_t* src = block_ + 8 * y;
    for (int x = 0; x < 8; ++x) {
      const int v = src[x];
      dst[x] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  }
}

}  // namespace orvane::codec
