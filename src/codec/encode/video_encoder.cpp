/*
 * Encodes planar 4:2:0 pictures into frames of one slice per macroblock row: each 8x8 block is
 * transformed, quantised with the intra matrix into run/level tokens and written with the MPEG
 * coefficient code after a raw 8-bit DC byte. VideoEncoder keeps in mirror_ the picture a decoder
 * would hold; for non-key frames it compares each block's coded error with the mirror's error and
 * leaves out blocks and macroblocks that would not bring the picture closer. WriteFrame checks
 * every token, writes the header and the slices, and rolls back output that imitates a start code
 * or exceeds kMaxVideoFrameSize; Encode retries at coarser quantisers on the size failure. The
 * mirror changes only after a frame is written successfully.
 */
#include "codec/encode/video_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "codec/encode/bit_writer.h"
#include "codec/encode/coefficient_codes.h"
#include "codec/encode/fdct.h"
#include "codec/idct.h"

namespace orvane::codec::encode {
namespace {

// Where block j of macroblock (row, column) lives: plane offset and line stride.
struct BlockPlace {
  size_t offset;
  int stride;
};

// Blocks 0-3 are the luma quadrants in raster order, 4 and 5 the two chroma planes at half stride.
// Example: j = 3, row 1, column 2 gives x = 40, y = 24, so offset 24 x kPictureWidth + 40.
BlockPlace PlaceOf(int j, int row, int column, int height) {
  const size_t lumaSize = static_cast<size_t>(kPictureWidth) * height;
  if (j < 4) {
    const int x = 16 * column + 8 * (j % 2);
    const int y = 16 * row + 8 * (j / 2);
    return {static_cast<size_t>(y) * kPictureWidth + x, kPictureWidth};
  }
  const int half = kPictureWidth / 2;
  const size_t plane = j == 4 ? lumaSize : lumaSize + lumaSize / 4;
  return {plane + static_cast<size_t>(8 * row) * half + 8 * column, half};
}

// The dequantised value of `level` at raster index k, exactly as the decoder forms it.
int Dequantise(int level, int k, int scale) {
  // Example: matrix value 16, scale 3 and level 5 give q = 48 and (5 x 48) >> 2 = 60; results are
  // capped at 2047 and -2048.
  const uint32_t q = static_cast<uint32_t>(kIntraMatrix[k]) * static_cast<uint32_t>(scale);
  const uint32_t m = (static_cast<uint32_t>(std::abs(level)) * q) >> 2;
  if (level >= 0) return static_cast<int>(std::min<uint32_t>(m, 2047));
  return -static_cast<int>(std::min<uint32_t>(m, 2048));
}

bool TokenValid(const Token& t) {
  switch (t.form) {
    case TokenForm::kTable:
      // A table token needs a non-zero level whose (run, magnitude) pair has a code of its own.
      return t.level != 0 && CoefficientCode(t.run, std::abs(t.level)).has_value();
    case TokenForm::kEscape8:
      return t.run < 64 && t.level != 0 && t.level >= -127 && t.level <= 127;
    case TokenForm::kEscape16:
      // Unlike the 8-bit form, the 16-bit form also accepts level 0.
      return t.run < 64 && t.level >= -255 && t.level <= 255;
  }
  return false;
}

// Checks the tokens of a block: known forms, levels in range, the scan stays below 64.
bool BlockValid(const BlockCode& b) {
  if (b.count > 63) return false;
  // p is the scan position, starting after the DC at 1; runs 0 and 2 put coefficients at positions
  // 1 and 4, and reaching 64 would run past the scan.
  int p = 1;
  for (int i = 0; i < b.count; ++i) {
    if (!TokenValid(b.tokens[i])) return false;
    p += b.tokens[i].run;
    if (p >= 64) return false;
    ++p;
  }
  return true;
}

void CountToken(const Token& t, EncodeStats* s) {
  if (!s) return;
  switch (t.form) {
    case TokenForm::kTable: ++s->tableCodes; break;
    case TokenForm::kEscape8: ++(t.level > 0 ? s->escape8Positive : s->escape8Negative); break;
    case TokenForm::kEscape16: ++(t.level >= 0 ? s->escape16Positive : s->escape16Negative); break;
  }
}

void WriteBlock(BitWriter& w, const BlockCode& b, EncodeStats* stats) {
  // The DC byte goes out as eight raw bits before any token.
  w.Put(b.dc, 8);
  for (int i = 0; i < b.count; ++i) {
    const Token& t = b.tokens[i];
    CountToken(t, stats);
    if (t.form == TokenForm::kTable) {
      const VlcCode c = *CoefficientCode(t.run, std::abs(t.level));
      w.Put(c.bits, c.length);
      // One sign bit follows the table code, 1 for a negative level.
      w.Put(t.level < 0 ? 1 : 0, 1);
      continue;
    }
    w.Put(kEscape.bits, kEscape.length);
    w.Put(t.run, 6);
    if (t.form == TokenForm::kEscape8) {
      // A negative level is sent as its two's-complement byte, e.g. -5 as 251.
      w.Put(static_cast<uint32_t>(t.level > 0 ? t.level : 256 + t.level), 8);
    } else if (t.level >= 0) {
      // Non-negative levels are sent as a zero byte then the level; negative ones as 128 then
      // level + 256, e.g. -200 as 128, 56.
      w.Put(0, 8);
      w.Put(static_cast<uint32_t>(t.level), 8);
    } else {
      w.Put(128, 8);
      w.Put(static_cast<uint32_t>(t.level + 256), 8);
    }
  }
  // Every block ends with the end-of-block code, which also stands for the zero coefficients after
  // the last token.
  w.Put(kEndOfBlock.bits, kEndOfBlock.length);
}

// True when the bytes hold 00 00 01 anywhere.
bool HasStartCodePrefix(const uint8_t* p, size_t n) {
  // The scan starts at the third byte so that both preceding bytes exist.
  for (size_t i = 2; i < n; ++i)
    if (p[i] == 1 && p[i - 1] == 0 && p[i - 2] == 0) return true;
  return false;
}

bool HeaderValid(const FrameHeader& h) {
  if (h.format < 0 || h.format > 6) return false;
  if (h.format == 0) return h.channel >= 0 && h.channel <= 3;  // 4-7 would read as channel 0
  // Format 2 carries no channel, so any channel number passes.
  if (h.format == 2) return true;
  if (h.channel < 0 || h.channel > 15) return false;
  if (h.format == 5) return h.channelB >= 0 && h.channelB <= 15;
  return true;
}

void WriteHeader(const FrameHeader& h, int scale, std::vector<uint8_t>* out) {
  // Key frames of every format but 2 use F9; format 2 marks a key frame in its flag byte instead.
  const bool f9 = h.key && h.format != 2;
  out->insert(out->end(), {0x00, 0x00, 0x01, static_cast<uint8_t>(f9 ? 0xF9 : 0xF8)});
  switch (h.format) {
    case 0:
      // Bit 7 is the key flag, bits 3-6 the scale (at most 14, so four bits) and the low bits the
      // channel.
      out->push_back(static_cast<uint8_t>((h.key ? 0x80 : 0) | scale << 3 | h.channel));
      break;
    case 2:
      out->push_back(static_cast<uint8_t>((h.key ? 0x80 : 0) | scale << 3));
      out->push_back(static_cast<uint8_t>(h.counter >> 8));
      out->push_back(static_cast<uint8_t>(h.counter & 0xFF));
      break;
    case 5:
      // The first byte holds the scale in its high and the channel in its low nibble; the second
      // holds the dual flag, channel B in bits 3-6 and the two absent flags.
      out->push_back(static_cast<uint8_t>(scale << 4 | h.channel));
      out->push_back(static_cast<uint8_t>((h.dual ? 0x80 : 0) | h.channelB << 3 | (h.channelAAbsent ? 4 : 0) |
                                          (h.channelBAbsent ? 2 : 0)));
      break;
    default:
      out->push_back(static_cast<uint8_t>(scale << 4 | h.channel));
      break;
  }
}

// Chooses the level whose reconstruction lies nearest the coefficient, within -255..255
// (the longest escape form reaches no further: 128 followed by 0 reads as level 0).
int QuantiseCoefficient(double c, int k, int scale) {
  // q is the reconstruction step. Example: matrix 16, scale 3 and c = 40 give q = 12, lo = 3 and
  // hi = 4, which reconstruct to 36 and 48; 40 is nearer 36, so the level is 3. A tie keeps lo.
  const double q = static_cast<double>(kIntraMatrix[k]) * scale / 4.0;
  const double a = std::fabs(c);
  int lo = static_cast<int>(a / q);
  lo = std::min(lo, 255);
  const int hi = std::min(lo + 1, 255);
  const int sign = c < 0 ? -1 : 1;
  const double dLo = std::fabs(c - Dequantise(sign * lo, k, scale));
  const double dHi = std::fabs(c - Dequantise(sign * hi, k, scale));
  return sign * (dHi < dLo ? hi : lo);
}

TokenForm FormFor(int run, int level, EscapeStyle style) {
  const int m = std::abs(level);
  // The table form is used only when the style asks for it and the pair has a code; otherwise the
  // long style always takes 16 bits and the short style picks by magnitude.
  if (style == EscapeStyle::kTable && CoefficientCode(run, m)) return TokenForm::kTable;
  if (style == EscapeStyle::kEscapeLong) return TokenForm::kEscape16;
  return m <= 127 ? TokenForm::kEscape8 : TokenForm::kEscape16;
}

void QuantiseBlock(const double coef[64], int scale, EscapeStyle style, BlockCode* b) {
  // The DC value is sent as the block's mean sample, unquantised. Zero is avoided: eight
  // zero bits next to a skipped pattern and a long code could imitate a start code.
  const long dc = std::lround(coef[0] / 8.0);
  // The DC coefficient is eight times the block mean, so dividing by 8 recovers the mean sample.
  b->dc = static_cast<uint8_t>(std::clamp(dc, 1L, 255L));
  b->count = 0;
  int run = 0;
  // Zig-zag positions 1 to 63; zeros after the last non-zero level produce no token.
  for (int p = 1; p < 64; ++p) {
    const int k = kZigzag[p];
    const int level = QuantiseCoefficient(coef[k], k, scale);
    if (level == 0) {
      ++run;
      continue;
    }
    b->tokens[b->count++] = Token{static_cast<uint8_t>(run), static_cast<int16_t>(level), FormFor(run, level, style)};
    run = 0;
  }
}

// The decoder's samples for one block code.
void ReconstructBlock(const BlockCode& b, int scale, uint8_t out[64]) {
  alignas(16) int16_t coef[64] = {};
  // The decoder forms the DC coefficient as eight times the sent byte.
  coef[0] = static_cast<int16_t>(8 * b.dc);
  int p = 1;
  for (int i = 0; i < b.count; ++i) {
    p += b.tokens[i].run;
    const int k = kZigzag[p];
    coef[k] = static_cast<int16_t>(Dequantise(b.tokens[i].level, k, scale));
    ++p;
  }
  // IdctPortable turns the coefficients into samples in place; each is then narrowed to a byte.
  IdctPortable(coef);
  for (int i = 0; i < 64; ++i) out[i] = static_cast<uint8_t>(coef[i]);
}

void StoreBlock(const uint8_t samples[64], uint8_t* dst, int stride) {
  for (int y = 0; y < 8; ++y) std::memcpy(dst + static_cast<size_t>(y) * stride, samples + 8 * y, 8);
}

// Separate strides let a block inside a plane be compared with an 8-wide sample array.
int64_t BlockSse(const uint8_t* a, int strideA, const uint8_t* b, int strideB) {
  int64_t s = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const int d = a[y * strideA + x] - b[y * strideB + x];
      s += d * d;
    }
  return s;
}

}  // namespace

const char* EncodeStatusText(EncodeStatus status) {
  switch (status) {
    case EncodeStatus::kOk: return "ok";
    case EncodeStatus::kBadArgument: return "invalid picture size, quantiser, header or coefficient";
    case EncodeStatus::kTooLarge: return "frame larger than 131072 bytes even at quantiser 14";
    case EncodeStatus::kStartCodeEmulation: return "coded data would contain a start code";
  }
  return "unknown";
}

EncodeStatus WriteFrame(const FrameHeader& header, int height, int scale, const MacroblockCode* macroblocks,
                        std::vector<uint8_t>* out, EncodeStats* stats) {
  // Every argument and token is checked before any byte is written, so a bad argument leaves out
  // unchanged.
  if (!IsEncodableHeight(height) || scale < kMinQuantiser || scale > kMaxQuantiser || !HeaderValid(header) ||
      !macroblocks || !out)
    return EncodeStatus::kBadArgument;
  const int rows = height / 16;
  for (int i = 0; i < rows * kMacroblockColumns; ++i)
    for (const BlockCode& b : macroblocks[i].blocks)
      if (!BlockValid(b)) return EncodeStatus::kBadArgument;

  EncodeStats local;
  EncodeStats* s = stats ? stats : &local;
  *s = EncodeStats{};
  s->quantiserScale = scale;
  // Failures truncate out back to start, keeping whatever it held before the call.
  const size_t start = out->size();
  WriteHeader(header, scale, out);
  for (int r = 0; r < rows; ++r) {
    // Each row is its own slice: a start code prefix, then the row number in five bits.
    out->insert(out->end(), {0x00, 0x00, 0x01});
    const size_t body = out->size();
    BitWriter w(out);
    w.Put(static_cast<uint32_t>(r), 5);
    int next = 0;  // the column an increment of 1 would name
    for (int c = 0; c < kMacroblockColumns; ++c) {
      const MacroblockCode& mb = macroblocks[r * kMacroblockColumns + c];
      if (!header.key && !mb.coded) {
        ++s->skippedMacroblocks;
        s->skippedLumaBlocks += 4;
        continue;
      }
      ++s->codedMacroblocks;
      // Key frames code all four luma blocks and send neither increment nor pattern.
      const int pattern = header.key ? 15 : (mb.pattern & 15);
      if (!header.key) {
        // Example: coded columns 0 and 3 send increments 1 (0 - 0 + 1) and 3 (3 - 1 + 1); 0 is
        // left free to mark an early slice end.
        w.Put(static_cast<uint32_t>(c - next + 1), 6);
        w.Put(static_cast<uint32_t>(pattern), 4);
      }
      for (int j = 0; j < 6; ++j) {
        // Chroma blocks are always written in a coded macroblock; only luma blocks follow the
        // pattern.
        if (j < 4 && !(pattern & (1 << j))) {
          ++s->skippedLumaBlocks;
          continue;
        }
        if (j < 4) ++s->codedLumaBlocks;
        WriteBlock(w, mb.blocks[j], s);
      }
      next = c + 1;
    }
    // A non-key slice that stops short of the row's end says so with an increment of 0.
    if (!header.key && next < kMacroblockColumns) {
      // A slice whose last column is coded needs no such marker.
      w.Put(0, 6);
      ++s->earlySliceEnds;
    }
    w.AlignWithZeros();
    // The check covers only the slice body after its own start code, after padding, since padding
    // bits join the last byte.
    if (HasStartCodePrefix(out->data() + body, out->size() - body)) {
      out->resize(start);
      return EncodeStatus::kStartCodeEmulation;
    }
  }
  s->bytes = out->size() - start;
  // The size limit applies to the whole frame including its header, checked after the last slice.
  if (s->bytes > kMaxVideoFrameSize) {
    out->resize(start);
    return EncodeStatus::kTooLarge;
  }
  return EncodeStatus::kOk;
}

void ReconstructMacroblock(const MacroblockCode& mb, bool key, int scale, int row, int column, int height,
                           uint8_t* picture) {
  // Skipped macroblocks and luma blocks left out of the pattern keep what the buffer already
  // holds.
  if (!key && !mb.coded) return;
  uint8_t samples[64];
  for (int j = 0; j < 6; ++j) {
    if (!key && j < 4 && !(mb.pattern & (1 << j))) continue;
    ReconstructBlock(mb.blocks[j], scale, samples);
    const BlockPlace place = PlaceOf(j, row, column, height);
    StoreBlock(samples, picture + place.offset, place.stride);
  }
}

// An unsupported height falls back to 272; the mirror starts all zero and the macroblock array is
// sized for the largest row count.
VideoEncoder::VideoEncoder(int height)
    : height_(IsEncodableHeight(height) ? height : 272),
      mirror_(PictureSize(height_), 0),
      macroblocks_(new MacroblockCode[static_cast<size_t>(kMaxMacroblockRows) * kMacroblockColumns]) {}

VideoEncoder::~VideoEncoder() = default;

void VideoEncoder::SetQuantiser(int scale) { scale_ = std::clamp(scale, kMinQuantiser, kMaxQuantiser); }

EncodeStatus VideoEncoder::Encode(const uint8_t* source, const FrameHeader& header, std::vector<uint8_t>* out,
                                  EncodeStats* stats) {
  if (!source || !out || !HeaderValid(header)) return EncodeStatus::kBadArgument;
  // Each attempt quantises afresh at the next scale; only kTooLarge leads to a retry, and only
  // while adapt_ is set and kMaxQuantiser has not been tried.
  for (int scale = scale_;; ++scale) {
    const EncodeStatus st = EncodeAt(scale, source, header, out, stats);
    if (st != EncodeStatus::kTooLarge || !adapt_ || scale == kMaxQuantiser) return st;
  }
}

EncodeStatus VideoEncoder::EncodeAt(int scale, const uint8_t* source, const FrameHeader& header,
                                    std::vector<uint8_t>* out, EncodeStats* stats) {
  const int rows = height_ / 16;
  double coef[64];
  uint8_t samples[64];
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < kMacroblockColumns; ++c) {
      MacroblockCode& mb = macroblocks_[static_cast<size_t>(r) * kMacroblockColumns + c];
      // Every attempt resets the macroblock, since an earlier attempt at another scale may have
      // left other flags.
      mb.coded = true;
      mb.pattern = 0;
      bool chromaNeeded = false;
      for (int j = 0; j < 6; ++j) {
        const BlockPlace place = PlaceOf(j, r, c, height_);
        const uint8_t* src = source + place.offset;
        ForwardDct(src, place.stride, coef);
        QuantiseBlock(coef, scale, style_, &mb.blocks[j]);
        // Key frames code every block, so no comparison is made.
        if (header.key) continue;
        // Leave the block to the buffer unless coding it brings the picture visibly closer:
        // the buffer's error must exceed the coded error by a margin, so that coding noise
        // alone never makes a still area flicker from frame to frame.
        ReconstructBlock(mb.blocks[j], scale, samples);
        const int64_t coded = BlockSse(src, place.stride, samples, 8);
        const int64_t kept = BlockSse(src, place.stride, mirror_.data() + place.offset, place.stride);
        // Example: a coded error of 400 sets the bar at 400 + 100 + 128 = 628, so the mirror's
        // error must exceed 628.
        const bool needed = kept > coded + coded / 4 + 2 * 64;
        if (j < 4) {
          if (needed) mb.pattern = static_cast<uint8_t>(mb.pattern | 1 << j);
        } else {
          chromaNeeded = chromaNeeded || needed;
        }
      }
      // A macroblock with no luma block needed but a needed chroma block is still coded, sending
      // pattern 0 and both chroma blocks.
      if (!header.key) mb.coded = mb.pattern != 0 || chromaNeeded;
      if (header.key) mb.pattern = 15;
    }
  }
  const EncodeStatus st = WriteFrame(header, height_, scale, macroblocks_.get(), out, stats);
  if (st != EncodeStatus::kOk) return st;
  // The mirror is rebuilt from the same tokens the decoder reads, and only after WriteFrame
  // succeeds, so a failed frame leaves it unchanged.
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < kMacroblockColumns; ++c)
      ReconstructMacroblock(macroblocks_[static_cast<size_t>(r) * kMacroblockColumns + c], header.key, scale, r, c,
                            height_, mirror_.data());
  return EncodeStatus::kOk;
}

// Returns 99 for empty or identical inputs; example: 64 samples with a squared error of 64 give 10
// log10(65025), about 48.13 dB.
double Psnr(const uint8_t* a, const uint8_t* b, size_t count) {
  if (count == 0) return 99.0;
  double sse = 0;
  for (size_t i = 0; i < count; ++i) {
    const double d = static_cast<double>(a[i]) - b[i];
    sse += d * d;
  }
  if (sse == 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(count) / sse);
}

// Each half is a planar picture of half width: luma, then two chroma planes of a quarter of its
// luma size; a null half becomes 128 in every plane.
void ComposeDual(const uint8_t* left, const uint8_t* right, int height, uint8_t* out) {
  const int w = kPictureWidth, hw = w / 2;
  const size_t halfLuma = static_cast<size_t>(hw) * height;
  const uint8_t* halves[2] = {left, right};
  for (int h = 0; h < 2; ++h) {
    const uint8_t* in = halves[h];
    for (int y = 0; y < height; ++y) {
      uint8_t* dst = out + static_cast<size_t>(y) * w + h * hw;
      if (in) std::memcpy(dst, in + static_cast<size_t>(y) * hw, hw); else std::memset(dst, 128, hw);
    }
    for (int p = 0; p < 2; ++p) {
      uint8_t* plane = out + static_cast<size_t>(w) * height + p * static_cast<size_t>(w) * height / 4;
      const uint8_t* inPlane = in ? in + halfLuma + p * halfLuma / 4 : nullptr;
      for (int y = 0; y < height / 2; ++y) {
        uint8_t* dst = plane + static_cast<size_t>(y) * hw + h * (hw / 2);
        if (inPlane) std::memcpy(dst, inPlane + static_cast<size_t>(y) * (hw / 2), hw / 2);
        else std::memset(dst, 128, hw / 2);
      }
    }
  }
}

// Inverse of ComposeDual: copies half 0 (left) or 1 (right) into a planar picture of half width.
void ExtractHalf(const uint8_t* picture, int height, int half, uint8_t* out) {
  const int w = kPictureWidth, hw = w / 2;
  const size_t halfLuma = static_cast<size_t>(hw) * height;
  for (int y = 0; y < height; ++y)
    std::memcpy(out + static_cast<size_t>(y) * hw, picture + static_cast<size_t>(y) * w + half * hw, hw);
  for (int p = 0; p < 2; ++p) {
    const uint8_t* plane = picture + static_cast<size_t>(w) * height + p * static_cast<size_t>(w) * height / 4;
    uint8_t* dst = out + halfLuma + p * halfLuma / 4;
    for (int y = 0; y < height / 2; ++y)
      std::memcpy(dst + static_cast<size_t>(y) * (hw / 2), plane + static_cast<size_t>(y) * hw + half * (hw / 2), hw / 2);
  }
}

}  // namespace orvane::codec::encode
