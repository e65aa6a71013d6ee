// Colour conversion: the tables, every forward converter's pixels and placement, the choice of
// processor variants, the AVI frame and the reverse converters. Each variant against its
// portable twin: kernel_check_test.cpp.
#include "codec/colour_convert.h"
#include "platform/cpu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace orvane::codec {
namespace {

constexpr uint8_t kSentinel = 0xA5;

struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> bytes;  // exactly the bytes a converter may read, so ASan sees any overrun

  uint8_t Y(int x, int line) const { return bytes[Index(line) * W() + static_cast<size_t>(x)]; }
  uint8_t Cb(int x, int line) const { return bytes[W() * H() + Chroma(x, line)]; }
  uint8_t Cr(int x, int line) const { return bytes[W() * H() * 5 / 4 + Chroma(x, line)]; }

 private:
  size_t W() const { return static_cast<size_t>(w); }
  size_t H() const { return static_cast<size_t>(h); }
  static size_t Index(int v) { return static_cast<size_t>(v); }
  size_t Chroma(int x, int line) const { return Index(line / 2) * (W() / 2) + Index(x / 2); }
};

Picture RandomPicture(int w, int h, std::mt19937& rng) {
  Picture p{w, h, std::vector<uint8_t>(PictureBytes(w, h))};
  for (auto& b : p.bytes) b = static_cast<uint8_t>(rng());
  return p;
}

Picture UniformPicture(int w, int h, uint8_t y, uint8_t cb, uint8_t cr) {
  Picture p{w, h, std::vector<uint8_t>(PictureBytes(w, h))};
  const size_t luma = static_cast<size_t>(w) * static_cast<size_t>(h);
  const size_t crAt = luma * 5 / 4;
  for (size_t i = 0; i < p.bytes.size(); ++i) p.bytes[i] = i < luma ? y : i < crAt ? cb : cr;
  return p;
}

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << '(' << c.r << ',' << c.g << ',' << c.b << ')';
}

// The conversion of one sample straight from its definition: BT.601 full range in 10-bit fixed
// point, floored, clipped to 1..255.
Rgb Model(const Picture& p, int x, int line) {
  const int y = p.Y(x, line) * 1024, cb = p.Cb(x, line) - 128, cr = p.Cr(x, line) - 128;
  const auto clip = [](int v) { return v <= 0 ? 1 : v > 255 ? 255 : v; };
  return {clip((y + cr * 1436) >> 10), clip((y - cb * 352 - cr * 731) >> 10), clip((y + cb * 1815) >> 10)};
}

// A pixel of a surface of `f`, widened to 8 bits per channel with the dropped bits 0.
Rgb ReadPixel(SurfaceFormat f, const uint8_t* px) {
  const int p = px[0] | px[1] << 8;
  switch (f) {
    case SurfaceFormat::Rgb555:
      return {((p >> 10) & 31) << 3, ((p >> 5) & 31) << 3, (p & 31) << 3};
    case SurfaceFormat::Rgb565:
      return {(p >> 11) << 3, ((p >> 5) & 63) << 2, (p & 31) << 3};
    case SurfaceFormat::Bgr565:
      return {(p & 31) << 3, ((p >> 5) & 63) << 2, (p >> 11) << 3};
    case SurfaceFormat::Bgr24:
    case SurfaceFormat::Xrgb32:
      return {px[2], px[1], px[0]};
  }
  return {-1, -1, -1};
}

// The bits of a pixel that hold no channel are 0.
bool PaddingClear(SurfaceFormat f, const uint8_t* px) {
  if (f == SurfaceFormat::Rgb555) return (px[1] & 0x80) == 0;
  if (f == SurfaceFormat::Xrgb32) return px[3] == 0;
  return true;
}

// What a surface of `f` keeps of an 8-bit colour.
Rgb Truncate(SurfaceFormat f, Rgb c) {
  switch (f) {
    case SurfaceFormat::Rgb555:
      return {c.r & 0xF8, c.g & 0xF8, c.b & 0xF8};
    case SurfaceFormat::Rgb565:
    case SurfaceFormat::Bgr565:
      return {c.r & 0xF8, c.g & 0xFC, c.b & 0xF8};
    default:
      return c;
  }
}

size_t Bpp(SurfaceFormat f) { return static_cast<size_t>(SurfaceBytesPerPixel(f)); }

TEST(ColourTables, DefiningValues) {
  struct Entry {
    const char* table;
    const std::array<int32_t, 256>& values;
    int index;
    int32_t expected;
  };
  const Entry entries[] = {
      {"CrToR", CrToR(), 0, -183808}, {"CrToR", CrToR(), 128, 0},    {"CrToR", CrToR(), 255, 182372},
      {"CbToG", CbToG(), 0, -45056},  {"CbToG", CbToG(), 129, 352},  {"CbToG", CbToG(), 255, 44704},
      {"CrToG", CrToG(), 0, -93568},  {"CrToG", CrToG(), 127, -731}, {"CrToG", CrToG(), 255, 92837},
      {"CbToB", CbToB(), 0, -232320}, {"CbToB", CbToB(), 128, 0},    {"CbToB", CbToB(), 255, 230505},
  };
  for (const auto& e : entries)
    EXPECT_EQ(e.values[static_cast<size_t>(e.index)], e.expected) << e.table << '[' << e.index << ']';

  const struct {
    int index, expected;
  } clips[] = {{-320, 1}, {-1, 1}, {0, 1}, {1, 1}, {2, 2}, {128, 128}, {255, 255}, {256, 255}, {575, 255}};
  for (const auto& c : clips) EXPECT_EQ(ClipTable()[c.index], c.expected) << "ClipTable[" << c.index << ']';
  EXPECT_EQ(kClipTableLow, -320);
  EXPECT_EQ(kClipTableHigh, 575);
}

// Every value the conversion can produce must index the clip table. The extremes lie at Y = 0
// and Y = 255, so those two luma levels with every chroma pair cover them all.
TEST(ColourTables, ClipTableCoversEveryConvertedValue) {
  int low = 0, high = 0;
  for (int y : {0, 255 * 1024})
    for (size_t cb = 0; cb < 256; ++cb)
      for (size_t cr = 0; cr < 256; ++cr)
        for (int v :
             {(y + CrToR()[cr]) >> 10, (y - CbToG()[cb] - CrToG()[cr]) >> 10, (y + CbToB()[cb]) >> 10}) {
          low = std::min(low, v);
          high = std::max(high, v);
        }
  EXPECT_GE(low, kClipTableLow);
  EXPECT_LE(high, kClipTableHigh);
}

// One colour through every top-down surface format, with the pixel bytes written out for the
// first case so that a channel landing in the wrong bits cannot pass.
TEST(ColourConvert, UniformColoursInEverySurfaceFormat) {
  const uint8_t bgr24[] = {0x80, 0x25, 0xFF};
  const uint8_t xrgb32[] = {0x80, 0x25, 0xFF, 0x00};
  const uint8_t rgb555[] = {0x90, 0x7C}, rgb565[] = {0x30, 0xF9}, bgr565[] = {0x3F, 0x81};
  const struct {
    SurfaceFormat f;
    const uint8_t* bytes;
  } layouts[] = {{SurfaceFormat::Rgb555, rgb555},
                 {SurfaceFormat::Rgb565, rgb565},
                 {SurfaceFormat::Bgr565, bgr565},
                 {SurfaceFormat::Bgr24, bgr24},
                 {SurfaceFormat::Xrgb32, xrgb32}};
  const Picture violet = UniformPicture(2, 2, 128, 128, 255);  // R 255, G 37, B 128
  for (const auto& l : layouts) {
    std::vector<uint8_t> out(4 * Bpp(l.f), kSentinel);
    ForwardConverterFor(l.f)(out.data(), violet.bytes.data(), 2, 2);
    for (size_t px = 0; px < 4; ++px)
      EXPECT_EQ(std::vector<uint8_t>(out.begin() + px * Bpp(l.f), out.begin() + (px + 1) * Bpp(l.f)),
                std::vector<uint8_t>(l.bytes, l.bytes + Bpp(l.f)))
          << "format " << static_cast<int>(l.f) << " pixel " << px;
  }

  const struct {
    uint8_t y, cb, cr;
    Rgb expected;
  } cases[] = {
      {0, 128, 128, {1, 1, 1}},          // the darkest output is 1, not 0
      {255, 128, 128, {255, 255, 255}},  //
      {128, 128, 255, {255, 37, 128}},   //
      {7, 128, 128, {7, 7, 7}},          // 0 in 15 and 16 bits
      {8, 128, 128, {8, 8, 8}},          // the lowest that survives 5 bits
      {0, 255, 0, {1, 47, 225}},         // reaches the clip table's low end
      {255, 0, 255, {255, 208, 28}},     // and its high end
      {100, 90, 200, {200, 61, 32}},     //
      {100, 128, 127, {98, 100, 100}},   // negative chroma terms round towards minus infinity
  };
  for (const auto& c : cases) {
    const Picture p = UniformPicture(2, 2, c.y, c.cb, c.cr);
    for (const auto& l : layouts) {
      std::vector<uint8_t> out(4 * Bpp(l.f), kSentinel);
      ForwardConverterFor(l.f)(out.data(), p.bytes.data(), 2, 2);
      EXPECT_EQ(ReadPixel(l.f, out.data()), Truncate(l.f, c.expected))
          << "Y " << +c.y << " Cb " << +c.cb << " Cr " << +c.cr << " format " << static_cast<int>(l.f);
    }
  }
  // Rgb555 keeps only the top five bits: 7 and below is 0.
  std::vector<uint8_t> out(8, kSentinel);
  YuvToRgb555(out.data(), UniformPicture(2, 2, 7, 128, 128).bytes.data(), 2, 2);
  EXPECT_EQ(out, std::vector<uint8_t>(8, 0));
}

enum class Rows { TopDown, BottomUp, Field };

struct ForwardCase {
  const char* name;
  ForwardConverter fn;
  SurfaceFormat layout;
  Rows rows;
};

const ForwardCase kForward[] = {
    {"YuvToRgb555", YuvToRgb555, SurfaceFormat::Rgb555, Rows::TopDown},
    {"YuvToRgb565", YuvToRgb565, SurfaceFormat::Rgb565, Rows::TopDown},
    {"YuvToBgr565", YuvToBgr565, SurfaceFormat::Bgr565, Rows::TopDown},
    {"YuvToBgr24", YuvToBgr24, SurfaceFormat::Bgr24, Rows::TopDown},
    {"YuvToXrgb32", YuvToXrgb32, SurfaceFormat::Xrgb32, Rows::TopDown},
    {"YuvToXrgb32Portable", YuvToXrgb32Portable, SurfaceFormat::Xrgb32, Rows::TopDown},
    {"YuvToBgr24BottomUp", YuvToBgr24BottomUp, SurfaceFormat::Bgr24, Rows::BottomUp},
    {"YuvToBgr24BottomUpPortable", YuvToBgr24BottomUpPortable, SurfaceFormat::Bgr24, Rows::BottomUp},
    {"YuvToBgr24FieldBottomUp", YuvToBgr24FieldBottomUp, SurfaceFormat::Bgr24, Rows::Field},
};

// Every pixel of every converter against the model, at its place in the destination; whatever a
// converter must not write (the last column or line of an odd size, the rows between the lines
// of a field) keeps its old bytes, and nothing is written past the buffer.
TEST(ColourConvert, EveryConverterPlacesEveryPixel) {
  const struct {
    int w, h;
  } sizes[] = {{6, 4}, {7, 5}, {2, 2}, {40, 6}, {34, 2}, {1, 3}, {3, 1}, {0, 0}, {-2, 4}, {4, -2}};
  std::mt19937 rng(7);
  for (const auto& s : sizes) {
    const Picture p = RandomPicture(s.w, s.h, rng);
    const size_t w = static_cast<size_t>(std::max(s.w, 0)), h = static_cast<size_t>(std::max(s.h, 0));
    for (const auto& c : kForward) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(s.w) + "x" + std::to_string(s.h));
      const size_t bpp = Bpp(c.layout), stride = bpp * w, rows = c.rows == Rows::Field ? 2 * h : h;
      std::vector<uint8_t> out(std::max<size_t>(stride * rows, 1), kSentinel);
      c.fn(out.data(), p.bytes.data(), s.w, s.h);

      // The picture line at each destination row, or -1 where none belongs.
      std::vector<int> lineAt(rows, -1);
      for (size_t k = 0; k < h - h % 2; ++k)
        lineAt[c.rows == Rows::TopDown    ? k
               : c.rows == Rows::BottomUp ? h - 1 - k
                                          : 2 * h - 2 - 2 * k] = static_cast<int>(k);
      int mismatches = 0;
      std::string first;
      for (size_t row = 0; row < rows; ++row)
        for (size_t x = 0; x < w; ++x) {
          const uint8_t* px = out.data() + row * stride + x * bpp;
          bool ok = true;
          if (lineAt[row] < 0 || x >= w - w % 2) {
            for (size_t i = 0; i < bpp; ++i) ok = ok && px[i] == kSentinel;
          } else {
            ok = ReadPixel(c.layout, px) == Truncate(c.layout, Model(p, static_cast<int>(x), lineAt[row])) &&
                 PaddingClear(c.layout, px);
          }
          if (!ok && mismatches++ == 0) first = "row " + std::to_string(row) + " column " + std::to_string(x);
        }
      EXPECT_EQ(mismatches, 0) << "first at " << first;
    }
  }
}

TEST(ColourConvertVariants, SelectionFollowsProcessorFlags) {
  EXPECT_EQ(SelectColourIsa(0), ColourIsa::Portable);
  EXPECT_EQ(SelectColourIsa(1u << 25 | 1u << 23), ColourIsa::Portable);  // MMX and SSE only
  EXPECT_EQ(SelectColourIsa(1u << 26), ColourIsa::Sse2);
  EXPECT_EQ(SelectColourIsa(platform::kCpuSse2 | platform::kCpuAvx2), ColourIsa::Avx2);
  EXPECT_EQ(SelectColourIsa(platform::kCpuSse2 | platform::kCpuAvx2 | platform::kCpuAvx512), ColourIsa::Avx512);
  EXPECT_EQ(SelectColourIsa(platform::kCpuSse2 | platform::kCpuAvx512), ColourIsa::Sse2);
  EXPECT_EQ(SelectColourIsa(platform::kCpuAvx2), ColourIsa::Portable);  // a mask without SSE2 wins

  ColourDsp portable{};
  InitColourDsp(portable, 0);
  EXPECT_EQ(portable.yuvToBgr24BottomUp, &YuvToBgr24BottomUpPortable);
  EXPECT_EQ(portable.yuvToXrgb32, &YuvToXrgb32Portable);
#if defined(__x86_64__)
  // Every x86-64 build carries SSE2 converters, and SSE2 flags choose them.
  ColourDsp sse2{};
  InitColourDsp(sse2, 1u << 26);
  EXPECT_NE(sse2.yuvToBgr24BottomUp, portable.yuvToBgr24BottomUp);
  EXPECT_NE(sse2.yuvToXrgb32, portable.yuvToXrgb32);
#endif
}

// A picture of height 2: line 0 goes to row 2, line 1 to row 0, row 1 is their average and row
// 3 keeps what the buffer held.
TEST(MakeAviFrame, HeightTwo) {
  Picture p{4, 2, std::vector<uint8_t>(PictureBytes(4, 2), 128)};
  for (int x = 0; x < 4; ++x) {
    p.bytes[static_cast<size_t>(x)] = 200;     // line 0
    p.bytes[static_cast<size_t>(4 + x)] = 51;  // line 1
  }
  std::vector<uint8_t> frame(3 * 4 * 4, kSentinel);
  MakeAviFrame(frame.data(), p.bytes.data(), 4, 2);
  const auto row = [&](size_t r) {
    return std::vector<uint8_t>(frame.begin() + 12 * r, frame.begin() + 12 * (r + 1));
  };
  EXPECT_EQ(row(2), std::vector<uint8_t>(12, 200));
  EXPECT_EQ(row(0), std::vector<uint8_t>(12, 51));
  EXPECT_EQ(row(1), std::vector<uint8_t>(12, 125));  // (200 + 51) / 2, rounded down
  EXPECT_EQ(row(3), std::vector<uint8_t>(12, kSentinel));
}

// Larger pictures: the even rows are the bottom-up picture, each odd row the byte average of its
// neighbours, the top row untouched; an odd height leaves row 0 (the unconverted last line) as
// it was and averages with it.
TEST(MakeAviFrame, EvenRowsArePictureLinesOddRowsAverages) {
  std::mt19937 rng(11);
  for (auto [w, h] : {std::pair{640, 224}, std::pair{640, 272}, std::pair{7, 5}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const Picture p = RandomPicture(w, h, rng);
    const size_t stride = 3 * static_cast<size_t>(w), rows = 2 * static_cast<size_t>(h);
    std::vector<uint8_t> frame(stride * rows, kSentinel), field(stride * rows, kSentinel);
    YuvToBgr24FieldBottomUp(field.data(), p.bytes.data(), w, h);
    MakeAviFrame(frame.data(), p.bytes.data(), w, h);
    const auto at = [&](const std::vector<uint8_t>& v, size_t r) {
      return v.begin() + static_cast<long>(r * stride);
    };
    for (size_t r = 0; r < rows; r += 2)
      ASSERT_TRUE(std::equal(at(frame, r), at(frame, r + 1), at(field, r))) << "row " << r;
    for (size_t r = 1; r + 1 < rows; r += 2)
      for (size_t x = 0; x < stride; ++x)
        ASSERT_EQ(frame[r * stride + x], (frame[(r - 1) * stride + x] + frame[(r + 1) * stride + x]) / 2)
            << "row " << r << " byte " << x;
    EXPECT_TRUE(std::all_of(at(frame, rows - 1), frame.cend(), [](uint8_t b) { return b == kSentinel; }));
  }
}

// One pixel of each surface format, including the channel extremes and the unused bits.
TEST(ReverseConvert, PixelsWidenWithLowBitsZero) {
  const struct {
    SurfaceFormat f;
    std::vector<uint8_t> pixel;  // as the surface holds it
    Rgb expected;
  } cases[] = {
      {SurfaceFormat::Rgb555, {0xFF, 0x7F}, {248, 248, 248}},
      {SurfaceFormat::Rgb555, {0x00, 0x80}, {0, 0, 0}},  // bit 15 is not a channel
      {SurfaceFormat::Rgb555, {0x1F, 0x00}, {0, 0, 248}},
      {SurfaceFormat::Rgb555, {0x00, 0x7C}, {248, 0, 0}},
      {SurfaceFormat::Rgb565, {0x00, 0xF8}, {248, 0, 0}},
      {SurfaceFormat::Rgb565, {0xE0, 0x07}, {0, 252, 0}},
      {SurfaceFormat::Rgb565, {0x1F, 0x00}, {0, 0, 248}},
      {SurfaceFormat::Bgr565, {0x00, 0xF8}, {0, 0, 248}},  // 0xF800 is blue here
      {SurfaceFormat::Bgr565, {0x1F, 0x00}, {248, 0, 0}},
      {SurfaceFormat::Bgr24, {1, 2, 3}, {3, 2, 1}},
      {SurfaceFormat::Xrgb32, {1, 2, 3, 4}, {3, 2, 1}},  // byte 3 dropped
  };
  for (const auto& c : cases) {
    uint8_t out[4] = {kSentinel, kSentinel, kSentinel, kSentinel};
    ReverseConverterFor(c.f)(out, c.pixel.data(), 1, 1);
    EXPECT_EQ((Rgb{out[2], out[1], out[0]}), c.expected) << "format " << static_cast<int>(c.f);
    EXPECT_EQ(out[3], kSentinel) << "format " << static_cast<int>(c.f) << " wrote a fourth byte";
  }
}

// A surface made by a forward converter and read back by the reverse converter of its format
// gives the bottom-up 24-bit picture, less the bits the format drops.
TEST(ReverseConvert, RoundTripThroughEverySurfaceFormat) {
  std::mt19937 rng(5);
  for (auto [w, h] : {std::pair{640, 272}, std::pair{10, 6}}) {
    const Picture p = RandomPicture(w, h, rng);
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::vector<uint8_t> bottomUp(3 * pixels);
    YuvToBgr24BottomUp(bottomUp.data(), p.bytes.data(), w, h);
    for (SurfaceFormat f : {SurfaceFormat::Rgb555, SurfaceFormat::Rgb565, SurfaceFormat::Bgr565,
                            SurfaceFormat::Bgr24, SurfaceFormat::Xrgb32}) {
      std::vector<uint8_t> surface(Bpp(f) * pixels), back(3 * pixels, kSentinel);
      ForwardConverterFor(f)(surface.data(), p.bytes.data(), w, h);
      ReverseConverterFor(f)(back.data(), surface.data(), w, h);
      for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* b = &bottomUp[3 * i];
        const Rgb want = Truncate(f, Rgb{b[2], b[1], b[0]});
        ASSERT_EQ((Rgb{back[3 * i + 2], back[3 * i + 1], back[3 * i]}), want)
            << "format " << static_cast<int>(f) << " " << w << "x" << h << " pixel " << i;
      }
    }
  }
  // Odd width, and lines that differ: the reverse of a 24-bit surface is its vertical mirror.
  const uint8_t source[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};  // 3 x 2
  uint8_t out[18];
  Bgr24ToBgr24(out, source, 3, 2);
  const uint8_t mirrored[] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_TRUE(std::equal(out, out + 18, mirrored));
}

TEST(ReverseConvert, NothingForEmptyOrUnknown) {
  uint8_t out[3] = {kSentinel, kSentinel, kSentinel};
  const uint8_t source[4] = {};
  for (SurfaceFormat f : {SurfaceFormat::Rgb555, SurfaceFormat::Bgr24, SurfaceFormat::Xrgb32})
    for (auto [w, h] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{-1, 1}, std::pair{1, -1}})
      ReverseConverterFor(f)(out, source, w, h);
  EXPECT_EQ(out[0], kSentinel);
  EXPECT_EQ(ReverseConverterFor(static_cast<SurfaceFormat>(6)), nullptr);
  EXPECT_EQ(ForwardConverterFor(static_cast<SurfaceFormat>(0)), nullptr);
  EXPECT_EQ(SurfaceBytesPerPixel(static_cast<SurfaceFormat>(0)), 0);
}

}  // namespace
}  // namespace orvane::codec
