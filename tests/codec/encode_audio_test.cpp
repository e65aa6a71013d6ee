// The A-law encoder against G.711's own values, against ffmpeg's decoder, and the audio
// frames that carry it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "codec/encode_temp_path.h"
#include "support/find_program.h"
#include "codec/encode/alaw.h"

namespace orvane::codec::encode {
namespace {

TEST(EncodeAlaw, KnownValuesOfG711) {
  struct Case {
    int16_t linear;
    uint8_t code;
  };
  // Zero and -1 fall into the two smallest intervals; full scale into the largest.
  for (const Case c : {Case{0, 0xD5}, Case{-1, 0x55}, Case{8, 0xD5}, Case{-8, 0x55}, Case{5504, 0x80},
                       Case{-5504, 0x00}, Case{32767, 0xAA}, Case{-32768, 0x2A}, Case{256, 0xC5}}) {
    EXPECT_EQ(LinearToAlaw(c.linear), c.code) << c.linear;
  }
  EXPECT_EQ(AlawToLinear(0x00), -5504);
  EXPECT_EQ(AlawToLinear(0x80), 5504);
  EXPECT_EQ(AlawToLinear(0xD5), 8);
  EXPECT_EQ(AlawToLinear(0xAA), 32256);
}

TEST(EncodeAlaw, EveryCodeRoundTripsAndEverySampleLandsInItsInterval) {
  for (int c = 0; c < 256; ++c) EXPECT_EQ(LinearToAlaw(AlawToLinear(static_cast<uint8_t>(c))), c) << c;
  int previous = -32768;
  for (int x = -32768; x <= 32767; ++x) {
    const int y = AlawToLinear(LinearToAlaw(static_cast<int16_t>(x)));
    ASSERT_GE(y, previous) << x;  // the companding curve never turns back
    previous = y;
    // Half a step: 8 in the two finest segments, then half of 16 << (segment - 1).
    ASSERT_LE(std::abs(y - x), std::max(8, std::abs(x) / 32 + 8)) << x;
  }
}

TEST(EncodeAlaw, FfmpegDecodesOurToneToTheSameSamples) {
  if (!test::HaveFfmpeg()) GTEST_SKIP() << test::kNoFfmpeg;
  const std::string in = TempPath("tone.al"), out = TempPath("tone.s16");
  std::vector<uint8_t> tone(1600);
  MakeAlawTone(1000.0, 12000.0, 16000, 0, tone.size(), tone.data());
  std::FILE* f = std::fopen(in.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(tone.data(), 1, tone.size(), f), tone.size());
  std::fclose(f);
  const std::string cmd =
      "ffmpeg -loglevel error -y -f alaw -ar 16000 -ac 1 -i '" + in + "' -f s16le -acodec pcm_s16le '" + out + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::vector<int16_t> pcm(tone.size() + 1);
  f = std::fopen(out.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  const size_t n = std::fread(pcm.data(), 2, pcm.size(), f);
  std::fclose(f);
  std::remove(in.c_str());
  std::remove(out.c_str());
  ASSERT_EQ(n, tone.size());
  for (size_t i = 0; i < n; ++i) {
    EXPECT_EQ(pcm[i], AlawToLinear(tone[i])) << i;
    const double ideal = 12000.0 * std::sin(2 * std::acos(-1.0) * 1000.0 * static_cast<double>(i) / 16000);
    EXPECT_NEAR(pcm[i], ideal, 400) << i;
  }
}

TEST(EncodeAudioFrame, LayoutAndNoStartCodeInsideTheSamples) {
  const std::vector<uint8_t> samples = {0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01, 0x05, 0x00, 0x01};
  for (int kind = 0; kind < 4; ++kind) {
    std::vector<uint8_t> frame;
    EXPECT_EQ(AppendAudioFrame(kind, samples.data(), samples.size(), &frame), 2u);
    ASSERT_EQ(frame.size(), 6 + samples.size());
    EXPECT_EQ(frame[3], 0xFA + kind);
    EXPECT_EQ(frame[4], 0x00);
    EXPECT_EQ(frame[5], samples.size());
    for (size_t i = 6; i < frame.size(); ++i) {
      EXPECT_FALSE(frame[i] == 1 && frame[i - 1] == 0 && frame[i - 2] == 0) << i;
      // Only the two offending samples moved, and only to the neighbouring level.
      EXPECT_LE(std::abs(AlawToLinear(frame[i]) - AlawToLinear(samples[i - 6])), 256) << i;
    }
  }
  // The guard looks across the two skipped bytes too: a count of 0 bytes then 01.
  std::vector<uint8_t> frame;
  const uint8_t one = 0x01;
  std::vector<uint8_t> many(256 * 256, 0x55);
  many[0] = one;
  AppendAudioFrame(0, many.data(), many.size(), &frame);  // count 65536 wraps to 00 00
  EXPECT_EQ(frame[4], 0);
  EXPECT_EQ(frame[5], 0);
  EXPECT_EQ(frame[6], 0x06);
}

}  // namespace
}  // namespace orvane::codec::encode
