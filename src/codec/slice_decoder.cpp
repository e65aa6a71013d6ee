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

namespace {

static_assert(SliceDecoder::kSlotsPerPosition == kPairSlots);

// The transform's inputs are limited to -2048..2047.
inline int16_t Dequantise(unsigned magnitude, unsigned negative, unsigned factor) {
  const uint32_t m = (magnitude * factor) >> 2;
  const uint32_t limit = 2047 + negative;
  const uint32_t v = m < limit ? m : limit;
  return static_cast<int16_t>(negative ? 0u - v : v);
}

// For scan position p and slot s (level x 2 + sign) of a short code, at [p x kPairSlots + s]:
// the dequantised value in bits 0-15, the raster index in bits 16-23 and, in bits 24-31, the
// raster index again where the level is not 0 (what the coefficient adds to `touched`).
void BuildSlotValues(const uint16_t* dequant, uint32_t* values) {
  for (unsigned p = 0; p < 64; ++p) {
    const unsigned k = kZigzag[p];
    for (unsigned s = 0; s < static_cast<unsigned>(kPairSlots); ++s) {
      const unsigned level = s >> 1;
      const uint16_t v = static_cast<uint16_t>(Dequantise(level, s & 1, dequant[k]));
      values[p * kPairSlots + s] = v | k << 16 | (level != 0 ? k : 0) << 24;
    }
  }
}

// Every coefficient of every coded block passes through here, so the loop refills the cache
// once per code and reads all fields of a code from the same 64-bit value. The common short
// codes are resolved one or two at a time by a single lookup, and their coefficients come
// dequantised from `values`; the others go by the FastCode tables.
[[gnu::noinline]] int ReadCodes(BitReader& bits, const uint16_t* dequant, const uint32_t* values, int16_t* block) {
  BitReader r = bits;  // a local copy, which the compiler keeps in registers
  unsigned touched = 0;
  for (unsigned p = 1;;) {
    r.Fill();
    const uint64_t c = r.Bits();
    const PairCode pair = detail::kPairTable[c >> (64 - kPairBits)];
    if (pair.bits != 0) {
      r.Drop(pair.bits);
      p += pair.run1;
      if (p >= 64) {
        bits = r;
        return -1;
      }
      uint32_t e = values[p * kPairSlots + pair.slot1];
      block[(e >> 16) & 255] = static_cast<int16_t>(e);
      touched |= e >> 24;
      // The second coefficient without a branch on whether there is one (that varies from
      // code to code too much to predict): without one, its run and slot are 0, so it writes
      // 0 at the next position, which no code has reached and which is 0 already, and it
      // leaves the position and `touched` as they are.
      const unsigned two = pair.flags & kPairTwo;
      p += 1 + pair.run2;
      if (p < 64) {
        e = values[p * kPairSlots + pair.slot2];
        block[(e >> 16) & 255] = static_cast<int16_t>(e);
        touched |= e >> 24;
        p += two;
      } else if (two) {
        bits = r;
        return -1;
      }
      if (pair.flags & kPairEnd) {
        bits = r;
        return static_cast<int>(touched);
      }
      continue;
    }
    FastCode code = detail::kFirstFastTable[c >> 56];
    unsigned run, magnitude, negative;
    if (code.kind == FastKind::EndOfBlock) {
      r.Drop(2);
      bits = r;
      return static_cast<int>(touched);
    }
    if (code.kind == FastKind::Escape) {
      // 000001, a 6-bit run, an 8-bit level L; L = 0 or 128 is followed by 8 more bits x.
      run = static_cast<unsigned>(c >> 52) & 63;
      const unsigned l = static_cast<unsigned>(c >> 44) & 255;
      if ((l & 127) == 0) {
        const unsigned x = static_cast<unsigned>(c >> 36) & 255;
        // L = 0: level x. L = 128: level x - 256, and x = 0 is no coefficient at all.
        negative = (l != 0 && x != 0) ? 1 : 0;
        magnitude = negative ? 256 - x : x;
        r.Drop(28);
      } else {
        negative = l >> 7;
        magnitude = negative ? 256 - l : l;
        r.Drop(20);
      }
    } else {
      if (code.kind == FastKind::Long) {
        code = detail::kLongFastTable[static_cast<unsigned>(c >> 48) & 1023];
        if (code.kind == FastKind::Invalid) {  // twelve or more leading zeros: not a code
          bits = r;
          return -1;
        }
      }
      run = code.run;
      magnitude = code.level;
      negative = static_cast<unsigned>((c << code.length) >> 63);  // the sign bit after the code
      r.Drop(code.length + 1);
    }
    p += run;
    if (p >= 64) {
      bits = r;
      return -1;
    }
    const unsigned k = kZigzag[p];
    block[k] = Dequantise(magnitude, negative, dequant[k]);
    touched |= k;
    ++p;
  }
}

}  // namespace

int ReadCoefficients(BitReader& bits, const uint16_t* dequant, int16_t* block) {
  uint32_t values[64 * kPairSlots];
  BuildSlotValues(dequant, values);
  return ReadCodes(bits, dequant, values, block);
}

bool ReadBlock(BitReader& bits, const uint16_t* dequant, int16_t* block) {
  std::memset(block, 0, 64 * sizeof(int16_t));
  // The DC value is the sample level itself: neither predicted nor dequantised.
  block[0] = static_cast<int16_t>(bits.Read(8) * 8);
  return ReadCoefficients(bits, dequant, block) >= 0;
}

SliceDecoder::SliceDecoder() {
  std::memset(block_, 0, sizeof block_);
  std::memset(dequant_, 0, sizeof dequant_);  // the matrix of scale 0
  BuildSlotValues(dequant_, slotValues_);
}

void SliceDecoder::SetIdct(IdctKind kind) {
  const IdctPut put = IdctPutFunctions(kind);
  put_ = put.any != nullptr ? put : IdctPutFunctions(IdctKind::Portable);
}

int SliceDecoder::DecodeSlices(const SliceFrame& frame, uint8_t* picture, const uint8_t* data,
                               uint32_t length) {
  if (frame.quantiserScale != dequantScale_) {
    BuildDequantMatrix(frame.quantiserScale, dequant_);
    BuildSlotValues(dequant_, slotValues_);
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

// One block: DC, coefficients, transform and store. Most blocks of a picture carry a DC alone;
// the transform of a DC of 8 x d alone is d everywhere, in every transform we have, so those
// are stored without one. Blocks whose coefficients stay in row 0 take the transform's short
// form, which gives the same samples.
inline bool SliceDecoder::DecodeBlock(BitReader& bits, uint8_t* dst, ptrdiff_t stride) {
  bits.Fill();
  const uint64_t c = bits.Bits();
  const unsigned dc = static_cast<unsigned>(c >> 56);
  if (((c >> 54) & 3) == 2) {  // the DC, then the end of block
    bits.Drop(10);
    const uint64_t line = 0x0101010101010101ull * dc;
    for (int y = 0; y < 8; ++y, dst += stride) std::memcpy(dst, &line, 8);
    return true;
  }
  bits.Drop(8);
  const int touched = ReadCodes(bits, dequant_, slotValues_, block_);
  if (touched < 0) {
    std::memset(block_, 0, sizeof block_);  // the next frame starts from a clear block
    return false;
  }
  block_[0] = static_cast<int16_t>(dc * 8);
  (touched < 8 ? put_.firstRow : put_.any)(block_, dst, stride);
  return true;
}

bool SliceDecoder::DecodeSlice(const SliceFrame& frame, BitReader& bits, uint8_t* picture) {
  if (bits.Read(24) != 0x000001) return false;
  const int row = static_cast<int>(bits.Read(5));
  const int w = frame.width;
  const int columns = w / 16;
  if (row >= frame.height / 16) return false;

  const ptrdiff_t stride = w;
  const ptrdiff_t chromaStride = w / 2;
  uint8_t* const luma = picture + static_cast<size_t>(16 * row) * static_cast<size_t>(w);
  const size_t chromaPlane = static_cast<size_t>(w) * static_cast<size_t>(frame.height) / 4;
  uint8_t* const cb = picture + static_cast<size_t>(w) * static_cast<size_t>(frame.height) +
                      static_cast<size_t>(8 * row) * static_cast<size_t>(w / 2);
  uint8_t* const cr = cb + chromaPlane;

  if (frame.allBlocksCoded) {
    for (int c = 0; c < columns; ++c) {
      uint8_t* const y = luma + 16 * c;
      if (!DecodeBlock(bits, y, stride) || !DecodeBlock(bits, y + 8, stride) ||
          !DecodeBlock(bits, y + 8 * stride, stride) || !DecodeBlock(bits, y + 8 * stride + 8, stride) ||
          !DecodeBlock(bits, cb + 8 * c, chromaStride) || !DecodeBlock(bits, cr + 8 * c, chromaStride))
        return false;
    }
    return true;
  }

  for (int c = 0; c < columns; ++c) {
    const int n = static_cast<int>(bits.Read(6));
    if (n == 0) return true;
    c += n - 1;
    // The increment is not bounded by the syntax; a macroblock outside the row is an error.
    if (c >= columns) return false;
    const unsigned pattern = bits.Read(4);
    for (int j = 0; j < 4; ++j) {
      if (!(pattern & (1u << j))) continue;  // uncoded luma keeps its earlier pixels
      if (!DecodeBlock(bits, luma + static_cast<ptrdiff_t>(8 * (j >> 1)) * stride + 16 * c + 8 * (j & 1), stride))
        return false;
    }
    if (!DecodeBlock(bits, cb + 8 * c, chromaStride) || !DecodeBlock(bits, cr + 8 * c, chromaStride)) return false;
  }
  return true;
}

}  // namespace orvane::codec
