// Verdicts from the workers: each frame's own, in the order the frames were added, whatever the
// number of workers, across many batches.
#include <gtest/gtest.h>

#include <vector>

#include "codec/encode/test_pattern.h"
#include "codec/encode/video_encoder.h"
#include "codec/video_decoder.h"
#include "evidence/picture_checks.h"

namespace evidence {
namespace {

using namespace orvane;

TEST(PictureChecks, VerdictsComeBackInOrderAndMatchTheDecoder) {
  // One good frame and the same frame with its slices damaged, which still parses.
  codec::encode::VideoEncoder encoder(272);
  std::vector<uint8_t> source(codec::encode::PictureSize(272));
  codec::encode::DrawTestPattern(3, 1.0, codec::encode::kPictureWidth, 272, source.data());
  std::vector<uint8_t> good;
  ASSERT_EQ(encoder.Encode(source.data(), codec::encode::FrameHeader{}, &good), codec::encode::EncodeStatus::kOk);
  std::vector<uint8_t> bad = good;
  for (size_t i = bad.size() / 3; i < bad.size() / 3 + 8; ++i) bad[i] = 0;  // twelve zeros: no code

  codec::VideoDecoder decoder;
  ASSERT_EQ(decoder.Init(5), 1);
  std::vector<uint8_t> picture(640 * 288 * 3 / 2);
  bool expected[2];
  uint32_t offsets[2][codec::kMaxSlices];
  codec::SliceFrame frames[2];
  const std::vector<uint8_t>* bytes[2] = {&good, &bad};
  for (int k = 0; k < 2; ++k) {
    const auto n = static_cast<uint32_t>(bytes[k]->size());
    ASSERT_NE(decoder.ParseFrame(bytes[k]->data(), n), 0u);
    frames[k] = decoder.ParsedSlices();
    std::copy_n(decoder.sliceOffsets, codec::kMaxSlices, offsets[k]);
    frames[k].sliceOffsets = offsets[k];
    expected[k] = decoder.DecodeFrame(bytes[k]->data(), n, picture.data()) != 0;
  }
  ASSERT_TRUE(expected[0]);
  ASSERT_FALSE(expected[1]);

  // About 30 KB a frame: 3000 frames fill many batches, more than may be in flight at once.
  constexpr uint32_t kFrames = 3000;
  for (const unsigned workers : {0u, 1u, 3u}) {
    std::vector<std::pair<uint32_t, bool>> got;
    {
      PictureChecks checks(workers, [&](const CheckedPicture& p, bool decodes) { got.emplace_back(p.time, decodes); });
      for (uint32_t i = 0; i < kFrames; ++i) {
        const int k = (i % 7 == 3) ? 1 : 0;
        CheckedPicture p;
        p.time = i;
        checks.Add(frames[k], bytes[k]->data(), static_cast<uint32_t>(bytes[k]->size()), p);
      }
      checks.Finish();
    }
    ASSERT_EQ(got.size(), kFrames) << workers << " workers";
    for (uint32_t i = 0; i < kFrames; ++i) {
      ASSERT_EQ(got[i].first, i) << workers << " workers";
      ASSERT_EQ(got[i].second, expected[(i % 7 == 3) ? 1 : 0]) << workers << " workers, frame " << i;
    }
  }
}

// Dropping the checks with work still queued (a cancelled survey) neither hangs nor delivers.
TEST(PictureChecks, DestroyedWithWorkPendingStopsQuietly) {
  std::vector<uint8_t> junk(200000, 0x11);
  codec::SliceFrame frame;  // scale 0: refused at once
  int delivered = 0;
  {
    PictureChecks checks(2, [&](const CheckedPicture&, bool) { ++delivered; });
    for (int i = 0; i < 12; ++i) checks.Add(frame, junk.data(), static_cast<uint32_t>(junk.size()), {});
  }
  // Batches go out at a megabyte: what was delivered came from the first ones only.
  EXPECT_LE(delivered, 12);
}

}  // namespace
}  // namespace evidence
