// Forward DCT of one 8x8 block, scaled to match the decoder's inverse transform: a flat
// block of value d gives coefficient 0 = 8 x d, and the transform is orthonormal, so a
// quantisation step of s in the coefficient domain costs about s^2/12 per sample.
#pragma once

#include <cstdint>

namespace orvane::codec::encode {

// `src` points at the block's top-left sample in a plane of line stride `stride`; `out`
// receives 64 coefficients in raster order (index = 8 x row + column).
void ForwardDct(const uint8_t* src, int stride, double out[64]);

}  // namespace orvane::codec::encode
