// Accuracy of every inverse transform by the IEEE 1180 (ISO/IEC 23002-1) procedure.
//
// The procedure measures a transform whose output range is -256..255. Ours end in a clamp to
// 0..255, because the recorder's DC coefficient carries the sample level itself: compared
// directly, every negative sample would clamp to 0 in both the transform and the reference
// and half of each block would measure nothing. So each input block gets 1024 added to its DC
// coefficient (clamped to the coefficient range again), which raises every exact output by
// 128; the reference is the exact inverse transform of that same final input, rounded. For
// both transforms a DC offset of 1024 passes through every shift exactly, so this measures
// the errors of the unbiased transform.
//
// The peak error counts every sample (against the reference clamped to 0..255 as ours is).
// The means and mean squares count only the samples whose reference lies in 1..254, where a
// clamp can neither hide nor cause an error, and divide by their number: a sample that both
// sides clamp says nothing about the transform and must not dilute the figures. With L = H = 5
// every sample counts and this is the standard test; in the wide ranges about half do.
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
  double mean = 0, mse = 0;            // over all measured samples
  double worstMean = 0, worstMse = 0;  // worst sample position
  double measuredShare = 0;            // samples whose reference lies in 1..254
};

// The inputs of one range, with the level bias, and their exact results rounded and clamped.
struct Case {
  Block in;
  std::array<int16_t, 64> want;  // rounded exact result, clamped to 0..255
};

std::vector<Case> MakeCases(Range range, int blocks) {
  Ieee1180Random random;
  std::vector<Case> cases(static_cast<size_t>(blocks));
  for (Case& c : cases) {
    c.in = Ieee1180Block(random, range.low, range.high, range.sign);
    c.in.v[0] = static_cast<int16_t>(std::clamp(c.in.v[0] + 1024, -2048, 2047));
    const auto exact = ReferenceIdct(c.in);
    for (size_t i = 0; i < 64; ++i) c.want[i] = static_cast<int16_t>(std::clamp(RoundToInt(exact[i]), 0, 255));
  }
  return cases;
}

Figures Measure(IdctFn fn, const std::vector<Case>& cases) {
  std::array<long long, 64> count{}, sum{}, sumSquares{};
  int peak = 0;
  for (const Case& c : cases) {
    const Block out = Transformed(fn, c.in);
    for (size_t i = 0; i < 64; ++i) {
      const int e = Stored(out.v[i]) - c.want[i];
      peak = std::max(peak, std::abs(e));
      if (c.want[i] == 0 || c.want[i] == 255) continue;
      ++count[i];
      sum[i] += e;
      sumSquares[i] += e * e;
    }
  }
  Figures f;
  f.peak = peak;
  long long measured = 0, total = 0, totalSquares = 0;
  for (size_t i = 0; i < 64; ++i) {
    if (count[i] == 0) continue;
    measured += count[i];
    total += sum[i];
    totalSquares += sumSquares[i];
    const double n = static_cast<double>(count[i]);
    f.worstMean = std::max(f.worstMean, std::abs(static_cast<double>(sum[i]) / n));
    f.worstMse = std::max(f.worstMse, static_cast<double>(sumSquares[i]) / n);
  }
  f.mean = static_cast<double>(total) / static_cast<double>(measured);
  f.mse = static_cast<double>(totalSquares) / static_cast<double>(measured);
  f.measuredShare = static_cast<double>(measured) / (64.0 * static_cast<double>(cases.size()));
  return f;
}

TEST(IdctAccuracy, MeetsIeee1180WithALevelBias) {
  constexpr int kBlocks = 10000;
  const Range ranges[] = {{256, 255, 1}, {256, 255, -1}, {5, 5, 1}, {5, 5, -1}, {300, 300, 1}, {300, 300, -1}};
  for (const Range& r : ranges) {
    const std::vector<Case> cases = MakeCases(r, kBlocks);
    for (const Transform& t : AvailableTransforms()) {
      const Figures f = Measure(t.fn, cases);
      const std::string what = std::string(IdctName(t.kind)) + " L=" + std::to_string(r.low) +
                               " H=" + std::to_string(r.high) + (r.sign < 0 ? " negated" : "");
      std::printf("%-30s peak %d  mean %+.5f  mse %.5f  worst position: mean %.4f mse %.4f  (measured %.1f%%)\n",
                  what.c_str(), f.peak, f.mean, f.mse, f.worstMean, f.worstMse, 100 * f.measuredShare);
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
