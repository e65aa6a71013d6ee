// Whether a frame's slices decode, found without decoding them.
//
// A survey counts the pictures that decoding would show, but keeps none of them: it needs the
// decoder's verdict on every slice and nothing else. This walks the same macroblock headers
// and coefficient codes with the same bit reader and fails where SliceDecoder fails, but
// dequantises, transforms and stores nothing, and steps over several short codes at a time.
#pragma once

#include <cstdint>

#include "codec/slice_decoder.h"

namespace orvane::codec {

// True exactly when VideoDecoder::DecodeFrame would return 1 for the frame the decoder parsed
// as `frame`: its refusals included (no data, under 5 bytes, scale 0, no geometry).
bool SlicesDecode(const SliceFrame& frame, const uint8_t* data, uint32_t length);

// The coefficient codes after a block's DC, up to end of block: false where ReadCoefficients
// returns -1 (an invalid code, or a run that leaves the block).
bool SkipCoefficients(BitReader& bits);

}  // namespace orvane::codec
