// Block and coefficient decoding: the coefficient code table, escapes, dequantisation limits,
// scan order and the errors that end a block.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "codec/bitstream_builder.h"
#include "codec/coefficient_tables.h"
#include "codec/slice_decoder.h"

namespace orvane::codec {
namespace {

using testing::BitWriter;
using testing::PutEscape;

// Every 16-bit look-ahead that is not twelve or more zeros must resolve to a code whose bits
// are its own prefix, and every code of the standard must resolve to itself; together this
// shows the class tables are complete and agree with the listed code.
TEST(CoefficientCode, EveryLookaheadResolvesToItsOwnPrefix) {
  for (uint32_t v = 16; v < 65536; ++v) {
    const CoefficientCode& code = LookupCoefficientCode(v);
    ASSERT_NE(code.kind, CodeKind::Invalid) << std::hex << v;
    ASSERT_EQ(v >> (16 - code.length), code.bits) << std::hex << v;
  }
  uint32_t space = 0;
  int runLevels = 0;
  for (const CoefficientCode& listed : detail::kCoefficientCodes) {
    const CoefficientCode& got = LookupCoefficientCode(static_cast<uint32_t>(listed.bits) << (16 - listed.length));
    EXPECT_EQ(got.run, listed.run);
    EXPECT_EQ(got.level, listed.level);
    EXPECT_EQ(got.kind, listed.kind);
    space += 1u << (16 - listed.length);  // a run/level's two signs share its code space
    runLevels += listed.kind == CodeKind::RunLevel;
  }
  EXPECT_EQ(runLevels, 111);
  EXPECT_EQ(space, 65536u - 16u);  // complete apart from the twelve-zero prefix
}

// The decoder's two-table form of the code resolves every look-ahead as the class tables do,
// and refuses the twelve-zero prefix.
TEST(CoefficientCode, FastTablesAgreeWithTheClassTables) {
  for (uint32_t v = 0; v < 16; ++v) EXPECT_EQ(LookupFastCode(v).kind, FastKind::Invalid) << v;
  for (uint32_t v = 16; v < 65536; ++v) {
    const CoefficientCode& code = LookupCoefficientCode(v);
    const FastCode fast = LookupFastCode(v);
    const FastKind kind = code.kind == CodeKind::RunLevel     ? FastKind::RunLevel
                          : code.kind == CodeKind::EndOfBlock ? FastKind::EndOfBlock
                          : code.kind == CodeKind::Escape     ? FastKind::Escape
                                                              : FastKind::Invalid;
    ASSERT_EQ(fast.kind, kind) << std::hex << v;
    ASSERT_EQ(fast.length, code.length) << std::hex << v;
    if (kind == FastKind::RunLevel) {
      ASSERT_EQ(fast.run, code.run) << std::hex << v;
      ASSERT_EQ(fast.level, code.level) << std::hex << v;
    }
  }
}

TEST(CoefficientCode, ZigzagWalksTheAntiDiagonals) {
  // Independent construction: diagonal d = row + column, alternating direction, starting
  // with (0,0), then (0,1), (1,0).
  std::vector<int> expected;
  for (int d = 0; d < 15; ++d)
    for (int i = 0; i <= d; ++i) {
      const int row = (d % 2) ? i : d - i;
      const int col = d - row;
      if (row < 8 && col < 8) expected.push_back(8 * row + col);
    }
  ASSERT_EQ(expected.size(), 64u);
  for (int p = 0; p < 64; ++p) EXPECT_EQ(kZigzag[static_cast<size_t>(p)], expected[static_cast<size_t>(p)]) << p;
}

struct BlockCase {
  const char* name;
  int scale;
  std::function<void(BitWriter&)> codes;  // after the DC value
  bool ok;
  std::vector<std::pair<int, int>> coefficients;  // raster index, value; all others are 0
  friend void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }
};

class ReadBlockTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(ReadBlockTest, Decodes) {
  const BlockCase& c = GetParam();
  BitWriter w;
  w.Put(100, 8);  // DC
  c.codes(w);
  const std::vector<uint8_t> bytes = testing::Finish(w);
  uint16_t q[64];
  BuildDequantMatrix(c.scale, q);
  alignas(16) int16_t block[64];
  BitReader bits(bytes.data(), bytes.data() + bytes.size());
  ASSERT_EQ(ReadBlock(bits, q, block), c.ok);
  if (!c.ok) return;
  std::array<int, 64> expected{};
  expected[0] = 800;
  for (auto [k, v] : c.coefficients) expected[static_cast<size_t>(k)] = v;
  for (int k = 0; k < 64; ++k) EXPECT_EQ(block[k], expected[static_cast<size_t>(k)]) << "raster " << k;
}

// Q[k] = matrix[k] x scale; the stored magnitude is (|level| x Q[k]) >> 2. Raster 1 has
// matrix value 16, raster 63 has 83.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadBlockTest,
    ::testing::Values(
        BlockCase{"DcOnly", 4, [](BitWriter& w) { w.Put(0b10, 2); }, true, {}},
        BlockCase{"Run0Level1PositiveAndNegative", 4,
                  [](BitWriter& w) {
                    w.Put(0b110, 3);   // run 0, +1 at scan 1 (raster 1)
                    w.Put(0b0111, 4);  // run 1, -1 at scan 3 (raster 16)
                    w.Put(0b10, 2);
                  },
                  true, {{1, 16}, {16, -19}}},
        BlockCase{"LongestCodes", 1,
                  [](BitWriter& w) {
                    w.Put(0b00000000000111110, 17);  // run 27, +1 -> scan 28 (raster 7, matrix 34)
                    w.Put(0b00000000000100111, 17);  // run 1, -15 -> scan 30 (raster 21, matrix 34)
                    w.Put(0b10, 2);
                  },
                  true, {{7, 8}, {21, -127}}},
        BlockCase{"EscapeZeroLevelOnlyAdvancesTheScan", 2,
                  [](BitWriter& w) {
                    PutEscape(w, 2, 0x0000, 16);  // L = 0, x = 0 at scan 3
                    w.Put(0b110, 3);              // run 0, +1 at scan 4 (raster 9)
                    w.Put(0b10, 2);
                  },
                  true, {{9, 8}}},
        BlockCase{"EscapeMinusZeroIsLevelZero", 2,
                  [](BitWriter& w) {
                    PutEscape(w, 2, 0x8000, 16);  // L = 128, x = 0
                    w.Put(0b110, 3);
                    w.Put(0b10, 2);
                  },
                  true, {{9, 8}}},
        BlockCase{"EscapeLevelsClampAtLargeScale", 14,
                  [](BitWriter& w) {
                    PutEscape(w, 0, 0x00FF, 16);  // L = 0, x = 255: +255 at raster 1
                    PutEscape(w, 0, 0x8001, 16);  // L = 128, x = 1: -255 at raster 8
                    PutEscape(w, 0, 127, 8);      // +127 at raster 16
                    PutEscape(w, 0, 129, 8);      // -127 at raster 9
                    w.Put(0b10, 2);
                  },
                  true, {{1, 2047}, {8, -2048}, {16, 2047}, {9, -2048}}},
        BlockCase{"EscapeLevelsExactAtSmallScale", 1,
                  [](BitWriter& w) {
                    PutEscape(w, 0, 0x00FF, 16);  // +255 x 16 >> 2
                    PutEscape(w, 0, 0x8001, 16);  // -255 x 16 >> 2
                    PutEscape(w, 0, 5, 8);        // +5 x 19 >> 2 (raster 16)
                    PutEscape(w, 0, 200, 8);      // -56 x 16 >> 2 (raster 9)
                    w.Put(0b10, 2);
                  },
                  true, {{1, 1020}, {8, -1020}, {16, 23}, {9, -224}}},
        BlockCase{"RunToTheLastPosition", 3,
                  [](BitWriter& w) {
                    PutEscape(w, 62, 0x00FF, 16);  // scan 63 = raster 63, 255 x 249 >> 2 clamps
                    w.Put(0b10, 2);
                  },
                  true, {{63, 2047}}},
        BlockCase{"RunReachingPosition64Fails", 3,
                  [](BitWriter& w) {
                    PutEscape(w, 63, 1, 8);
                    w.Put(0b10, 2);  // end of block would follow
                  },
                  false, {}},
        BlockCase{"RunPastTheEndAfterCoefficientsFails", 3,
                  [](BitWriter& w) {
                    PutEscape(w, 61, 1, 8);  // scan 62
                    w.Put(0b110, 3);         // scan 63
                    w.Put(0b110, 3);         // scan 64
                    w.Put(0b10, 2);
                  },
                  false, {}},
        BlockCase{"TwelveLeadingZerosFail", 3, [](BitWriter& w) { w.Put(0b0000000000001111, 16); }, false, {}},
        // The reader yields zero bits past the frame, which no code starts with.
        BlockCase{"EndOfDataFails", 3, [](BitWriter& w) { w.Put(0b110, 3); }, false, {}}),
    [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

// The coefficient codes read one at a time, field by field, straight from the code list: what
// the decoder's loop (its tables for one or two short codes at once, its cache and its shortcuts)
// must agree with.
int ReferenceCoefficients(BitReader& r, const uint16_t* dequant, int16_t* block) {
  unsigned touched = 0;
  for (unsigned p = 1;;) {
    const uint32_t lookahead = r.Peek(16);
    if (lookahead < 16) return -1;  // twelve or more zeros: not a code
    const CoefficientCode& code = LookupCoefficientCode(lookahead);
    unsigned run = 0, magnitude = 0, negative = 0;
    if (code.kind == CodeKind::EndOfBlock) {
      r.Skip(2);
      return static_cast<int>(touched);
    }
    if (code.kind == CodeKind::Escape) {
      r.Skip(6);
      run = r.Read(6);
      const unsigned l = r.Read(8);
      if ((l & 127) == 0) {
        const unsigned x = r.Read(8);
        negative = (l != 0 && x != 0) ? 1 : 0;
        magnitude = negative ? 256 - x : x;
      } else {
        negative = l >> 7;
        magnitude = negative ? 256 - l : l;
      }
    } else {
      r.Skip(code.length);
      run = code.run;
      magnitude = code.level;
      negative = r.Read(1);
    }
    p += run;
    if (p >= 64) return -1;
    const unsigned k = kZigzag[p];
    const int v = std::min<int>(static_cast<int>((magnitude * dequant[k]) >> 2), negative ? 2048 : 2047);
    block[k] = static_cast<int16_t>(negative ? -v : v);
    touched |= k;
    ++p;
  }
}

// Random blocks of codes, mostly short ones as real pictures have them, with escapes, long
// codes, runs that leave the block, invalid codes and data that ends: the decoder's result,
// block and (after a good block) position in the stream must be the reference's.
TEST(ReadCoefficients, AgreesWithTheCodeReadOneAtATime) {
  std::mt19937 rng(18);
  std::vector<const CoefficientCode*> shortCodes, longCodes;
  for (const CoefficientCode& c : detail::kCoefficientCodes) {
    if (c.kind != CodeKind::RunLevel) continue;
    (c.length <= 8 ? shortCodes : longCodes).push_back(&c);
  }
  int good = 0, bad = 0;
  for (int round = 0; round < 30000; ++round) {
    BitWriter w;
    const int codes = static_cast<int>(rng() % 40);
    for (int i = 0; i < codes; ++i) {
      const unsigned pick = rng() % 100;
      if (pick < 80) {
        const CoefficientCode& c = *shortCodes[rng() % shortCodes.size()];
        w.Put(c.bits, c.length);
        w.PutBit(rng() & 1);
      } else if (pick < 90) {
        const CoefficientCode& c = *longCodes[rng() % longCodes.size()];
        w.Put(c.bits, c.length);
        w.PutBit(rng() & 1);
      } else if (pick < 98) {
        const uint32_t l = rng() % 256;
        PutEscape(w, static_cast<int>(rng() % 64), (l & 127) == 0 ? (l << 8) | (rng() % 256) : l, (l & 127) == 0 ? 16 : 8);
      } else {
        w.Put(rng() % 16, 12);  // twelve leading zeros or close to it
      }
    }
    if (rng() % 8 != 0) w.Put(0b10, 2);
    for (int i = static_cast<int>(rng() % 40); i > 0; --i) w.PutBit(rng() & 1);  // what follows
    const std::vector<uint8_t> bytes = testing::Finish(w);
    uint16_t q[64];
    BuildDequantMatrix(static_cast<int>(1 + rng() % 31), q);
    int16_t expected[64] = {}, actual[64] = {};
    BitReader ref(bytes.data(), bytes.data() + bytes.size());
    BitReader dec = ref;
    const int want = ReferenceCoefficients(ref, q, expected);
    const int got = ReadCoefficients(dec, q, actual);
    ASSERT_EQ(got, want) << "round " << round;
    for (int k = 0; k < 64; ++k) ASSERT_EQ(actual[k], expected[k]) << "round " << round << " raster " << k;
    if (want >= 0) {
      ASSERT_EQ(dec.Read(32), ref.Read(32)) << "round " << round << ": the next bits";
      ++good;
    } else {
      ++bad;
    }
  }
  EXPECT_GT(good, 5000);
  EXPECT_GT(bad, 5000);
}

TEST(BitReader, YieldsZerosPastTheEndWithoutReadingThere) {
  // A heap buffer of the exact size, so a sanitizer build catches any read beyond it.
  std::vector<uint8_t> bytes = {0xA5, 0xFF, 0x01};
  for (size_t n = 0; n <= bytes.size(); ++n) {
    std::vector<uint8_t> exact(bytes.begin(), bytes.begin() + static_cast<long>(n));
    BitReader bits(exact.data(), exact.data() + exact.size());
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(bits.Read(8), bytes[i]);
    EXPECT_EQ(bits.Read(32), 0u);
    EXPECT_EQ(bits.Peek(16), 0u);
  }
  // Unaligned fields across the fast and the byte-wise refill.
  std::vector<uint8_t> ten = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11, 0x22};
  BitReader bits(ten.data(), ten.data() + ten.size());
  EXPECT_EQ(bits.Read(4), 0x1u);
  EXPECT_EQ(bits.Read(24), 0x234567u);
  EXPECT_EQ(bits.Read(32), 0x89ABCDEFu);
  EXPECT_EQ(bits.Read(12), 0x011u);
  EXPECT_EQ(bits.Read(8), 0x22u);
  EXPECT_EQ(bits.Read(8), 0x00u);
}

}  // namespace
}  // namespace orvane::codec
