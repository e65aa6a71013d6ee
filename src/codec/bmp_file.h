// Writing 24-bit BMP files (still pictures and `qrf decode --out`).
#pragma once

#include <cstdint>
#include <string>

namespace orvane::codec {

// Writes `bgr` (rows bottom-up, 3 bytes per pixel, rows packed back to back) as a 24-bit
// BMP file, padding each row to 4 bytes. Returns false when the file cannot be written;
// a partly written file is removed.
bool WriteBmp24(const std::string& path, const uint8_t* bgr, int width, int height);

}  // namespace orvane::codec
