// Encoder -> decoder round trips: the decoder must reproduce, sample for sample, the picture
// the encoder believes it sent, for every picture kind, both heights and every code form.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "codec/encode/coefficient_codes.h"
#include "codec/encode/test_pattern.h"
#include "codec/encode/video_encoder.h"
#include "codec/video_decoder.h"

namespace orvane::codec::encode {
namespace {

std::vector<uint8_t> Pattern(int channel, double seconds, int height, int width = kPictureWidth) {
  std::vector<uint8_t> p(static_cast<size_t>(width) * height * 3 / 2);
  DrawTestPattern(channel, seconds, width, height, p.data());
  return p;
}

// Decodes with the portable transform into `picture` (which keeps its earlier content, as
// the player's buffer does). Returns false when the frame is refused.
bool Decode(VideoDecoder& dec, const std::vector<uint8_t>& frame, uint8_t* picture) {
  const auto n = static_cast<uint32_t>(frame.size());
  if (dec.ParseFrame(frame.data(), n) == 0) return false;
  return dec.DecodeFrame(frame.data(), n, picture) == 1;
}

struct Decoder {
  VideoDecoder dec;
  std::vector<uint8_t> picture = std::vector<uint8_t>(414720, 0);
  explicit Decoder(int format = 5) {
    dec.Init(format);
    dec.SetIdct(IdctKind::Portable);
  }
};

TEST(EncodeCodeTable, IsPrefixFreeAndFillsTheCodeSpace) {
  // With end of block "10" and escape "000001", the codes (each with its sign bit) must tile
  // every bit string except those starting with twelve zeros, which the decoder refuses.
  int count = 0;
  const CoefficientCodeEntry* table = CoefficientCodeTable(&count);
  struct Code {
    uint32_t bits;
    int length;
  };
  std::vector<Code> codes = {{kEndOfBlock.bits, kEndOfBlock.length}, {kEscape.bits, kEscape.length}};
  for (int i = 0; i < count; ++i) codes.push_back({table[i].code.bits, table[i].code.length});
  double kraft = 0;
  for (const Code& c : codes) kraft += std::ldexp(1.0, -c.length);
  EXPECT_DOUBLE_EQ(kraft, 1.0 - std::ldexp(1.0, -12));
  for (size_t a = 0; a < codes.size(); ++a)
    for (size_t b = 0; b < codes.size(); ++b) {
      if (a == b || codes[a].length > codes[b].length) continue;
      const uint32_t prefix = codes[b].bits >> (codes[b].length - codes[a].length);
      EXPECT_NE(prefix, codes[a].bits) << "code " << a << " is a prefix of code " << b;
    }
  // Every run/level pair appears once.
  for (int i = 0; i < count; ++i)
    for (int j = i + 1; j < count; ++j)
      EXPECT_FALSE(table[i].run == table[j].run && table[i].level == table[j].level) << i << " " << j;
  EXPECT_EQ(count, 111);
}

class KeyPictureRoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(KeyPictureRoundTrip, DecoderReproducesTheEncodersPicture) {
  const int height = GetParam();
  Decoder d;
  VideoEncoder enc(height);
  enc.SetQuantiser(3);
  const auto src = Pattern(7, 1.25, height);
  std::vector<uint8_t> frame;
  EncodeStats stats;
  FrameHeader h;
  h.channel = 7;
  ASSERT_EQ(enc.Encode(src.data(), h, &frame, &stats), EncodeStatus::kOk);
  EXPECT_EQ(frame[3], 0xF9);
  EXPECT_EQ(frame[4], 3 << 4 | 7);
  EXPECT_EQ(stats.codedMacroblocks, 40 * height / 16);
  ASSERT_TRUE(Decode(d.dec, frame, d.picture.data()));
  EXPECT_EQ(d.dec.GetWidth(), 640);
  EXPECT_EQ(d.dec.GetHeight(), height);
  EXPECT_EQ(d.dec.GetChannel(), 7);
  EXPECT_EQ(d.dec.dualChannel, 0);
  EXPECT_EQ(0, std::memcmp(d.picture.data(), enc.Reconstruction(), PictureSize(height)));
  EXPECT_GT(Psnr(src.data(), d.picture.data(), 640u * height), 34.0);
}

INSTANTIATE_TEST_SUITE_P(Heights, KeyPictureRoundTrip, ::testing::Values(224, 272));

TEST(EncodeNonKey, CodesOnlyWhatChangedAndTheDecoderKeepsTheRest) {
  for (const int height : {224, 272}) {
    SCOPED_TRACE(height);
    Decoder d;
    VideoEncoder enc(height);
    const size_t size = PictureSize(height);
    const auto first = Pattern(2, 3.0, height);
    std::vector<uint8_t> frame;
    ASSERT_EQ(enc.Encode(first.data(), FrameHeader{.channel = 2}, &frame), EncodeStatus::kOk);
    ASSERT_TRUE(Decode(d.dec, frame, d.picture.data()));
    const std::vector<uint8_t> afterKey(d.picture.begin(), d.picture.begin() + static_cast<long>(size));

    // The box moves and the clock ticks; the bars and the background stay.
    const auto second = Pattern(2, 3.1, height);
    frame.clear();
    EncodeStats stats;
    ASSERT_EQ(enc.Encode(second.data(), FrameHeader{.key = false, .channel = 2}, &frame, &stats), EncodeStatus::kOk);
    EXPECT_EQ(frame[3], 0xF8);
    EXPECT_GT(stats.codedMacroblocks, 0);
    EXPECT_GT(stats.skippedMacroblocks, stats.codedMacroblocks);
    EXPECT_GT(stats.skippedLumaBlocks, 4 * stats.skippedMacroblocks);  // some coded macroblocks leave luma out
    EXPECT_GT(stats.earlySliceEnds, 0);
    ASSERT_TRUE(Decode(d.dec, frame, d.picture.data()));
    EXPECT_EQ(0, std::memcmp(d.picture.data(), enc.Reconstruction(), size));
    EXPECT_GT(Psnr(second.data(), d.picture.data(), 640u * height), 34.0);
    // The colour bars were not sent again: the decoder still shows the key picture's samples.
    const size_t bars = 640u * (height - 32);
    EXPECT_EQ(0, std::memcmp(d.picture.data() + bars, afterKey.data() + bars, 640u * 32));

    // Nothing changed: every slice ends at once with an increment of 0.
    frame.clear();
    ASSERT_EQ(enc.Encode(second.data(), FrameHeader{.key = false, .channel = 2}, &frame, &stats), EncodeStatus::kOk);
    EXPECT_EQ(stats.codedMacroblocks, 0);
    EXPECT_EQ(stats.earlySliceEnds, height / 16);
    const std::vector<uint8_t> before(d.picture);
    ASSERT_TRUE(Decode(d.dec, frame, d.picture.data()));
    EXPECT_EQ(before, d.picture);
  }
}

// Hand-placed macroblocks: increments that skip columns, a first increment of 3, a
// macroblock in the last column (the slice then ends without an increment of 0), coded
// block patterns, and chroma coded whatever the pattern says.
TEST(EncodeNonKey, AddressIncrementsAndPatternsLandWhereTheEncoderSaysTheyDo) {
  const int height = 224, rows = height / 16;
  std::vector<MacroblockCode> mbs(static_cast<size_t>(rows) * kMacroblockColumns);
  std::mt19937 rng(5);
  for (auto& mb : mbs) {
    mb.coded = false;
    for (auto& b : mb.blocks) {
      b.dc = static_cast<uint8_t>(1 + rng() % 255);
      b.count = 2;
      const int level = static_cast<int>(rng() % 9) - 4;
      b.tokens[0] = Token{1, static_cast<int16_t>(level != 0 ? level : 1), TokenForm::kEscape8};
      b.tokens[1] = Token{0, 1, TokenForm::kTable};
    }
  }
  struct Place {
    int row, column, pattern;
  };
  const Place places[] = {{0, 2, 0b0101}, {1, 39, 0b1000}, {2, 0, 0b1111}, {2, 39, 0b0000}, {5, 17, 0b0010},
                          {5, 18, 0b0100}, {13, 39, 0b1111}};
  for (const Place& p : places) {
    auto& mb = mbs[static_cast<size_t>(p.row) * kMacroblockColumns + p.column];
    mb.coded = true;
    mb.pattern = static_cast<uint8_t>(p.pattern);
  }
  std::vector<uint8_t> frame;
  EncodeStats stats;
  ASSERT_EQ(WriteFrame(FrameHeader{.key = false}, height, 6, mbs.data(), &frame, &stats), EncodeStatus::kOk);
  EXPECT_EQ(stats.codedMacroblocks, 7);
  EXPECT_EQ(stats.earlySliceEnds, rows - 3);  // rows 1, 2 and 13 end in the last column

  Decoder d;
  std::fill(d.picture.begin(), d.picture.end(), 77);
  std::vector<uint8_t> expected(PictureSize(height), 77);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < kMacroblockColumns; ++c)
      ReconstructMacroblock(mbs[static_cast<size_t>(r) * kMacroblockColumns + c], false, 6, r, c, height,
                            expected.data());
  ASSERT_TRUE(Decode(d.dec, frame, d.picture.data()));
  EXPECT_EQ(0, std::memcmp(d.picture.data(), expected.data(), expected.size()));
  // Column 0 and 1 of row 0 were skipped by the first increment.
  EXPECT_EQ(d.picture[0], 77);
  EXPECT_EQ(d.picture[16], 77);
  EXPECT_NE(std::count(expected.begin(), expected.end(), 77), static_cast<long>(expected.size()));
}

TEST(EncodeDual, HeaderFieldsAndHalvesSurviveTheRoundTrip) {
  struct Case {
    int a, b;
    bool aAbsent, bAbsent;
  };
  for (const Case c : {Case{3, 12, false, false}, Case{15, 0, false, true}, Case{0, 9, true, false}}) {
    SCOPED_TRACE(c.a);
    const int height = 272;
    const size_t half = PictureSize(height) / 2;
    const auto left = Pattern(c.a, 1.0, height, 320), right = Pattern(c.b, 1.0, height, 320);
    std::vector<uint8_t> picture(PictureSize(height));
    ComposeDual(c.aAbsent ? nullptr : left.data(), c.bAbsent ? nullptr : right.data(), height, picture.data());
    VideoEncoder enc(height);
    std::vector<uint8_t> frame;
    const FrameHeader h{.channel = c.a, .dual = true, .channelB = c.b, .channelAAbsent = c.aAbsent,
                        .channelBAbsent = c.bAbsent};
    ASSERT_EQ(enc.Encode(picture.data(), h, &frame), EncodeStatus::kOk);
    Decoder d;
    ASSERT_TRUE(Decode(d.dec, frame, d.picture.data()));
    EXPECT_EQ(d.dec.dualChannel, 1);
    EXPECT_EQ(d.dec.channelA, c.a);
    EXPECT_EQ(d.dec.channelB, c.b);
    EXPECT_EQ(d.dec.channelAAbsent, c.aAbsent ? 1 : 0);
    EXPECT_EQ(d.dec.channelBAbsent, c.bAbsent ? 1 : 0);
    EXPECT_EQ(0, std::memcmp(d.picture.data(), enc.Reconstruction(), PictureSize(height)));
    std::vector<uint8_t> shown(half);
    if (!c.aAbsent) {
      ExtractHalf(d.picture.data(), height, 0, shown.data());
      EXPECT_GT(Psnr(left.data(), shown.data(), half), 34.0);
    }
    if (!c.bAbsent) {
      ExtractHalf(d.picture.data(), height, 1, shown.data());
      EXPECT_GT(Psnr(right.data(), shown.data(), half), 34.0);
    }
  }
}

// Every flavour's header: the decoder reads back channel, scale and coding mode.
TEST(EncodeHeader, EveryFormatReadsBackAsWritten) {
  struct Case {
    int format, channel, expectChannel;
  };
  const auto src = Pattern(4, 0.5, 224);
  for (const Case c : {Case{0, 3, 3}, Case{1, 9, 9}, Case{2, 5, 0}, Case{3, 14, 14}, Case{4, 1, 1}, Case{5, 11, 11},
                       Case{6, 15, 15}}) {
    SCOPED_TRACE(c.format);
    Decoder d(c.format);
    VideoEncoder enc(224);
    enc.SetQuantiser(9);
    for (const bool key : {true, false}) {
      std::vector<uint8_t> frame;
      const FrameHeader h{.format = c.format, .key = key, .channel = c.channel, .counter = 0x1234};
      ASSERT_EQ(enc.Encode(src.data(), h, &frame), EncodeStatus::kOk);
      ASSERT_TRUE(Decode(d.dec, frame, d.picture.data()));
      EXPECT_EQ(d.dec.GetChannel(), c.expectChannel);
      EXPECT_EQ(d.dec.quantiserScale, 9);
      EXPECT_EQ(d.dec.allBlocksCoded, key ? 1 : 0);
      if (c.format == 2) {
        EXPECT_EQ(frame[3], 0xF8);  // the network stream flags key pictures in byte 4 only
        EXPECT_EQ(d.dec.sequenceValue, 0x1234);
      }
      EXPECT_EQ(0, std::memcmp(d.picture.data(), enc.Reconstruction(), PictureSize(224)));
    }
  }
}

// Noise at the finest scale needs levels beyond the table and beyond 127; the styles that
// force the escape make every coefficient take one of its forms.
TEST(EncodeEscapes, EveryStyleDecodesToTheEncodersPicture) {
  const int height = 224;
  // Noise in one macroblock row keeps the frame within the readers' limit even
  // when every coefficient is escaped.
  auto calm = Pattern(1, 0.0, height);
  std::vector<uint8_t> noise(calm);
  std::mt19937 rng(11);
  for (size_t i = 640u * 64; i < 640u * 80; ++i) noise[i] = static_cast<uint8_t>(rng() % 256);
  for (const EscapeStyle style : {EscapeStyle::kTable, EscapeStyle::kEscapeAll, EscapeStyle::kEscapeLong}) {
    SCOPED_TRACE(static_cast<int>(style));
    VideoEncoder enc(height);
    enc.SetQuantiser(1);
    enc.SetEscapeStyle(style);
    Decoder d;
    EncodeStats total;
    // Key picture of the pattern, then noise as a non-key picture over it.
    for (const auto* src : {&calm, &noise}) {
      std::vector<uint8_t> frame;
      EncodeStats s;
      ASSERT_EQ(enc.Encode(src->data(), FrameHeader{.key = src == &calm}, &frame, &s), EncodeStatus::kOk);
      EXPECT_EQ(s.quantiserScale, 1);
      ASSERT_TRUE(Decode(d.dec, frame, d.picture.data()));
      ASSERT_EQ(0, std::memcmp(d.picture.data(), enc.Reconstruction(), PictureSize(height)));
      total.tableCodes += s.tableCodes;
      total.escape8Positive += s.escape8Positive;
      total.escape8Negative += s.escape8Negative;
      total.escape16Positive += s.escape16Positive;
      total.escape16Negative += s.escape16Negative;
    }
    EXPECT_GT(total.escape16Positive, 0);
    EXPECT_GT(total.escape16Negative, 0);
    if (style == EscapeStyle::kEscapeLong) {
      EXPECT_EQ(total.tableCodes + total.escape8Positive + total.escape8Negative, 0);
    } else {
      EXPECT_GT(total.escape8Positive, 0);
      EXPECT_GT(total.escape8Negative, 0);
      EXPECT_EQ(total.tableCodes > 0, style == EscapeStyle::kTable);
    }
  }
}

// The forms no quantiser chooses: level 0 through the escape (it only moves the scan on),
// small levels in the 16-bit forms, and levels whose products clamp to 2047/-2048.
TEST(EncodeEscapes, HandMadeFormsMatchTheDecoder) {
  const int height = 272, rows = height / 16;
  const BlockCode blocks[] = {
      {128, 3, {{0, 0, TokenForm::kEscape16}, {0, 1, TokenForm::kTable}, {4, -1, TokenForm::kTable}}},
      {90, 3, {{2, -200, TokenForm::kEscape16}, {0, 1, TokenForm::kTable}, {0, 5, TokenForm::kEscape16}}},
      {200, 2, {{0, -5, TokenForm::kEscape16}, {0, 127, TokenForm::kEscape8}}},
      {30, 2, {{61, 255, TokenForm::kEscape16}, {0, -127, TokenForm::kEscape8}}},
      {255, 1, {{62, -255, TokenForm::kEscape16}}},
      {1, 0, {}},
  };
  std::vector<MacroblockCode> mbs(static_cast<size_t>(rows) * kMacroblockColumns);
  for (size_t i = 0; i < mbs.size(); ++i)
    for (int j = 0; j < 6; ++j) mbs[i].blocks[j] = blocks[(i + static_cast<size_t>(j)) % 6];
  for (const int scale : {1, 14}) {
    std::vector<uint8_t> frame;
    EncodeStats stats;
    ASSERT_EQ(WriteFrame(FrameHeader{}, height, scale, mbs.data(), &frame, &stats), EncodeStatus::kOk);
    EXPECT_GT(stats.escape16Positive, 0);
    EXPECT_GT(stats.escape16Negative, 0);
    std::vector<uint8_t> expected(PictureSize(height), 0);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < kMacroblockColumns; ++c)
        ReconstructMacroblock(mbs[static_cast<size_t>(r) * kMacroblockColumns + c], true, scale, r, c, height,
                              expected.data());
    Decoder d;
    ASSERT_TRUE(Decode(d.dec, frame, d.picture.data()));
    EXPECT_EQ(0, std::memcmp(d.picture.data(), expected.data(), expected.size())) << "scale " << scale;
  }
  // Spot checks of the model itself: DC alone is flat; +2047 and -2048 clamp to white/black
  // when a huge level sits on the DC-like low frequencies.
  std::vector<uint8_t> pic(PictureSize(height), 0);
  MacroblockCode flat;
  for (auto& b : flat.blocks) b = BlockCode{128, 0, {}};
  ReconstructMacroblock(flat, true, 5, 0, 0, height, pic.data());
  EXPECT_EQ(pic[0], 128);
  EXPECT_EQ(pic[15 * 640 + 15], 128);
}

TEST(EncodeGuards, RefusesWhatTheDecoderCouldNotReadBack) {
  std::vector<MacroblockCode> mbs(17 * kMacroblockColumns);
  std::vector<uint8_t> frame = {1, 2, 3};
  struct Case {
    const char* what;
    int height, scale;
    FrameHeader header;
    Token token;
  };
  const Case cases[] = {
      {"height", 240, 4, {}, {0, 1, TokenForm::kTable}},
      {"scale 0", 272, 0, {}, {0, 1, TokenForm::kTable}},
      {"scale 15", 272, 15, {}, {0, 1, TokenForm::kTable}},
      {"channel 16", 272, 4, {.channel = 16}, {0, 1, TokenForm::kTable}},
      {"format 0 channel 4", 272, 4, {.format = 0, .channel = 4}, {0, 1, TokenForm::kTable}},
      {"pair without a code", 272, 4, {}, {0, 41, TokenForm::kTable}},
      {"short escape of 128", 272, 4, {}, {0, 128, TokenForm::kEscape8}},
      {"long escape of -256", 272, 4, {}, {0, -256, TokenForm::kEscape16}},
      {"run past the block", 272, 4, {}, {63, 1, TokenForm::kEscape8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mbs[5].blocks[2].count = 1;
    mbs[5].blocks[2].tokens[0] = c.token;
    EXPECT_EQ(WriteFrame(c.header, c.height, c.scale, mbs.data(), &frame), EncodeStatus::kBadArgument);
    EXPECT_EQ(frame.size(), 3u);
  }
}

// Hand-made tokens can line up 23 zero bits on a byte boundary; the writer must refuse that
// frame rather than let a slice start code appear inside a slice, and every frame it does
// accept must decode.
TEST(EncodeGuards, StartCodeImitationIsRefused) {
  const int height = 224, rows = height / 16;
  int refused = 0;
  for (int lead = 0; lead < 8; ++lead) {
    std::vector<MacroblockCode> mbs(static_cast<size_t>(rows) * kMacroblockColumns);
    BlockCode& b = mbs[41].blocks[0];
    b.count = 0;
    for (int i = 0; i < lead; ++i) b.tokens[b.count++] = Token{0, 1, TokenForm::kTable};
    b.tokens[b.count++] = Token{0, 0, TokenForm::kEscape16};  // 22 zero bits
    b.tokens[b.count++] = Token{0, 40, TokenForm::kTable};    // then a code of 10 leading zeros
    std::vector<uint8_t> frame;
    const EncodeStatus st = WriteFrame(FrameHeader{}, height, 4, mbs.data(), &frame);
    if (st == EncodeStatus::kStartCodeEmulation) {
      ++refused;
      EXPECT_TRUE(frame.empty());
      continue;
    }
    ASSERT_EQ(st, EncodeStatus::kOk);
    Decoder d;
    EXPECT_TRUE(Decode(d.dec, frame, d.picture.data())) << "lead " << lead;
  }
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace orvane::codec::encode
