// Accuracy of every inverse transform by the IEEE 1180 (ISO/IEC 23002-1) procedure.
//
// The procedure measures a transform whose output range is -256..255. Ours end in a clamp to
// 0..255, because the recorder's DC coefficient carries the sample level itself: compared
// directly, every negative sample would clamp to 0 in both the transform and the reference
// and half of each block would measure nothing. So each input block gets 1024 added to its
// DC coefficient (clamped to the coefficient range again), which raises every exact output
// by 128, and the reference is the exact inverse transform of that same final input, rounded
// and clamped to 0..255 as ours is. For both transforms a DC offset of 1024 passes through
// every shift exactly, so on unclamped samples this measures precisely the errors of the
// unbiased transform. With L = H = 5 no sample comes near a clamp and this is the standard
// test; in the two wide ranges the samples beyond 0..255 (counted in the output) clamp in
// both and count as exact, so those figures cover the in-range samples only.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "idct_blocks.h"

namespace orvane::codec {
namespace {

using namespace testing_idct;

struct Range {
  int low, high, sign;
};

struct Figures {
  int peak = 0;
  double mean = 0, mse = 0;               // over all samples
  double worstMean = 0, worstMse = 0;     // worst sample position
  double clampedShare = 0;                // reference samples outside 0..255
};

Figures Measure(IdctFn fn, Range range, int blocks) {
  Ieee1180Random random;
  std::array<long long, 64> sum{}, sumSquares{};
  long long clamped = 0;
  int peak = 0;
  for (int n = 0; n < blocks; ++n) {
    Block in = Ieee1180Block(random, range.low, range.high, range.sign);
    in.v[0] = static_cast<int16_t>(std::clamp(in.v[0] + 1024, -2048, 2047));
    const auto exact = ReferenceIdct(in);
    const Block out = Transformed(fn, in);
    for (size_t i = 0; i < 64; ++i) {
      const int r = RoundToInt(exact[i]);
      if (r < 0 || r > 255) ++clamped;
      const int e = Stored(out.v[i]) - std::clamp(r, 0, 255);
      sum[i] += e;
      sumSquares[i] += e * e;
      peak = std::max(peak, std::abs(e));
    }
  }
  Figures f;
  f.peak = peak;
  long long total = 0, totalSquares = 0;
  for (size_t i = 0; i < 64; ++i) {
    total += sum[i];
    totalSquares += sumSquares[i];
    f.worstMean = std::max(f.worstMean, std::abs(static_cast<double>(sum[i]) / blocks));
    f.worstMse = std::max(f.worstMse, static_cast<double>(sumSquares[i]) / blocks);
  }
  f.mean = static_cast<double>(total) / (64.0 * blocks);
  f.mse = static_cast<double>(totalSquares) / (64.0 * blocks);
  f.clampedShare = static_cast<double>(clamped) / (64.0 * blocks);
  return f;
}

TEST(IdctAccuracy, MeetsIeee1180WithALevelBias) {
  constexpr int kBlocks = 10000;
  const Range ranges[] = {{256, 255, 1}, {256, 255, -1}, {5, 5, 1}, {5, 5, -1}, {300, 300, 1}, {300, 300, -1}};
  for (const Transform& t : AvailableTransforms()) {
    for (const Range& r : ranges) {
      const Figures f = Measure(t.fn, r, kBlocks);
      const std::string what = std::string(IdctName(t.kind)) + " L=" + std::to_string(r.low) +
                               " H=" + std::to_string(r.high) + (r.sign < 0 ? " negated" : "");
      std::printf("%-30s peak %d  mean %+.5f  mse %.5f  worst position: mean %.4f mse %.4f  (clamped %.1f%%)\n",
                  what.c_str(), f.peak, f.mean, f.mse, f.worstMean, f.worstMse, 100 * f.clampedShare);
      SCOPED_TRACE(what);
      EXPECT_LE(f.peak, 1);
      EXPECT_LE(f.worstMse, 0.06);
      EXPECT_LE(f.mse, 0.02);
      EXPECT_LE(f.worstMean, 0.015);
      EXPECT_LE(std::abs(f.mean), 0.0015);
    }
  }
}

// The procedure's last rule: nothing in, nothing out. With the level bias that is a flat 128.
TEST(IdctAccuracy, ZeroAndLevelOnlyBlocksAreExact) {
  for (const Transform& t : AvailableTransforms()) {
    SCOPED_TRACE(std::string(IdctName(t.kind)));
    Block zero;
    for (int16_t v : Transformed(t.fn, zero).v) ASSERT_EQ(Stored(v), 0);
    Block level;
    level.v[0] = 1024;
    for (int16_t v : Transformed(t.fn, level).v) ASSERT_EQ(Stored(v), 128);
  }
}

}  // namespace
}  // namespace orvane::codec
