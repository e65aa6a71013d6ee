/*
 * Writes a packed bottom-up BGR buffer as a 24-bit BMP file. Put16 and Put32 append little-endian
 * fields to a 54-byte header. Each pixel row is then written, followed by zero bytes that pad it
 * to a 4-byte stride. If the open, any write or the close fails, the file is removed and false is
 * returned.
 */
#include "codec/bmp_file.h"

#include <cstdio>
#include <vector>

namespace orvane::codec {
namespace {
void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}
}  // namespace

bool WriteBmp24(const std::string& path, const uint8_t* bgr, int width, int height) {
  if (width <= 0 || height <= 0 || bgr == nullptr) return false;
  const uint32_t row = static_cast<uint32_t>(width) * 3;
  // Rounds the row up to a multiple of 4; for example, width 5 gives row 15 and stride 16, so one
  // pad byte.
  const uint32_t stride = (row + 3) & ~3u;
  const uint32_t imageSize = stride * static_cast<uint32_t>(height);
  std::vector<uint8_t> header;
  header.reserve(54);
  header.push_back('B');
  header.push_back('M');
  Put32(header, 54 + imageSize);
  Put32(header, 0);
  Put32(header, 54);
  Put32(header, 40);  // BITMAPINFOHEADER
  Put32(header, static_cast<uint32_t>(width));
  Put32(header, static_cast<uint32_t>(height));  // positive: rows bottom-up
  Put16(header, 1);
  Put16(header, 24);
  Put32(header, 0);  // BI_RGB
  Put32(header, imageSize);
  Put32(header, 2835);  // 72 dpi
  Put32(header, 2835);
  Put32(header, 0);
  Put32(header, 0);

  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size();
  const uint8_t pad[3] = {0, 0, 0};
  for (int y = 0; ok && y < height; ++y) {
    ok = std::fwrite(bgr + static_cast<size_t>(y) * row, 1, row, f) == row &&
         std::fwrite(pad, 1, stride - row, f) == stride - row;
  }
  // The file is closed even after a failed write, so the handle is always released, and a failed
  // close also counts as failure.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) std::remove(path.c_str());
  return ok;
}

}  // namespace orvane::codec
