/*
 * Checks how the pixel-data offset of a BMP is worked out from a bare info header, and that
 * writing a BMP from a DIB either makes the whole file or reports failure. Each offset is the
 * 14-byte file header plus the info header, any three 32-bit masks and a colour table of 4 bytes
 * per entry.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "display/dib_file.h"
#include "support/temp_dir.h"

namespace orvane::display {
namespace {

// Builds a little-endian info header of `size` bytes followed by 64 zero bytes: the header size at
// 0, the bit count's low byte at 14, the compression at 16 and the colours used at 32.
std::vector<uint8_t> Header(uint16_t bitCount, uint32_t compression, uint32_t coloursUsed, uint32_t size = 40) {
  std::vector<uint8_t> h(size + 64, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put32(0, size);
  h[14] = static_cast<uint8_t>(bitCount);
  put32(16, compression);
  put32(32, coloursUsed);
  return h;
}

TEST(BmpDibTest, PixelDataOffsetFollowsHeaderMasksAndColourTable) {
  struct Case {
    uint16_t bits;
    uint32_t compression, used, size, offset;
  } cases[] = {
      {32, kBiRgb, 0, 40, 54},          {24, kBiRgb, 0, 40, 54},           {32, kBiBitfields, 0, 40, 66},
      {16, kBiBitfields, 0, 40, 66},    {8, kBiRgb, 0, 40, 14 + 40 + 1024}, {8, kBiRgb, 16, 40, 14 + 40 + 64},
      {4, kBiRle4, 0, 40, 14 + 40 + 64}, {1, kBiRgb, 0, 40, 14 + 40 + 8},   {32, kBiBitfields, 0, 124, 14 + 124},
  };
  // Worked examples: 8 bits with 0 colours used gives a full 256-entry table, 14 + 40 + 1024; 16
  // used gives 14 + 40 + 64; 4 bits gives 16 entries (64 bytes); bit fields after a 40-byte header
  // add 12 bytes of masks (66), but after a 124-byte header they add none.
  for (const auto& c : cases) {
    const auto h = Header(c.bits, c.compression, c.used, c.size);
    EXPECT_EQ(BmpPixelDataOffset(h.data(), h.size()), c.offset) << c.bits << " bits, compression " << c.compression;
  }
  EXPECT_EQ(BmpPixelDataOffset(nullptr, 0), 0u);
}

TEST(BmpDibTest, UnwritableFileLeavesNothingAndReportsIt) {
  test::TempDir dir;
  const uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // A 2 x 1 picture at 32 bits, 8 bytes of pixels.
  const auto dib = MakeDib32(pixels, 2, 1, 8);
  EXPECT_FALSE(WriteBmpFromDib(dir.File("missing/folder/x.bmp"), dib));
  ASSERT_TRUE(WriteBmpFromDib(dir.File("x.bmp"), dib));
  // 14 + 40 + 8 = 62 bytes: file header, info header and pixels with nothing between.
  EXPECT_EQ(std::filesystem::file_size(dir.File("x.bmp")), 14u + 40u + 8u);
}

}  // namespace
}  // namespace orvane::display
