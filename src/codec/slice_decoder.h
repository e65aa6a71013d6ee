// Decoding the slices of one video frame into a planar YCbCr 4:2:0 picture.
#pragma once

#include <cstdint>

#include "codec/bit_reader.h"
#include "codec/idct.h"

namespace orvane::codec {

// Capacity of a frame's slice index.
inline constexpr int kMaxSlices = 20;

// What the frame header told us, as the slice decoder needs it.
struct SliceFrame {
  int quantiserScale = 0;  // 0..15
  int allBlocksCoded = 0;  // key picture: no macroblock headers, every block coded
  int width = 0;           // W, a multiple of 16
  int height = 0;          // H, a multiple of 16
  int sliceCount = 0;      // only the first kMaxSlices offsets exist
  const uint32_t* sliceOffsets = nullptr;
};

// Q[k] = default intra matrix[k] x scale, raster order.
void BuildDequantMatrix(int quantiserScale, uint16_t* matrix);

// Reads one block (8-bit DC, then run/level codes up to end of block) into `block`, 64
// coefficients in raster order, cleared first. False on an invalid code or a run that leaves
// the block; the block then holds what was read so far.
bool ReadBlock(BitReader& bits, const uint16_t* dequant, int16_t* block);

// Reads the coefficient codes that follow a block's DC, up to end of block, into `block`,
// whose positions the codes reach must be zero. Returns the OR of the raster indices written
// (0 when there were none: below 8 only row 0 can be non-zero), or -1 on an invalid code or a
// run that leaves the block. ReadBlock is this after the clear and the DC.
int ReadCoefficients(BitReader& bits, const uint16_t* dequant, int16_t* block);

class SliceDecoder {
 public:
  // kPairSlots of the coefficient tables, whose header this one leaves out.
  static constexpr int kSlotsPerPosition = 16;

  SliceDecoder();

  // The transform of `kind`; a kind this build lacks gives the portable one.
  void SetIdct(IdctKind kind);

  // Decodes every indexed slice of `data` (the frame, `length` bytes, start code included)
  // into `picture` (at least W x H x 3/2 bytes). 1 when all slices decoded, 0 at the first bad
  // one; blocks already stored stay in the picture.
  int DecodeSlices(const SliceFrame& frame, uint8_t* picture, const uint8_t* data, uint32_t length);

 private:
  bool DecodeSlice(const SliceFrame& frame, BitReader& bits, uint8_t* picture);
  bool DecodeBlock(BitReader& bits, uint8_t* dst, ptrdiff_t stride);

  // All zero between blocks: the transform's store clears what a block used.
  alignas(16) int16_t block_[64];
  uint16_t dequant_[64];
  // The short codes' coefficients dequantised (see BuildSlotValues), for dequant_.
  uint32_t slotValues_[64 * kSlotsPerPosition];
  int dequantScale_ = 0;  // the scale dequant_ was built for; 0 = not built
  IdctPut put_{IdctPortablePut, IdctPortablePutFirstRow};
};

}  // namespace orvane::codec
