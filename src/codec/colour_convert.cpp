// The table-driven colour converters, the AVI frame maker, the reverse converters and the choice
// of processor-specific variants.
#include "codec/colour_convert.h"

#include <cstring>

#include "codec/colour_convert_kernel.h"
#include "platform/cpu.h"

namespace orvane::codec {
namespace {

// Per-byte chroma contributions in fixed point. The entry at 128 is 0, so neutral chroma adds
// nothing; Cr 255 gives 127 × 1436 = 182372.
struct Tables {
  std::array<int32_t, 256> crToR{}, cbToG{}, crToG{}, cbToB{};
  // Has one entry per index from kClipTableLow to kClipTableHigh, 896 in all; the pointer handed
  // out is shifted so a converted value indexes it directly.
  std::array<uint8_t, kClipTableHigh - kClipTableLow + 1> clip{};

  Tables() {
    for (int i = 0; i < 256; ++i) {
      const auto at = static_cast<size_t>(i);
      crToR[at] = (i - 128) * 1436;
      cbToG[at] = (i - 128) * 352;
      crToG[at] = (i - 128) * 731;
      cbToB[at] = (i - 128) * 1815;
    }
    // Never 0: the darkest converted value is 1, so a converted picture has no pure black.
    for (int i = kClipTableLow; i <= kClipTableHigh; ++i)
      clip[static_cast<size_t>(i - kClipTableLow)] = static_cast<uint8_t>(i <= 0 ? 1 : i > 255 ? 255 : i);
  }
};

// Built on first use; the language makes the initialisation of a local static thread-safe.
const Tables& TheTables() {
  static const Tables tables;
  return tables;
}

// Destination row orders: TopDown keeps line k in row k, BottomUp flips the picture, and Field
// places lines in every other row of a 2H-row buffer, flipped.
enum class Rows { TopDown, BottomUp, Field };

// Destination row of picture line k for a picture of `height` lines.
inline size_t RowOf(Rows rows, size_t k, size_t height) {
  switch (rows) {
    case Rows::TopDown:
      return k;
    case Rows::BottomUp:
      return height - 1 - k;
    case Rows::Field:
      return 2 * height - 2 - 2 * k;
  }
  return k;
}

template <size_t Bytes, class Put>
void Forward(uint8_t* destination, const uint8_t* picture, int width, int height, Rows rows, Put put) {
  if (width <= 0 || height <= 0) return;
  const detail::ChromaTables t = detail::Tables();
  const detail::PicturePlanes p = detail::PlanesOf(picture, width, height);
  // stride is the destination's bytes per row. For Field the row index reaches 2H - 2, so the
  // buffer must hold 2H rows of this stride.
  const size_t stride = Bytes * p.width, h = static_cast<size_t>(height);
  for (size_t m = 0; m < p.linePairs; ++m) {
    uint8_t* row0 = destination + RowOf(rows, 2 * m, h) * stride;
    uint8_t* row1 = destination + RowOf(rows, 2 * m + 1, h) * stride;
    detail::ConvertLinePair<Bytes>(t, p, m, row0, row1, 0, p.chromaWidth, put);
  }
}

// 16-bit pixels are stored little-endian, as the surfaces hold them.
inline void Put16(uint8_t* d, unsigned v) {
  // Writes the low byte first.
  d[0] = static_cast<uint8_t>(v);
  d[1] = static_cast<uint8_t>(v >> 8);
}

template <class Pixel>
void Reverse(uint8_t* destination, const uint8_t* source, int width, int height, size_t sourceBytes,
             Pixel pixel) {
  if (width <= 0 || height <= 0) return;
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  for (size_t line = 0; line < h; ++line) {
    const uint8_t* s = source + line * w * sourceBytes;
    uint8_t* d = destination + (h - 1 - line) * w * 3;
    for (size_t x = 0; x < w; ++x, s += sourceBytes, d += 3) pixel(d, s);
  }
}

// Reads two bytes as a little-endian value, the inverse of Put16.
inline unsigned Get16(const uint8_t* s) { return unsigned{s[0]} | unsigned{s[1]} << 8; }

}  // namespace

namespace detail {
ChromaTables Tables() {
  const auto& t = TheTables();
  // Subtracting kClipTableLow moves the pointer 320 entries into the array, so index -320 reaches
  // element 0 and index 575 reaches the last element.
  return {t.crToR.data(), t.cbToG.data(), t.crToG.data(), t.cbToB.data(), t.clip.data() - kClipTableLow};
}
}  // namespace detail

const std::array<int32_t, 256>& CrToR() { return TheTables().crToR; }
const std::array<int32_t, 256>& CbToG() { return TheTables().cbToG; }
const std::array<int32_t, 256>& CrToG() { return TheTables().crToG; }
const std::array<int32_t, 256>& CbToB() { return TheTables().cbToB; }
const uint8_t* ClipTable() { return TheTables().clip.data() - kClipTableLow; }
// Forces construction of the tables up front, so the first conversion does not pay for it.
void BuildColourTables() { (void)TheTables(); }

int SurfaceBytesPerPixel(SurfaceFormat format) {
  switch (format) {
    case SurfaceFormat::Rgb555:
    case SurfaceFormat::Rgb565:
    case SurfaceFormat::Bgr565:
      return 2;
    case SurfaceFormat::Bgr24:
      return 3;
    case SurfaceFormat::Xrgb32:
      return 4;
  }
  // Reached only for a value outside the enumerators, for example a code cast from an int.
  return 0;
}

size_t PictureBytes(int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  // The first term is the Y plane plus Cb, which is also the Cr offset; the second term is the Cr
  // size. Example 6 x 4: 24 × 5 / 4 = 30, plus 3 × 2 = 36.
  return w * h * 5 / 4 + (w / 2) * (h / 2);
}

void YuvToRgb555(uint8_t* destination, const uint8_t* picture, int width, int height) {
  Forward<2>(destination, picture, width, height, Rows::TopDown,
             [](uint8_t* d, unsigned r, unsigned g, unsigned b) {
               // Each channel keeps its top 5 bits, so 255 becomes 31. Bit 15 stays clear.
               Put16(d, (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
             });
}

void YuvToRgb565(uint8_t* destination, const uint8_t* picture, int width, int height) {
  Forward<2>(destination, picture, width, height, Rows::TopDown,
             [](uint8_t* d, unsigned r, unsigned g, unsigned b) {
               // Green keeps 6 bits here and red moves to bits 11-15.
               Put16(d, (r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
             });
}

void YuvToBgr565(uint8_t* destination, const uint8_t* picture, int width, int height) {
  Forward<2>(destination, picture, width, height, Rows::TopDown,
             [](uint8_t* d, unsigned r, unsigned g, unsigned b) {
               // Same packing as 565, but with red and blue exchanged.
               Put16(d, (b >> 3) << 11 | (g >> 2) << 5 | r >> 3);
             });
}

void YuvToBgr24(uint8_t* destination, const uint8_t* picture, int width, int height) {
  Forward<3>(destination, picture, width, height, Rows::TopDown, detail::PutBgr24);
}

void YuvToXrgb32Portable(uint8_t* destination, const uint8_t* picture, int width, int height) {
  Forward<4>(destination, picture, width, height, Rows::TopDown, detail::PutXrgb32);
}

void YuvToBgr24BottomUpPortable(uint8_t* destination, const uint8_t* picture, int width, int height) {
  Forward<3>(destination, picture, width, height, Rows::BottomUp, detail::PutBgr24);
}

void YuvToBgr24FieldBottomUp(uint8_t* destination, const uint8_t* picture, int width, int height) {
  Forward<3>(destination, picture, width, height, Rows::Field, detail::PutBgr24);
}

void YuvToXrgb32(uint8_t* destination, const uint8_t* picture, int width, int height) {
  // Calls through the pointer table chosen on first use, so the variant is fixed for the life of
  // the process.
  ColourDspInForce().yuvToXrgb32(destination, picture, width, height);
}

void YuvToBgr24BottomUp(uint8_t* destination, const uint8_t* picture, int width, int height) {
  ColourDspInForce().yuvToBgr24BottomUp(destination, picture, width, height);
}

ForwardConverter ForwardConverterFor(SurfaceFormat format) {
  switch (format) {
    case SurfaceFormat::Rgb555:
      return YuvToRgb555;
    case SurfaceFormat::Rgb565:
      return YuvToRgb565;
    case SurfaceFormat::Bgr565:
      return YuvToBgr565;
    case SurfaceFormat::Bgr24:
      return YuvToBgr24;
    case SurfaceFormat::Xrgb32:
      return YuvToXrgb32;
  }
  return nullptr;
}

// The order matters: the even rows must hold converted lines before the averaging pass reads them.
void MakeAviFrame(uint8_t* destination, const uint8_t* picture, int width, int height) {
  if (width <= 0 || height <= 0) return;
  YuvToBgr24FieldBottomUp(destination, picture, width, height);
  FillAviFrameBetweenRows(destination, width, height);
}

void FillAviFrameBetweenRows(uint8_t* destination, int width, int height) {
  if (width <= 0 || height <= 0) return;
  const size_t stride = 3 * static_cast<size_t>(width), h = static_cast<size_t>(height);
  // For H lines, H - 1 odd rows are filled. With H = 3, lines sit in rows 4, 2 and 0, rows 1 and 3
  // are averaged, and row 5 is never written.
  for (size_t i = 0; i + 1 < h; ++i) {
    const uint8_t* below = destination + 2 * i * stride;
    const uint8_t* above = below + 2 * stride;
    uint8_t* between = destination + (2 * i + 1) * stride;
    // The two bytes are added as int, so at most 510 with no wrap; the division rounds down.
    for (size_t x = 0; x < stride; ++x) between[x] = static_cast<uint8_t>((below[x] + above[x]) / 2);
  }
}

void Rgb555ToBgr24(uint8_t* destination, const uint8_t* source, int width, int height) {
  Reverse(destination, source, width, height, 2, [](uint8_t* d, const uint8_t* s) {
    const unsigned p = Get16(s);
    // Each 5-bit field is shifted left by 3, so 31 becomes 248 and the low bits stay zero.
    detail::PutBgr24(d, static_cast<uint8_t>(((p >> 10) & 0x1F) << 3),
                     static_cast<uint8_t>(((p >> 5) & 0x1F) << 3), static_cast<uint8_t>((p & 0x1F) << 3));
  });
}

void Rgb565ToBgr24(uint8_t* destination, const uint8_t* source, int width, int height) {
  Reverse(destination, source, width, height, 2, [](uint8_t* d, const uint8_t* s) {
    const unsigned p = Get16(s);
    // Green has 6 bits and is shifted left by 2, so 63 becomes 252.
    detail::PutBgr24(d, static_cast<uint8_t>((p >> 11) << 3), static_cast<uint8_t>(((p >> 5) & 0x3F) << 2),
                     static_cast<uint8_t>((p & 0x1F) << 3));
  });
}

void Bgr565ToBgr24(uint8_t* destination, const uint8_t* source, int width, int height) {
  Reverse(destination, source, width, height, 2, [](uint8_t* d, const uint8_t* s) {
    const unsigned p = Get16(s);
    detail::PutBgr24(d, static_cast<uint8_t>((p & 0x1F) << 3), static_cast<uint8_t>(((p >> 5) & 0x3F) << 2),
                     static_cast<uint8_t>((p >> 11) << 3));
  });
}

void Bgr24ToBgr24(uint8_t* destination, const uint8_t* source, int width, int height) {
  if (width <= 0 || height <= 0) return;
  const size_t stride = 3 * static_cast<size_t>(width), h = static_cast<size_t>(height);
  // Source and destination share the BGR byte order, so whole rows are copied and only their order
  // is reversed.
  for (size_t line = 0; line < h; ++line)
    std::memcpy(destination + (h - 1 - line) * stride, source + line * stride, stride);
}

void Xrgb32ToBgr24(uint8_t* destination, const uint8_t* source, int width, int height) {
  Reverse(destination, source, width, height, 4, [](uint8_t* d, const uint8_t* s) {
    // A little-endian 0x00RRGGBB pixel is stored as blue, green, red, 0, so the first three bytes
    // are already BGR and the fourth is dropped.
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
  });
}

ReverseConverter ReverseConverterFor(SurfaceFormat format) {
  switch (format) {
    case SurfaceFormat::Rgb555:
      return Rgb555ToBgr24;
    case SurfaceFormat::Rgb565:
      return Rgb565ToBgr24;
    case SurfaceFormat::Bgr565:
      return Bgr565ToBgr24;
    case SurfaceFormat::Bgr24:
      return Bgr24ToBgr24;
    case SurfaceFormat::Xrgb32:
      return Xrgb32ToBgr24;
  }
  return nullptr;
}

ColourIsa SelectColourIsa(uint32_t cpuFlags) {
  // The levels are tested in order, so AVX2 counts only when SSE2 is present and AVX-512 only when
  // AVX2 is too. Flags with AVX-512 but no AVX2 give Sse2.
  if (!(cpuFlags & platform::kCpuSse2)) return ColourIsa::Portable;
  if (!(cpuFlags & platform::kCpuAvx2)) return ColourIsa::Sse2;
  return (cpuFlags & platform::kCpuAvx512) ? ColourIsa::Avx512 : ColourIsa::Avx2;
}

void InitColourDsp(ColourDsp& dsp, uint32_t cpuFlags) {
  // The portable converters are set first, so both pointers are valid on any processor or build.
  // Each later block overwrites them only at a higher level, so the highest level allowed wins.
  dsp.yuvToBgr24BottomUp = YuvToBgr24BottomUpPortable;
  dsp.yuvToXrgb32 = YuvToXrgb32Portable;
#if defined(ORVANE_COLOUR_SSE2)
  if (SelectColourIsa(cpuFlags) >= ColourIsa::Sse2) {
    dsp.yuvToBgr24BottomUp = detail::YuvToBgr24BottomUpSse2;
    dsp.yuvToXrgb32 = detail::YuvToXrgb32Sse2;
  }
#endif
#if defined(ORVANE_COLOUR_AVX2)
  if (SelectColourIsa(cpuFlags) >= ColourIsa::Avx2) {
    dsp.yuvToBgr24BottomUp = detail::YuvToBgr24BottomUpAvx2;
    dsp.yuvToXrgb32 = detail::YuvToXrgb32Avx2;
  }
#endif
#if defined(ORVANE_COLOUR_AVX512)
  // The 32-bit converter keeps its AVX2 form: the wider one measured no faster.
  if (SelectColourIsa(cpuFlags) >= ColourIsa::Avx512) dsp.yuvToBgr24BottomUp = detail::YuvToBgr24BottomUpAvx512;
#endif
#if !defined(ORVANE_COLOUR_SSE2) && !defined(ORVANE_COLOUR_AVX2)
  (void)cpuFlags;
#endif
}

const ColourDsp& ColourDspInForce() {
  // The lambda runs once, at the first call. Every caller then shares the same table, which is
  // never refilled.
  static const ColourDsp dsp = [] {
    ColourDsp chosen{};
    InitColourDsp(chosen, platform::CpuFlags());
    return chosen;
  }();
  return dsp;
}

}  // namespace orvane::codec
