/*
 * Builds 32-bit bottom-up DIB blocks from top-down pixel images and writes a DIB block out as a
 * BMP file, reading and writing every header field little-endian one byte at a time. MakeDib32
 * writes only the header fields it needs, and the rest stay zero. WriteBmpFromDib asks
 * BmpPixelDataOffset where the pixels start, puts the 14-byte file header in front and removes the
 * file when any step fails.
 */
#include "display/dib_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orvane::display {

namespace {

uint32_t ReadU32(const uint8_t* p) {
  // The top byte is widened to uint32_t before its shift, since p[3] << 24 done as int would
  // overflow for values above 127.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

std::vector<uint8_t> MakeDib32(const uint8_t* topDownXrgb, int width, int height, int strideBytes) {
  if (width <= 0 || height <= 0) return {};
  const size_t row = static_cast<size_t>(width) * 4;
  // Value-initialised, so the fields left unwritten (resolution, colour counts) are zero.
  std::vector<uint8_t> dib(40 + row * static_cast<size_t>(height));
  uint8_t* h = dib.data();
  PutU32(h, 40);
  PutU32(h + 4, static_cast<uint32_t>(width));
  PutU32(h + 8, static_cast<uint32_t>(height));  // positive: bottom-up
  PutU16(h + 12, 1);
  PutU16(h + 14, 32);
  PutU32(h + 16, kBiRgb);
  PutU32(h + 20, static_cast<uint32_t>(row * static_cast<size_t>(height)));
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = topDownXrgb + static_cast<size_t>(y) * static_cast<size_t>(strideBytes);
    // Input row y lands at stored row height - 1 - y: with height 3, the top row becomes the last
    // stored row.
    uint8_t* out = dib.data() + 40 + static_cast<size_t>(height - 1 - y) * row;
    std::memcpy(out, in, row);
    // Byte 3 of each little-endian pixel is the top byte of 0xAARRGGBB.
    for (int x = 0; x < width; ++x) out[x * 4 + 3] = 0;
  }
  return dib;
}

uint32_t BmpPixelDataOffset(const uint8_t* dib, size_t size) {
  if (dib == nullptr || size < 40) return 0;
  const uint32_t headerSize = ReadU32(dib);
  const uint16_t bitCount = ReadU16(dib + 14);
  const uint32_t compression = ReadU32(dib + 16);
  const uint32_t colours = ReadU32(dib + 32);
  // Later header versions hold the masks inside their own larger header.
  uint32_t header = headerSize < 40 ? 40 : headerSize;
  // With 32 bits, BI_BITFIELDS, a 40-byte header and no colour count, the offset is 14 + 52 + 0 =
  // 66.
  if (compression == kBiBitfields && headerSize == 40) header += 12;
  uint64_t table = 0;
  if (colours != 0)
    table = 4ull * colours;
  else if (bitCount <= 8 || compression == kBiRle8 || compression == kBiRle4)
    table = 4ull << (bitCount <= 8 ? bitCount : 8);
  const uint64_t offset = 14 + header + table;
  return offset > UINT32_MAX ? 0 : static_cast<uint32_t>(offset);
}

bool WriteBmpFromDib(const std::string& path, const std::vector<uint8_t>& dib) {
  const uint32_t offset = BmpPixelDataOffset(dib.data(), dib.size());
  // The file-size field, dib.size() + 14, has to fit in 32 bits.
  if (offset == 0 || dib.size() > UINT32_MAX - 14) return false;
  uint8_t header[14] = {'B', 'M'};
  PutU32(header + 2, static_cast<uint32_t>(dib.size() + 14));
  PutU32(header + 10, offset);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;
  ok = ok && std::fwrite(dib.data(), 1, dib.size(), f) == dib.size();
  // fclose runs even after a failed write, and its own result counts, since buffered data may fail
  // only at close.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    // The failed write's reason stays for the caller.
    const int error = errno;
    std::remove(path.c_str());
    errno = error;
  }
  return ok;
}

}  // namespace orvane::display
