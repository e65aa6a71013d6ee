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

}  // namespace
}  // namespace orvane::codec::encode
