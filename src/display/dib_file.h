// Device-independent bitmaps as the clipboard carries them, and the BMP file made from one.
//
// A DIB block is a BITMAPINFOHEADER (40 bytes, little-endian), then three colour masks when the
// compression is BI_BITFIELDS, or a colour table, then the pixel rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane::display {

inline constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3;

// A 32-bit BI_RGB DIB, rows bottom-up, of a top-down image of 0xAARRGGBB pixels (the top byte is
// stored as 0).
std::vector<uint8_t> MakeDib32(const uint8_t* topDownXrgb, int width, int height, int strideBytes);

// Offset of the pixel data in a BMP file holding `dib`: 14 + the header (plus the three masks of
// BI_BITFIELDS after a 40-byte header) + the colour table. 0 for a block too short to hold a
// header.
uint32_t BmpPixelDataOffset(const uint8_t* dib, size_t size);

// Writes the 14-byte file header and the DIB block unchanged. On failure nothing is left at `path`.
bool WriteBmpFromDib(const std::string& path, const std::vector<uint8_t>& dib);

}  // namespace orvane::display
