// Splitting a picture that carries two channels side by side.
#pragma once

#include <cstdint>

namespace orvane::codec {

// Largest half: 320 x 272 planar 4:2:0.
inline constexpr uint32_t kHalfPictureSize = 207360;

// Splits a planar 4:2:0 picture of W x H into its left and right halves, each a planar
// picture of W/2 x H (luma, then the two chroma planes). Every byte is copied once.
void SplitDualPicture(const uint8_t* picture, int width, int height, uint8_t* halfA, uint8_t* halfB);

}  // namespace orvane::codec
