// Behaviour of every inverse transform on the blocks the slice decoder makes, on extreme
// blocks, and of the fused transform-and-store. Each processor-specific transform against the
// portable one: kernel_check_test.cpp.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "idct_blocks.h"

namespace orvane::codec {
namespace {

using namespace testing_idct;

// The slice decoder codes DC as 8 * d: every transform turns that alone into a flat d,
// clamped, and the SIMD ones agree with the portable one exactly.
TEST(Idct, DcOnlyBlocksAreFlat) {
  for (const Transform& t : AvailableTransforms()) {
    SCOPED_TRACE(std::string(IdctName(t.kind)));
    for (int d = -256; d <= 255; ++d) {
      Block in;
      in.v[0] = static_cast<int16_t>(8 * d);
      const Block out = Transformed(t.fn, in);
      for (int16_t v : out.v) ASSERT_EQ(Stored(v), std::clamp(d, 0, 255)) << "DC " << 8 * d;
    }
    Block top;
    top.v[0] = 2047;
    for (int16_t v : Transformed(t.fn, top).v) ASSERT_EQ(Stored(v), 255);
  }
}

// Extreme and out-of-range coefficients: no undefined behaviour (the sanitizer build aborts on
// any), and the portable transform's outputs stay clamped.
TEST(Idct, ExtremeBlocksStayDefined) {
  std::vector<Block> blocks;
  for (int16_t a : {int16_t{-2048}, int16_t{2047}, int16_t{-32768}, int16_t{32767}}) {
    Block same, alternating, checker, firstRowAndColumn;
    for (size_t i = 0; i < 64; ++i) {
      const int16_t minusA = static_cast<int16_t>(a == -32768 ? 32767 : (a == -2048 ? 2047 : -a - 1));
      same.v[i] = a;
      alternating.v[i] = i % 2 ? a : minusA;
      checker.v[i] = ((i / 8) + i) % 2 ? a : minusA;
      firstRowAndColumn.v[i] = (i < 8 || i % 8 == 0) ? a : 0;
    }
    blocks.insert(blocks.end(), {same, alternating, checker, firstRowAndColumn});
  }
  std::mt19937 random(7);
  for (int n = 0; n < 2000; ++n) {
    Block b;
    const bool full = n % 2;
    for (int16_t& v : b.v) {
      const int pick = static_cast<int>(random() % 3);
      v = static_cast<int16_t>(pick == 0 ? 0 : pick == 1 ? (full ? -32768 : -2048) : (full ? 32767 : 2047));
    }
    blocks.push_back(b);
  }
  for (const Transform& t : AvailableTransforms()) {
    SCOPED_TRACE(std::string(IdctName(t.kind)));
    for (const Block& b : blocks) {
      const Block out = Transformed(t.fn, b);
      if (t.kind == IdctKind::Portable) {
        for (int16_t v : out.v) ASSERT_TRUE(v >= 0 && v <= 255) << v;
      }
    }
  }
}

// The portable transform keeps row values in 16 bits and lets them wrap, as the recorder's
// decoder does: a DC of 9216 gives the row value 73728, which wraps to 8192, the row value of
// a DC of 1024 (level 128).
TEST(Idct, PortableRowValuesWrapInSixteenBits) {
  Block wrapped, plain;
  wrapped.v[0] = 9216;
  plain.v[0] = 1024;
  wrapped.v[9] = plain.v[9] = 100;
  const Block out = Transformed(IdctPortable, wrapped);
  EXPECT_EQ(out.v, Transformed(IdctPortable, plain).v);
  EXPECT_NEAR(out.v[0], ReferenceIdct(plain)[0], 1);
}

// Exact outputs over 4096 pseudo-random blocks (dense full-range, dense small, sparse, and
// blocks of only -2048/0/2047, so wrapping and saturation are covered), as FNV-1a digests of
// the 16-bit results. The expected values come from idct_models.py beside this file:
// independent models of both transforms (the AP-922 one derives its tables from the cosines)
// that agree with our code bit for bit. A changed constant, table or rounding shows up here
// even where it is too small for the accuracy test to notice.
uint64_t SplitMix64(uint64_t& s) {
  s += 0x9E3779B97F4A7C15ull;
  uint64_t z = s;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint64_t OutputDigest(IdctFn fn, int count) {
  uint64_t state = 1, hash = 0xcbf29ce484222325ull;
  auto below = [&state](int n) { return static_cast<int>(SplitMix64(state) % static_cast<uint64_t>(n)); };
  for (int n = 0; n < count; ++n) {
    Block b;
    switch (n % 4) {
      case 0:
        for (int16_t& v : b.v) v = static_cast<int16_t>(below(4096) - 2048);
        break;
      case 1:
        for (int16_t& v : b.v) v = static_cast<int16_t>(below(64) - 32);
        b.v[0] = static_cast<int16_t>(8 * below(256));
        break;
      case 2: {
        b.v[0] = static_cast<int16_t>(8 * below(256));
        const int ac = 1 + below(8);
        for (int k = 0; k < ac; ++k) {
          const int at = 1 + below(63);
          b.v[static_cast<size_t>(at)] = static_cast<int16_t>(below(4096) - 2048);
        }
        break;
      }
      default: {
        constexpr int16_t kExtremes[3] = {-2048, 0, 2047};
        for (int16_t& v : b.v) v = kExtremes[below(3)];
        break;
      }
    }
    fn(b.v.data());
    for (int16_t v : b.v) {
      const auto u = static_cast<uint16_t>(v);
      for (uint8_t byte : {static_cast<uint8_t>(u & 0xff), static_cast<uint8_t>(u >> 8)}) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
      }
    }
  }
  return hash;
}

TEST(Idct, OutputsMatchTheModels) {
  for (const Transform& t : AvailableTransforms()) {
    // Every SIMD form follows AP-922 and gives the same results.
    const uint64_t want = t.kind == IdctKind::Portable ? 0x73b3aab633062d66ull : 0x3a27dfcea555c9a0ull;
    EXPECT_EQ(OutputDigest(t.fn, 4096), want) << IdctName(t.kind);
  }
}

// The slice decoder's fused transform-and-store against the in-place transform followed by the
// saturating store: the same samples at the given stride, nothing written beside them, and a
// block left all zero. The first-row form is checked on blocks whose rows 1-7 are empty, for
// every DC, with AC values of every size (including ones the column pass saturates on).
TEST(Idct, FusedStoreMatchesTransformThenStore) {
  std::mt19937 random(99);
  auto any = [&](int limit) { return static_cast<int16_t>(static_cast<int>(random() % (2 * limit)) - limit); };
  std::vector<Block> blocks, firstRow;
  for (int n = 0; n < 4000; ++n) {
    Block b;
    b.v[0] = static_cast<int16_t>(8 * static_cast<int>(random() % 256));
    const int limit = n % 3 == 0 ? 2048 : n % 3 == 1 ? 256 : 16;
    const int count = static_cast<int>(random() % 12);
    for (int k = 0; k < count; ++k) b.v[1 + random() % 63] = any(limit);
    blocks.push_back(b);
    Block r;
    r.v[0] = n < 256 ? static_cast<int16_t>(8 * n) : any(2048);
    for (size_t k = 1; k < 8; ++k)
      if (n >= 256 && random() % 2) r.v[k] = any(limit);
    firstRow.push_back(r);
  }
  for (int16_t a : {int16_t{-2048}, int16_t{2047}}) {
    Block same, row;
    for (size_t k = 0; k < 64; ++k) same.v[k] = a;
    for (size_t k = 0; k < 8; ++k) row.v[k] = a;
    blocks.push_back(same);
    firstRow.push_back(row);
  }
  blocks.insert(blocks.end(), firstRow.begin(), firstRow.end());

  constexpr ptrdiff_t kStride = 19;
  constexpr uint8_t kSentinel = 0xA5;
  for (const Transform& t : AvailableTransforms()) {
    SCOPED_TRACE(std::string(IdctName(t.kind)));
    const IdctPut put = IdctPutFunctions(t.kind);
    ASSERT_NE(put.any, nullptr);
    ASSERT_NE(put.firstRow, nullptr);
    for (int form = 0; form < 2; ++form) {
      const std::vector<Block>& set = form == 0 ? blocks : firstRow;
      for (size_t n = 0; n < set.size(); ++n) {
        const Block out = Transformed(t.fn, set[n]);
        std::vector<uint8_t> want(8 * kStride, kSentinel), got(8 * kStride, kSentinel);
        for (size_t i = 0; i < 64; ++i)
          want[(i / 8) * kStride + i % 8] = static_cast<uint8_t>(Stored(out.v[i]));
        Block work = set[n];
        (form == 0 ? put.any : put.firstRow)(work.v.data(), got.data(), kStride);
        ASSERT_EQ(got, want) << (form == 0 ? "any" : "first row") << " block " << n;
        ASSERT_EQ(work.v, Block{}.v) << (form == 0 ? "any" : "first row") << " block " << n << " not cleared";
      }
    }
  }
}

}  // namespace
}  // namespace orvane::codec
