// Conversion of decoded YCbCr 4:2:0 pictures to the packed RGB layouts of drawing surfaces, the
// line-doubled AVI frame of a live export, and the reverse conversion of a surface back to a
// 24-bit bottom-up image for the AVI writer.
//
// A picture of W x H is the decoder's buffer: the Y plane (W x H), then Cb (W/2 x H/2) at
// W x H and Cr (W/2 x H/2) at W x H x 5 / 4, lines top to bottom. Destination and source lines
// are packed back to back. An odd W or H leaves the last column or line unconverted; a width or
// height of 0 or less converts nothing.
//
// Every converter only reads the shared tables, so any thread may call them; none allocates.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace orvane::codec {

// Pixel format of a drawing surface.
enum class SurfaceFormat : int {
  Rgb555 = 1,  // 15 bits: red 10-14, green 5-9, blue 0-4, bit 15 clear
  Rgb565 = 2,  // 16 bits, red mask 0xF800
  Bgr565 = 3,  // 16 bits, red mask 0x001F
  Bgr24 = 4,   // 24 bits: bytes blue, green, red
  Xrgb32 = 5,  // 32 bits: little-endian 0x00RRGGBB
};

// Bytes per pixel of `format`, or 0 for a code outside 1-5.
int SurfaceBytesPerPixel(SurfaceFormat format);

// The conversion tables: chroma contributions in 10-bit fixed point (full-range BT.601) and the
// clip of a converted value. Built once, on first use or by BuildColourTables, read-only after.
const std::array<int32_t, 256>& CrToR();  // (i - 128) * 1436
const std::array<int32_t, 256>& CbToG();  // (i - 128) * 352
const std::array<int32_t, 256>& CrToG();  // (i - 128) * 731
const std::array<int32_t, 256>& CbToB();  // (i - 128) * 1815

// Clip of a converted value, indexed from -320 to 575 (the pointer is at index 0): 1 for every
// index <= 0, the index itself for 1..255, 255 above. The darkest converted value is 1, never 0.
constexpr int kClipTableLow = -320;
constexpr int kClipTableHigh = 575;
const uint8_t* ClipTable();

// Builds the tables if they are not built yet. Safe to call any number of times, from any thread.
void BuildColourTables();

// Size of the picture buffer a converter reads for W x H.
size_t PictureBytes(int width, int height);

// Forward converters: (destination, picture, W, H).
using ForwardConverter = void (*)(uint8_t* destination, const uint8_t* picture, int width, int height);

void YuvToRgb555(uint8_t* destination, const uint8_t* picture, int width, int height);  // 2 x W, top-down
void YuvToRgb565(uint8_t* destination, const uint8_t* picture, int width, int height);  // 2 x W, top-down
void YuvToBgr565(uint8_t* destination, const uint8_t* picture, int width, int height);  // 2 x W, top-down
void YuvToBgr24(uint8_t* destination, const uint8_t* picture, int width, int height);   // 3 x W, top-down
// 4 x W, top-down, top byte 0. Runs the processor's fastest variant.
void YuvToXrgb32(uint8_t* destination, const uint8_t* picture, int width, int height);
// 3 x W, picture line 0 in the last buffer row. Runs the processor's fastest variant.
void YuvToBgr24BottomUp(uint8_t* destination, const uint8_t* picture, int width, int height);
// 3 x W into a buffer of 2H rows: picture line k goes to row 2H - 2 - 2k; the rows between are
// left as they were.
void YuvToBgr24FieldBottomUp(uint8_t* destination, const uint8_t* picture, int width, int height);

// The table-driven forms of the two converters that have faster variants; the reference the
// variants must match bit for bit.
void YuvToXrgb32Portable(uint8_t* destination, const uint8_t* picture, int width, int height);
void YuvToBgr24BottomUpPortable(uint8_t* destination, const uint8_t* picture, int width, int height);

// The forward converter for a surface of `format` (top-down), or nullptr for an unknown code.
ForwardConverter ForwardConverterFor(SurfaceFormat format);

// Fills a 24-bit bottom-up frame of W x 2H from a W x H picture: the picture lines go to the
// even rows, each odd row between two of them is their byte-wise average (rounded down), and
// the last row (the top line of the shown frame) is left as it was.
void MakeAviFrame(uint8_t* destination, const uint8_t* picture, int width, int height);
// The second half of that: with the picture lines in the even rows of a W x 2H frame, fills
// each odd row between two of them with their average.
void FillAviFrameBetweenRows(uint8_t* destination, int width, int height);

// Reverse converters: (destination, source, W, H). The source is a top-down surface of W x H
// pixels; the destination a 24-bit bottom-up image (stride 3 x W), source line 0 in its last
// row. Channels widened from 5 or 6 bits have their low bits 0.
using ReverseConverter = void (*)(uint8_t* destination, const uint8_t* source, int width, int height);

void Rgb555ToBgr24(uint8_t* destination, const uint8_t* source, int width, int height);
void Rgb565ToBgr24(uint8_t* destination, const uint8_t* source, int width, int height);
void Bgr565ToBgr24(uint8_t* destination, const uint8_t* source, int width, int height);
void Bgr24ToBgr24(uint8_t* destination, const uint8_t* source, int width, int height);
void Xrgb32ToBgr24(uint8_t* destination, const uint8_t* source, int width, int height);

// The reverse converter for a surface of `format`, or nullptr for an unknown code.
ReverseConverter ReverseConverterFor(SurfaceFormat format);

// Processor-specific variants, chosen once from the processor's flags under the processor mask
// (one table of function pointers, as for the inverse transform). Tests and benchmarks fill their
// own table for each level to compare every variant with its portable twin.
enum class ColourIsa : int { Portable = 0, Sse2 = 1, Avx2 = 2, Avx512 = 3 };

struct ColourDsp {
  ForwardConverter yuvToBgr24BottomUp;
  ForwardConverter yuvToXrgb32;
};

// The level feature flags allow (platform::CpuFlags: SSE2, then AVX2, then AVX-512).
ColourIsa SelectColourIsa(uint32_t cpuFlags);
// Fills `dsp` from processor feature flags (as platform::CpuFlags gives them): the fastest
// variants this build has at the level the flags allow, the portable converters below it.
void InitColourDsp(ColourDsp& dsp, uint32_t cpuFlags);
// The table in force: InitColourDsp from platform::CpuFlags(), filled on first use.
const ColourDsp& ColourDspInForce();

}  // namespace orvane::codec
