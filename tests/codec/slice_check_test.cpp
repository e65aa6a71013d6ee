// The validate-only walk gives the decoder's verdict: on coefficient streams made of every kind
// of code, and on whole encoded frames with bytes changed at random.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "codec/bitstream_builder.h"
#include "codec/coefficient_tables.h"
#include "codec/encode/test_pattern.h"
#include "codec/encode/video_encoder.h"
#include "codec/slice_check.h"
#include "codec/slice_decoder.h"
#include "codec/video_decoder.h"

namespace orvane::codec {
namespace {

using testing::BitWriter;
using testing::PutEscape;

// Random code sequences: table codes of every length, both escape forms, an end of block
// somewhere or nowhere, and runs that sometimes leave the block; now and then raw random bits
// or twelve zeros. Both readers must agree on the verdict and, on success, on where the block
// ends.
TEST(SliceCheck, SkipCoefficientsAgreesWithReadCoefficients) {
  std::mt19937 rng(20261213);
  const auto& codes = detail::kCoefficientCodes;
  const size_t codeCount = std::size(codes);
  uint16_t dequant[64];
  BuildDequantMatrix(7, dequant);
  int successes = 0, failures = 0;
  for (int trial = 0; trial < 60000; ++trial) {
    BitWriter w;
    const int n = static_cast<int>(rng() % 24);
    for (int i = 0; i < n; ++i) {
      const unsigned pick = rng() % 100;
      if (pick < 80) {
        const auto& c = codes[2 + rng() % (codeCount - 2)];  // a run/level code
        w.Put(c.bits, c.length);
        w.Put(rng() & 1, 1);
      } else if (pick < 90) {
        const int run = static_cast<int>(rng() % 64);
        if (rng() & 1) PutEscape(w, run, rng() % 256, 8);
        else PutEscape(w, run, ((rng() & 1) ? 128u << 8 : 0u) | (rng() % 256), 16);
      } else if (pick < 95) {
        w.Put(rng() & 0xFFFF, 16);
      } else {
        w.Put(0, 12);
      }
    }
    if (rng() % 8 != 0) w.Put(0b10, 2);
    w.Put(rng(), 32);
    const std::vector<uint8_t> bytes = w.bytes();

    BitReader a(bytes.data(), bytes.data() + bytes.size());
    BitReader b = a;
    alignas(16) int16_t block[64] = {};
    const bool decoded = ReadCoefficients(a, dequant, block) >= 0;
    const bool checked = SkipCoefficients(b);
    ASSERT_EQ(checked, decoded) << "trial " << trial;
    if (decoded) {
      ASSERT_EQ(b.Peek(32), a.Peek(32)) << "trial " << trial;  // the same bits follow
      ++successes;
    } else {
      ++failures;
    }
  }
  // Both verdicts must have been exercised in numbers.
  EXPECT_GT(successes, 10000);
  EXPECT_GT(failures, 10000);
}

// Whole frames from the encoder (key and non-key pictures, table codes and both escape
// styles), then the same frames with one to four bytes changed: FrameDecodes says exactly
// what DecodeFrame does.
TEST(SliceCheck, FrameDecodesAgreesWithDecodeFrameOnDamagedFrames) {
  std::mt19937 rng(7);
  std::vector<std::vector<uint8_t>> frames;
  const encode::EscapeStyle styles[] = {encode::EscapeStyle::kTable, encode::EscapeStyle::kEscapeAll,
                                       encode::EscapeStyle::kEscapeLong};
  for (const int height : {224, 272}) {
    for (const encode::EscapeStyle style : styles) {
      encode::VideoEncoder encoder(height);
      encoder.SetEscapeStyle(style);
      encoder.SetQuantiser(2);
      std::vector<uint8_t> source(encode::PictureSize(height));
      for (int i = 0; i < 3; ++i) {
        encode::DrawTestPattern(i, 0.4 * i, encode::kPictureWidth, height, source.data());
        encode::FrameHeader header;
        header.key = i == 0;
        header.channel = i;
        std::vector<uint8_t> frame;
        ASSERT_EQ(encoder.Encode(source.data(), header, &frame), encode::EncodeStatus::kOk);
        frames.push_back(frame);
      }
    }
  }

  VideoDecoder decoder;
  ASSERT_EQ(decoder.Init(5), 1);
  std::vector<uint8_t> picture(640 * 288 * 3 / 2);
  int decoded = 0, refused = 0;
  for (const auto& original : frames) {
    for (int trial = 0; trial < 400; ++trial) {
      std::vector<uint8_t> frame = original;
      if (trial > 0) {
        const int changes = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < changes; ++i) {
          // Past the header, so that most frames still parse and reach the slices.
          const size_t at = 8 + rng() % (frame.size() - 8);
          frame[at] = static_cast<uint8_t>(rng() & 1 ? rng() : frame[at] ^ (1u << (rng() % 8)));
        }
      }
      const auto length = static_cast<uint32_t>(frame.size());
      if (decoder.ParseFrame(frame.data(), length) == 0) continue;
      const bool checked = decoder.FrameDecodes(frame.data(), length);
      const bool ok = decoder.DecodeFrame(frame.data(), length, picture.data()) != 0;
      ASSERT_EQ(checked, ok) << "frame of " << original.size() << " bytes, trial " << trial;
      (ok ? decoded : refused)++;
    }
  }
  EXPECT_GT(decoded, 100);
  EXPECT_GT(refused, 100);
}

}  // namespace
}  // namespace orvane::codec
