// Rate and distortion of the encoder over its whole quantiser range on a test clip that
// ffmpeg makes (testsrc2): bytes per picture must fall and quality with them, and quantiser
// 2 must give a picture good enough to be called transparent for this codec.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codec/encode_temp_path.h"
#include "support/find_program.h"
#include "codec/encode/video_encoder.h"
#include "codec/encode/y4m_reader.h"
#include "codec/video_decoder.h"

namespace orvane::codec::encode {
namespace {

// The clip is generated at 640x272, so this must be one of the two heights the encoder codes.
constexpr int kHeight = 272;
constexpr int kFrames = 8;

TEST(EncodeRateDistortion, QualityAndSizeFollowTheQuantiser) {
  if (!test::HaveFfmpeg()) GTEST_SKIP() << test::kNoFfmpeg;
  const std::string clip = TempPath("rd_testsrc2.y4m");
  const std::string cmd = "ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=640x272:rate=25 -frames:v " +
                          std::to_string(kFrames) + " -pix_fmt yuv420p -f yuv4mpegpipe '" + clip + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

  Y4mReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(clip, &error)) << error;
  ASSERT_EQ(reader.Width(), 640);
  ASSERT_EQ(reader.Height(), kHeight);
  // A 4:2:0 picture is the luma plane followed by two equal chroma planes, so each chroma plane is
  // (size - luma) / 2 bytes.
  const size_t size = PictureSize(kHeight);
  const size_t luma = 640u * kHeight;
  std::vector<std::vector<uint8_t>> pictures;
  // Reads until ReadFrame returns false. A clean end of file must leave error empty, which is
  // checked after the loop.
  for (std::vector<uint8_t> p(size); reader.ReadFrame(p.data(), &error);) {
    // Studio-range clips are widened to full range, so the encoder input and the PSNR reference
    // are the same samples.
    if (!reader.FullRange()) StudioToFullRange(p.data(), luma, (size - luma) / 2);
    pictures.push_back(p);
  }
  ASSERT_TRUE(error.empty()) << error;
  ASSERT_EQ(pictures.size(), static_cast<size_t>(kFrames));
  std::remove(clip.c_str());

  VideoDecoder decoder;
  decoder.Init(5);
  decoder.SetIdct(IdctKind::Portable);
  std::vector<uint8_t> decoded(414720, 0), frame;
  double bytes[kMaxQuantiser + 1] = {}, psnrY[kMaxQuantiser + 1] = {};
  std::printf("scale\tbytes/picture\tPSNR-Y dB\tPSNR-YCbCr dB\n");
  for (int scale = kMinQuantiser; scale <= kMaxQuantiser; ++scale) {
    // A fresh encoder for each scale makes the first picture a key picture with no carried state.
    // Turning adaptation off makes every picture use exactly this scale.
    VideoEncoder enc(kHeight);
    enc.SetQuantiser(scale);
    enc.SetAdaptQuantiser(false);
    double sseY = 0, sseAll = 0;
    size_t total = 0;
    for (const auto& p : pictures) {
      frame.clear();
      ASSERT_EQ(enc.Encode(p.data(), FrameHeader{}, &frame), EncodeStatus::kOk) << "scale " << scale;
      total += frame.size();
      ASSERT_NE(decoder.ParseFrame(frame.data(), static_cast<uint32_t>(frame.size())), 0u);
      ASSERT_EQ(decoder.DecodeFrame(frame.data(), static_cast<uint32_t>(frame.size()), decoded.data()), 1);
      // The decoder must reproduce the encoder's reconstruction byte for byte, not just
      // approximately.
      ASSERT_EQ(0, std::memcmp(decoded.data(), enc.Reconstruction(), size)) << "scale " << scale;
      for (size_t i = 0; i < size; ++i) {
        const double d = static_cast<double>(p[i]) - decoded[i];
        sseAll += d * d;
        if (i < luma) sseY += d * d;
      }
    }
    const double n = static_cast<double>(pictures.size());
    bytes[scale] = static_cast<double>(total) / n;
    // The error is summed over all pictures before the ratio is taken. For example, a mean squared
    // error of 16 gives 10·log10(65025/16) ≈ 36.09 dB.
    psnrY[scale] = 10 * std::log10(255.0 * 255.0 * luma * n / sseY);
    const double psnrAll = 10 * std::log10(255.0 * 255.0 * static_cast<double>(size) * n / sseAll);
    std::printf("%d\t%.0f\t%.2f\t%.2f\n", scale, bytes[scale], psnrY[scale], psnrAll);
  }
  EXPECT_GE(psnrY[2], 36.0);
  // Size must fall strictly at every step. PSNR may rise by at most 0.05 dB, which allows small
  // noise between neighbouring scales.
  for (int scale = kMinQuantiser + 1; scale <= kMaxQuantiser; ++scale) {
    EXPECT_LT(bytes[scale], bytes[scale - 1]) << "scale " << scale;
    EXPECT_LT(psnrY[scale], psnrY[scale - 1] + 0.05) << "scale " << scale;
  }
}

}  // namespace
}  // namespace orvane::codec::encode
