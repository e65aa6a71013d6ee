// The video decoder on hand-made frames: header fields of every flavour, rejections, slice
// index and geometry (also as rejected frames leave them), and decoded pictures.
#include "codec/video_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "codec/bitstream_builder.h"

namespace orvane::codec {
namespace {

using testing::BeginSlice;
using testing::BitWriter;
using testing::EmptySlices;
using testing::KeyFrame;
using testing::NonKeyFrame;
using testing::PutDcBlock;
using testing::Rows;

constexpr size_t kPictureBytes = 414720;  // what the engine gives every decode
constexpr uint8_t kUntouched = 77;

std::vector<uint8_t> FreshPicture() { return std::vector<uint8_t>(kPictureBytes, kUntouched); }

// Fills the 8x8 area of block j (0-3 luma, 4 Cb, 5 Cr) of macroblock (row, column).
void PaintBlock(std::vector<uint8_t>& pic, int w, int h, int row, int column, int j, uint8_t v) {
  size_t base;
  int stride, x, y;
  if (j < 4) {
    base = 0, stride = w, x = 16 * column + 8 * (j & 1), y = 16 * row + 8 * (j >> 1);
  } else {
    base = static_cast<size_t>(w * h) + (j == 5 ? static_cast<size_t>(w * h / 4) : 0);
    stride = w / 2, x = 8 * column, y = 8 * row;
  }
  for (int i = 0; i < 8; ++i)
    std::memset(&pic[base + static_cast<size_t>((y + i) * stride + x)], v, 8);
}

// Copies `frame` into a buffer of exactly its size, so a sanitizer build sees any overread.
uint32_t Parse(VideoDecoder& d, const std::vector<uint8_t>& frame) {
  std::vector<uint8_t> exact(frame);
  return d.ParseFrame(exact.data(), static_cast<uint32_t>(exact.size()));
}
int Decode(VideoDecoder& d, const std::vector<uint8_t>& frame, std::vector<uint8_t>& pic) {
  std::vector<uint8_t> exact(frame);
  return d.DecodeFrame(exact.data(), static_cast<uint32_t>(exact.size()), pic.data());
}

// A decoder of one flavour with the portable transform, whose results are exact.
struct TestDecoder : VideoDecoder {
  explicit TestDecoder(int flavour) {
    EXPECT_EQ(Init(flavour), 1);
    SetIdct(IdctKind::Portable);
  }
};

// ---------------------------------------------------------------------------------------------
// Header fields

struct HeaderCase {
  const char* name;
  int format;
  uint8_t code;
  std::vector<uint8_t> header;
  int channel, scale, allCoded;
  int channelA, channelB, dual, aAbsent, bAbsent;
  uint16_t sequence;
  friend void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }
};

// Values the format-5 fields and sequenceValue hold before each parse; flavours that do not
// read them must leave them (dualChannel excepted, which they clear).
constexpr int kOldA = 11, kOldB = 12;
constexpr uint16_t kOldSequence = 0x1234;

class HeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderTest, ReadsTheFieldsOfItsFlavour) {
  const HeaderCase& c = GetParam();
  VideoDecoder d;
  ASSERT_EQ(d.Init(c.format), 1);
  d.channelA = kOldA, d.channelB = kOldB, d.dualChannel = 1, d.channelAAbsent = 1, d.channelBAbsent = 1;
  d.sequenceValue = kOldSequence;
  ASSERT_NE(Parse(d, EmptySlices(c.code, c.header, 14)), 0u);
  EXPECT_EQ(d.GetChannel(), c.channel);
  EXPECT_EQ(d.channel, c.channel);
  EXPECT_EQ(d.quantiserScale, c.scale);
  EXPECT_EQ(d.allBlocksCoded, c.allCoded);
  EXPECT_EQ(d.channelA, c.channelA);
  EXPECT_EQ(d.channelB, c.channelB);
  EXPECT_EQ(d.dualChannel, c.dual);
  EXPECT_EQ(d.channelAAbsent, c.aAbsent);
  EXPECT_EQ(d.channelBAbsent, c.bAbsent);
  EXPECT_EQ(d.sequenceValue, c.sequence);
}

INSTANTIATE_TEST_SUITE_P(
    Flavours, HeaderTest,
    ::testing::Values(
        // byte 4 = 1 0101 101: channel 5 reads as 0, scale 5, coding mode from bit 7.
        HeaderCase{"Kq4ChannelAbove3ReadsAs0", 0, 0xF8, {0xAD}, 0, 5, 1, kOldA, kOldB, 0, 1, 1, kOldSequence},
        HeaderCase{"Kq4ModeFromBit7EvenUnderF9", 0, 0xF9, {0x1B}, 3, 3, 0, kOldA, kOldB, 0, 1, 1, kOldSequence},
        HeaderCase{"Kq9", 1, 0xF9, {0x5C}, 12, 5, 1, kOldA, kOldB, 0, 1, 1, kOldSequence},
        HeaderCase{"KqtUnderF8", 3, 0xF8, {0x5C}, 12, 5, 0, kOldA, kOldB, 0, 1, 1, kOldSequence},
        HeaderCase{"Kqt2", 4, 0xF9, {0xE1}, 1, 14, 1, kOldA, kOldB, 0, 1, 1, kOldSequence},
        HeaderCase{"Kqc", 6, 0xF8, {0x3F}, 15, 3, 0, kOldA, kOldB, 0, 1, 1, kOldSequence},
        // byte 4 = 1 0001 111: the channel bits are ignored.
        HeaderCase{"KqnChannelAlways0", 2, 0xF8, {0x8F, 0xBE, 0xEF}, 0, 1, 1, kOldA, kOldB, 0, 1, 1, 0xBEEF},
        HeaderCase{"KqnModeFromBit7EvenUnderF9", 2, 0xF9, {0x17, 0x00, 0x07}, 0, 2, 0, kOldA, kOldB, 0, 1, 1, 0x0007},
        // byte 5 = 1 0110 1 0 0: dual, channel B 6, left half absent.
        HeaderCase{"Kqt3Dual", 5, 0xF9, {0x57, 0xB4}, 7, 5, 1, 7, 6, 1, 1, 0, kOldSequence},
        // byte 5 = 0 1111 0 1 0: single, channel B 15, right half absent.
        HeaderCase{"Kqt3Single", 5, 0xF8, {0x20, 0x7A}, 0, 2, 0, 0, 15, 0, 0, 1, kOldSequence}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Rejections and the slice index

struct RejectCase {
  const char* name;
  int format;
  std::vector<uint8_t> frame;
  friend void PrintTo(const RejectCase& c, std::ostream* os) { *os << c.name; }
};

class RejectTest : public ::testing::TestWithParam<RejectCase> {};

TEST_P(RejectTest, ReturnsZero) {
  VideoDecoder d;
  ASSERT_EQ(d.Init(GetParam().format), 1);
  EXPECT_EQ(Parse(d, GetParam().frame), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, RejectTest,
    ::testing::Values(RejectCase{"Empty", 5, {}},
                      RejectCase{"FiveBytes", 5, {0x00, 0x00, 0x01, 0xF9, 0x10}},
                      // Passes the header checks, holds no slice; byte 6 must not be read.
                      RejectCase{"SixBytesKqn", 2, {0x00, 0x00, 0x01, 0xF9, 0x10, 0x00}},
                      RejectCase{"SixBytesKqt3", 5, {0x00, 0x00, 0x01, 0xF9, 0x10, 0x00}},
                      RejectCase{"SixBytesKq9", 1, {0x00, 0x00, 0x01, 0xF9, 0x10, 0x00}},
                      RejectCase{"AudioStartCode", 5, EmptySlices(0xFA, {0x10, 0x00}, 14)},
                      RejectCase{"Scale15", 5, EmptySlices(0xF9, {0xF0, 0x00}, 14)},
                      RejectCase{"Scale15Kq4", 0, EmptySlices(0xF9, {0x78}, 14)},
                      RejectCase{"ThirteenSlices", 5, EmptySlices(0xF9, {0x10, 0x00}, 13)},
                      RejectCase{"TwentyFiveSlices", 5, EmptySlices(0xF9, {0x10, 0x00}, 25)}),
    [](const ::testing::TestParamInfo<RejectCase>& info) { return std::string(info.param.name); });

TEST(VideoDecoder, RejectsABrokenStartCode) {
  std::vector<uint8_t> frame = EmptySlices(0xF9, {0x10, 0x00}, 14);
  TestDecoder d(5);
  ASSERT_NE(Parse(d, frame), 0u);
  frame[2] = 0x02;
  EXPECT_EQ(Parse(d, frame), 0u);
}

TEST(VideoDecoder, InitRefusesAnUnknownFlavour) {
  TestDecoder d(3);
  EXPECT_EQ(d.Init(7), 0);
  EXPECT_EQ(d.Init(-1), 0);
  EXPECT_EQ(d.format, 3);
  d.format = 9;  // set past Init: no header layout to read
  EXPECT_EQ(Parse(d, EmptySlices(0xF9, {0x10}, 14)), 0u);
}

// Slice counts applied one after another to one decoder: rejected frames still set the
// geometry for fewer than 18 slices and leave it alone for more.
TEST(VideoDecoder, GeometryFollowsTheSliceCountAlsoForRejectedFrames) {
  struct Step {
    int slices;
    bool accepted;
    int width, height;
  };
  const Step steps[] = {{17, true, 640, 272},  {25, false, 640, 272}, {10, false, 640, 224},
                        {18, false, 640, 224}, {0, false, 320, 112},  {8, false, 320, 128},
                        {9, false, 320, 128},  {7, false, 320, 112},  {15, false, 640, 272},
                        {20, false, 640, 272}, {14, true, 640, 224},  {21, false, 640, 224}};
  TestDecoder d(5);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.slices);
    EXPECT_EQ(Parse(d, EmptySlices(0xF9, {0x10, 0x00}, s.slices)) != 0, s.accepted);
    EXPECT_EQ(d.sliceCount, s.slices);
    EXPECT_EQ(d.GetWidth(), s.width);
    EXPECT_EQ(d.GetHeight(), s.height);
  }
}

TEST(VideoDecoder, FramesRejectedAfterTheHeaderKeepTheirHeaderFields) {
  TestDecoder d(1);
  ASSERT_NE(Parse(d, EmptySlices(0xF9, {0x14}, 17)), 0u);
  // Scale 15: the channel and scale are taken, the slice index and geometry are not.
  EXPECT_EQ(Parse(d, EmptySlices(0xF8, {0xF3}, 14)), 0u);
  EXPECT_EQ(d.GetChannel(), 3);
  EXPECT_EQ(d.quantiserScale, 15);
  EXPECT_EQ(d.allBlocksCoded, 0);
  EXPECT_EQ(d.sliceCount, 17);
  EXPECT_EQ(d.GetHeight(), 272);
  // A wrong start code changes nothing.
  EXPECT_EQ(Parse(d, EmptySlices(0xFA, {0x16}, 14)), 0u);
  EXPECT_EQ(d.GetChannel(), 3);
}

TEST(VideoDecoder, SliceIndexRecordsEachStartCodeOffset) {
  const std::vector<uint8_t> frame = EmptySlices(0xF9, {0x10, 0x00}, 25);
  std::vector<uint32_t> expected;
  for (uint32_t i = 5; i + 3 < frame.size(); ++i)
    if (frame[i] == 0 && frame[i + 1] == 0 && frame[i + 2] == 1) expected.push_back(i);
  ASSERT_EQ(expected.size(), 25u);
  TestDecoder d(5);
  EXPECT_EQ(Parse(d, frame), 0u);
  EXPECT_EQ(d.sliceCount, 25);
  for (int i = 0; i < kMaxSlices; ++i) EXPECT_EQ(d.sliceOffsets[i], expected[static_cast<size_t>(i)]);
}

// What ends the slice search: the frame and audio start codes F8..FD stop it where their last
// byte lies; FE and FF after 00 00 01 are just more slice start codes.
TEST(VideoDecoder, SliceSearchStopsAtTheNextFrameOrAudioStartCode) {
  for (int code = 0xF8; code <= 0xFF; ++code) {
    SCOPED_TRACE(code);
    BitWriter w = testing::FrameHeader(0xF9, {0x10, 0x00});
    for (int r = 0; r < 17; ++r) {
      if (r == 14) w.PutBytes({0x00, 0x00, 0x01, static_cast<uint8_t>(code)});
      BeginSlice(w, r);
      w.Put(0, 6);
    }
    const std::vector<uint8_t> frame = testing::Finish(w);
    TestDecoder d(5);
    const uint32_t stop = Parse(d, frame);
    if (code <= 0xFD) {
      EXPECT_EQ(d.sliceCount, 14);
      ASSERT_NE(stop, 0u);
      EXPECT_EQ(frame[stop], code);
      EXPECT_EQ(frame[stop - 1], 0x01);
      EXPECT_EQ(d.startCodeWindow, 0x00000100u | static_cast<uint32_t>(code));
    } else {
      EXPECT_EQ(stop, 0u);
      EXPECT_EQ(d.sliceCount, 18);
    }
  }
}

TEST(VideoDecoder, WithoutAStopCodeTheSearchEndsAtTheLength) {
  const std::vector<uint8_t> frame = EmptySlices(0xF9, {0x10, 0x00}, 14);
  TestDecoder d(5);
  EXPECT_EQ(Parse(d, frame), frame.size());
}

// Byte 4 is header, so 00 00 01 starting there is not a slice, while one starting at byte 5 is.
TEST(VideoDecoder, SliceStartCodesCountOnlyFromByte5) {
  BitWriter w = testing::FrameHeader(0xF9, {0x00, 0x00, 0x01, 0x00});
  for (int r = 0; r < 14; ++r) {
    BeginSlice(w, r);
    w.Put(0, 6);
  }
  TestDecoder d(1);
  ASSERT_NE(Parse(d, testing::Finish(w)), 0u);
  EXPECT_EQ(d.sliceOffsets[0], 8u);

  TestDecoder first(1);
  ASSERT_NE(Parse(first, EmptySlices(0xF9, {0x00}, 14)), 0u);
  EXPECT_EQ(first.sliceOffsets[0], 5u);
}

// ---------------------------------------------------------------------------------------------
// Decoding

// A key picture whose every block has its own DC value lands each block in its place.
TEST(VideoDecoder, KeyPictureStoresEveryBlockInItsPlace) {
  for (int rows : {14, 17}) {
    SCOPED_TRACE(rows);
    const int h = rows * 16;
    auto dc = [](int r, int c, int j) { return static_cast<uint8_t>((r * 53 + c * 7 + j * 31) & 0xFF); };
    const std::vector<uint8_t> frame =
        KeyFrame(rows, 3, [&](BitWriter& w, int r, int c, int j) { PutDcBlock(w, dc(r, c, j)); });
    std::vector<uint8_t> expected = FreshPicture();
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < 40; ++c)
        for (int j = 0; j < 6; ++j) PaintBlock(expected, 640, h, r, c, j, dc(r, c, j));

    for (IdctKind kind : {IdctKind::Portable, IdctKind::Mmx, IdctKind::Sse, IdctKind::Sse2, IdctKind::Avx2}) {
      if (!IdctFunction(kind)) continue;
      SCOPED_TRACE(std::string(IdctName(kind)));
      TestDecoder d(5);
      d.SetIdct(kind);
      ASSERT_NE(Parse(d, frame), 0u);
      ASSERT_EQ(d.GetWidth(), 640);
      ASSERT_EQ(d.GetHeight(), h);
      std::vector<uint8_t> pic = FreshPicture();
      EXPECT_EQ(Decode(d, frame, pic), 1);
      EXPECT_EQ(pic, expected);  // also nothing written beyond W x H x 3/2
    }
  }
}

// The decoder stores a block that carries a DC alone without a transform, and transforms a
// block whose coefficients stay in row 0 in a shorter form; both must give what the full
// transform gives. A zero-level escape adds a coefficient of 0 that forces a longer form on
// the same values: in row 1 the full transform, in row 0 the first-row form.
TEST(VideoDecoder, BlockShortcutsMatchTheFullTransform) {
  constexpr int kScale = 5;
  struct Coded {
    int dc;
    int level;    // at scan 1 (raster 1), 0 for none
    int zeroAt;   // scan position of a zero-level escape, 0 for none
  };
  auto coded = [](int r, int c, int j) {
    const int n = (r * 40 + c) * 6 + j;
    const int dc = (n * 37) & 255;
    const int level = (n / 4) % 2 ? 1 + (n / 8) % 20 : -(1 + (n / 8) % 20);
    switch (n % 5) {
      case 0:
        return Coded{dc, 0, 0};       // DC alone: no transform
      case 1:
        return Coded{dc, 0, 1};       // DC and a zero in row 0: first-row form
      case 2:
        return Coded{dc, 0, 2};       // DC and a zero at raster 8: full transform
      case 3:
        return Coded{dc, level, 0};   // first-row form
      default:
        return Coded{dc, level, 2};   // full transform
    }
  };
  const std::vector<uint8_t> frame = KeyFrame(17, kScale, [&](BitWriter& w, int r, int c, int j) {
    const Coded b = coded(r, c, j);
    w.Put(static_cast<uint32_t>(b.dc), 8);
    int p = 1;
    if (b.zeroAt == 1) testing::PutEscape(w, 0, 0x0000, 16), p = 2;
    if (b.level != 0) testing::PutEscape(w, 0, static_cast<uint32_t>(b.level) & 0xFF, 8), p = 2;
    if (b.zeroAt == 2) testing::PutEscape(w, 2 - p, 0x0000, 16);
    w.Put(0b10, 2);
  });
  for (IdctKind kind : {IdctKind::Portable, IdctKind::Mmx, IdctKind::Sse, IdctKind::Sse2, IdctKind::Avx2}) {
    const IdctFn fn = IdctFunction(kind);
    if (!fn) continue;
    SCOPED_TRACE(std::string(IdctName(kind)));
    std::vector<uint8_t> expected = FreshPicture();
    for (int r = 0; r < 17; ++r)
      for (int c = 0; c < 40; ++c)
        for (int j = 0; j < 6; ++j) {
          const Coded b = coded(r, c, j);
          alignas(16) int16_t block[64] = {};
          block[0] = static_cast<int16_t>(8 * b.dc);
          const int magnitude = ((b.level < 0 ? -b.level : b.level) * 16 * kScale) >> 2;  // matrix[1] = 16
          block[1] = static_cast<int16_t>(b.level < 0 ? -magnitude : magnitude);
          fn(block);
          const bool luma = j < 4;
          const int stride = luma ? 640 : 320;
          const size_t base = luma ? static_cast<size_t>((16 * r + 8 * (j >> 1)) * 640 + 16 * c + 8 * (j & 1))
                                   : static_cast<size_t>(640 * 272 + (j == 5 ? 320 * 136 : 0) + 8 * r * 320 + 8 * c);
          for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
              expected[base + static_cast<size_t>(y * stride + x)] =
                  static_cast<uint8_t>(std::clamp<int>(block[8 * y + x], 0, 255));
        }
    TestDecoder d(5);
    d.SetIdct(kind);
    ASSERT_NE(Parse(d, frame), 0u);
    std::vector<uint8_t> pic = FreshPicture();
    EXPECT_EQ(Decode(d, frame, pic), 1);
    EXPECT_EQ(pic, expected);
  }
}

// Under F9 the slices carry no macroblock headers; under F8 the same bits begin with an
// increment. Here every block is DC 2 (00000010 10), whose first six bits read as increment 0
// under F8: the slice ends at once.
TEST(VideoDecoder, SameSlicesDecodeDifferentlyUnderF8AndF9) {
  std::vector<uint8_t> frame = KeyFrame(14, 1, [](BitWriter& w, int, int, int) { PutDcBlock(w, 2); });
  std::vector<uint8_t> allTwo = FreshPicture();
  std::memset(allTwo.data(), 2, 640 * 224 * 3 / 2);

  TestDecoder d(5);
  std::vector<uint8_t> pic = FreshPicture();
  ASSERT_NE(Parse(d, frame), 0u);
  EXPECT_EQ(d.allBlocksCoded, 1);
  EXPECT_EQ(Decode(d, frame, pic), 1);
  EXPECT_EQ(pic, allTwo);

  frame[3] = 0xF8;
  pic = FreshPicture();
  ASSERT_NE(Parse(d, frame), 0u);
  EXPECT_EQ(d.allBlocksCoded, 0);
  EXPECT_EQ(Decode(d, frame, pic), 1);
  EXPECT_EQ(pic, FreshPicture());
}

// Macroblock headers: increments skip columns, the coded block pattern leaves luma blocks
// out (never chroma), increment 0 ends a slice, and a row named twice keeps the later slice.
TEST(VideoDecoder, NonKeyPictureWritesOnlyWhatItCodes) {
  // Slice 0 and slice 1 both name row 2; slice 2 names row 5 and ends at once.
  const std::vector<int> rows = {2, 2, 5, 0, 1, 3, 4, 6, 7, 8, 9, 10, 11, 12};
  const std::vector<uint8_t> frame = NonKeyFrame(rows, 4, [](BitWriter& w, int slice) {
    if (slice == 0) {
      w.Put(3, 6), w.Put(0b0101, 4);  // column 2: luma blocks 0 and 2
      PutDcBlock(w, 10), PutDcBlock(w, 20), PutDcBlock(w, 30), PutDcBlock(w, 40);
      w.Put(1, 6), w.Put(0b0000, 4);  // column 3: chroma only
      PutDcBlock(w, 50), PutDcBlock(w, 60);
      w.Put(2, 6), w.Put(0b1111, 4);  // column 5: everything, overwritten by slice 1
      for (int j = 0; j < 6; ++j) PutDcBlock(w, 70);
    } else if (slice == 1) {
      w.Put(6, 6), w.Put(0b1000, 4);  // column 5: luma block 3 and chroma
      PutDcBlock(w, 90), PutDcBlock(w, 91), PutDcBlock(w, 92);
    }
  });
  std::vector<uint8_t> expected = FreshPicture();
  PaintBlock(expected, 640, 224, 2, 2, 0, 10);
  PaintBlock(expected, 640, 224, 2, 2, 2, 20);
  PaintBlock(expected, 640, 224, 2, 2, 4, 30);
  PaintBlock(expected, 640, 224, 2, 2, 5, 40);
  PaintBlock(expected, 640, 224, 2, 3, 4, 50);
  PaintBlock(expected, 640, 224, 2, 3, 5, 60);
  for (int j = 0; j < 3; ++j) PaintBlock(expected, 640, 224, 2, 5, j, 70);
  PaintBlock(expected, 640, 224, 2, 5, 3, 90);
  PaintBlock(expected, 640, 224, 2, 5, 4, 91);
  PaintBlock(expected, 640, 224, 2, 5, 5, 92);

  TestDecoder d(5);
  ASSERT_NE(Parse(d, frame), 0u);
  std::vector<uint8_t> pic = FreshPicture();
  EXPECT_EQ(Decode(d, frame, pic), 1);
  EXPECT_EQ(pic, expected);
}

// A macroblock must stay inside the row: increments that take the column to 40 or beyond
// fail the frame; what was stored before stays. A slice that reached column 39 has ended, so
// an increment after it is never read.
TEST(VideoDecoder, IncrementBeyondTheRowFailsTheFrame) {
  struct Case {
    std::vector<int> increments;
    bool ok;
    std::vector<int> columns;  // coded when ok
  };
  const Case cases[] = {{{40}, true, {39}},     {{41}, false, {}},       {{40, 1}, true, {39}},
                        {{63}, false, {}},      {{1, 38, 1}, true, {0, 38, 39}},
                        {{2, 37, 2}, false, {1, 38}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.increments));
    const std::vector<uint8_t> frame = NonKeyFrame(Rows(14), 4, [&](BitWriter& w, int slice) {
      if (slice != 0) return;
      for (int n : c.increments) {
        w.Put(static_cast<uint32_t>(n), 6), w.Put(0b1111, 4);
        for (int j = 0; j < 6; ++j) PutDcBlock(w, 200);
      }
    });
    TestDecoder d(5);
    ASSERT_NE(Parse(d, frame), 0u);
    std::vector<uint8_t> pic = FreshPicture();
    EXPECT_EQ(Decode(d, frame, pic), c.ok ? 1 : 0);
    std::vector<uint8_t> expected = FreshPicture();
    for (int column : c.columns)
      for (int j = 0; j < 6; ++j) PaintBlock(expected, 640, 224, 0, column, j, 200);
    EXPECT_EQ(pic, expected);
  }
}

TEST(VideoDecoder, RowBeyondThePictureFailsTheFrame) {
  for (int last : {13, 14, 30}) {  // row 31 would read as a frame start code
    SCOPED_TRACE(last);
    std::vector<int> rows = Rows(13);
    rows.push_back(last);
    const std::vector<uint8_t> frame = NonKeyFrame(rows, 4, [](BitWriter& w, int slice) {
      if (slice != 0 && slice != 13) return;
      w.Put(1, 6), w.Put(0b1111, 4);
      for (int j = 0; j < 6; ++j) PutDcBlock(w, 99);
    });
    TestDecoder d(5);
    ASSERT_NE(Parse(d, frame), 0u);
    std::vector<uint8_t> pic = FreshPicture();
    std::vector<uint8_t> expected = FreshPicture();
    for (int j = 0; j < 6; ++j) PaintBlock(expected, 640, 224, 0, 0, j, 99);
    if (last == 13)
      for (int j = 0; j < 6; ++j) PaintBlock(expected, 640, 224, 13, 0, j, 99);
    EXPECT_EQ(Decode(d, frame, pic), last == 13 ? 1 : 0);
    EXPECT_EQ(pic, expected);
  }
}

// The dequantisation matrix follows the frame's scale, also when it changes back.
TEST(VideoDecoder, DequantisationFollowsEachFramesScale) {
  TestDecoder d(5);
  for (int scale : {2, 14, 2, 7, 1}) {
    SCOPED_TRACE(scale);
    const std::vector<uint8_t> frame = NonKeyFrame(Rows(14), scale, [](BitWriter& w, int slice) {
      if (slice != 0) return;
      w.Put(1, 6), w.Put(0b0001, 4);
      w.Put(100, 8), w.Put(0b110, 3), w.Put(0b10, 2);  // DC 100, +1 at raster 1
      PutDcBlock(w, 128), PutDcBlock(w, 128);
    });
    alignas(16) int16_t block[64] = {};
    block[0] = 800;
    block[1] = static_cast<int16_t>((16 * scale) >> 2);
    IdctPortable(block);
    ASSERT_NE(Parse(d, frame), 0u);
    std::vector<uint8_t> pic = FreshPicture();
    ASSERT_EQ(Decode(d, frame, pic), 1);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) EXPECT_EQ(pic[static_cast<size_t>(y * 640 + x)], block[8 * y + x]) << x << "," << y;
  }
}

TEST(VideoDecoder, DecodeFrameRefusesWithoutTouchingThePicture) {
  const std::vector<uint8_t> good = KeyFrame(14, 3, [](BitWriter& w, int, int, int) { PutDcBlock(w, 128); });
  std::vector<uint8_t> pic = FreshPicture();
  {
    TestDecoder fresh(5);  // nothing parsed: no geometry
    EXPECT_EQ(Decode(fresh, good, pic), 0);
  }
  TestDecoder d(5);
  ASSERT_NE(Parse(d, good), 0u);
  EXPECT_EQ(d.DecodeFrame(nullptr, static_cast<uint32_t>(good.size()), pic.data()), 0);
  EXPECT_EQ(d.DecodeFrame(good.data(), 4, pic.data()), 0);
  EXPECT_EQ(d.DecodeFrame(good.data(), static_cast<uint32_t>(good.size()), nullptr), 0);
  // Scale 0 passes the header checks but is not decoded.
  const std::vector<uint8_t> scale0 = KeyFrame(14, 0, [](BitWriter& w, int, int, int) { PutDcBlock(w, 128); });
  ASSERT_NE(Parse(d, scale0), 0u);
  EXPECT_EQ(Decode(d, scale0, pic), 0);
  // Init clears the scale and geometry again.
  ASSERT_NE(Parse(d, good), 0u);
  ASSERT_EQ(d.Init(5), 1);
  EXPECT_EQ(d.GetWidth(), 0);
  EXPECT_EQ(Decode(d, good, pic), 0);
  EXPECT_EQ(pic, FreshPicture());
}

// Frames cut short, and decodes of frames the header check refused, read only inside the
// bytes they are given.
TEST(VideoDecoder, DecodingStaysInsideTheFrame) {
  const std::vector<uint8_t> full = KeyFrame(14, 3, [](BitWriter& w, int, int, int) { PutDcBlock(w, 128); });
  TestDecoder d(5);

  // The last slice loses its final bytes: its last blocks read zeros and fail; the rows
  // before it are decoded.
  std::vector<uint8_t> cut(full.begin(), full.end() - 3);
  ASSERT_NE(Parse(d, cut), 0u);
  std::vector<uint8_t> pic = FreshPicture();
  EXPECT_EQ(Decode(d, cut, pic), 0);
  EXPECT_EQ(pic[0], 128);
  EXPECT_EQ(pic[static_cast<size_t>(640 * 12 * 16 + 639)], 128);

  // Refused for scale 15 after a long frame: the slice index still points into the long one.
  ASSERT_NE(Parse(d, full), 0u);
  std::vector<uint8_t> shortFrame = {0x00, 0x00, 0x01, 0xF9, 0xF0, 0x00, 0x00, 0x00, 0x01, 0x00};
  EXPECT_EQ(Parse(d, shortFrame), 0u);
  EXPECT_EQ(Decode(d, shortFrame, pic), 0);

  // Refused for 25 slices, all naming row 0: only the 20 indexed ones can be visited.
  int visited = 0;
  const std::vector<uint8_t> many = NonKeyFrame(std::vector<int>(25, 0), 3, [&](BitWriter& w, int slice) {
    w.Put(static_cast<uint32_t>(slice + 1), 6), w.Put(0, 4);  // chroma of column `slice`
    PutDcBlock(w, 50), PutDcBlock(w, 60);
  });
  EXPECT_EQ(Parse(d, many), 0u);
  EXPECT_EQ(d.sliceCount, 25);
  pic = FreshPicture();
  EXPECT_EQ(Decode(d, many, pic), 1);
  const size_t cb = 640 * 224;
  for (int column = 0; column < 25; ++column) visited += pic[cb + static_cast<size_t>(8 * column)] == 50;
  EXPECT_EQ(visited, kMaxSlices);
}

TEST(VideoDecoder, TransformChoice) {
  VideoDecoder d;
  const IdctKind chosen = d.GetIdct();
  EXPECT_NE(IdctFunction(chosen), nullptr);
  for (IdctKind kind : {IdctKind::Portable, IdctKind::Mmx, IdctKind::Sse, IdctKind::Sse2, IdctKind::Avx2}) {
    d.SetIdct(kind);
    EXPECT_EQ(d.GetIdct(), IdctFunction(kind) ? kind : IdctKind::Portable);
  }
  d.SetIdct(IdctKind::Portable);
  ASSERT_EQ(d.Init(5), 1);
  EXPECT_EQ(d.GetIdct(), chosen);
}

}  // namespace
}  // namespace orvane::codec
