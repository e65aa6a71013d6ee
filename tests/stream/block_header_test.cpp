/*
 * Checks the stream block header code. That covers the 8-bit checksum, reading and writing the
 * eight-byte header in either byte order, turning its 32-bit time and a bias into calendar fields,
 * the range check on those fields, and SwapWords. Headers built by hand and by WriteBlockHeader
 * are both read back with ParseBlockHeader, so the writer and reader are checked against each
 * other and against fixed bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "stream/block_header.h"
#include "stream/frame_time.h"

namespace orvane::stream {
namespace {

// The third input is the little-endian header from WrittenHeadersReadBack without its last byte,
// so 0x64 is also that header's stored checksum.
TEST(BlockCrc8, KnownValues) {
  struct Case {
    std::vector<uint8_t> bytes;
    uint8_t crc;
  } cases[] = {
      {{'a', 'b', 'c'}, 0x59},
      {{0, 0, 0, 0, 0, 0, 0}, 0x0C},
      {{0x80, 0x5C, 0x14, 0x4B, 0x01, 0x00, 0x01}, 0x64},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BlockCrc8(c.bytes.data(), static_cast<uint16_t>(c.bytes.size())), c.crc);
}

TEST(BlockHeader, ByteOrderFollowsTheFormat) {
  // As this test reads it: bytes 0-3 hold the time, 4-5 the channel mask, 6 the gap and 7 a
  // checksum over the first seven. The gap byte 0x81 has bit 7 set, which must be dropped.
  uint8_t h[8] = {0x4B, 0x14, 0x5C, 0x80, 0x00, 0x01, 0x81, 0};
  h[7] = BlockCrc8(h, 7);

  const BlockHeader big = ParseBlockHeader(h, true);
  EXPECT_EQ(big.time, 0x4B145C80u);
  EXPECT_EQ(big.channelMask, 1);
  EXPECT_EQ(big.gap, 1) << "bit 7 of the gap byte is not part of the count";
  EXPECT_TRUE(big.checksumOk);

  // Reading the same bytes little-endian reverses the time and turns mask bytes 00 01 into 256.
  const BlockHeader little = ParseBlockHeader(h, false);
  EXPECT_EQ(little.time, 0x805C144Bu);
  EXPECT_EQ(little.channelMask, 256);
  // The checksum is taken over the raw bytes, so it holds in both byte orders.
  EXPECT_TRUE(little.checksumOk) << "the checksum covers the bytes as stored";

  h[7] ^= 1;
  EXPECT_FALSE(ParseBlockHeader(h, false).checksumOk);
}

TEST(BlockHeader, WrittenHeadersReadBack) {
  for (bool bigEndian : {false, true}) {
    uint8_t h[8];
    // 0x7F is the largest gap that fits in the seven counted bits.
    WriteBlockHeader(h, 0x12345678, 0xBEEF, 0x7F, bigEndian);
    const BlockHeader r = ParseBlockHeader(h, bigEndian);
    EXPECT_TRUE(r.checksumOk);
    EXPECT_EQ(r.time, 0x12345678u);
    EXPECT_EQ(r.channelMask, 0xBEEF);
    EXPECT_EQ(r.gap, 0x7F);
  }
  uint8_t h[8];
  WriteBlockHeader(h, 0x4B145C80, 1, 1, false);
  const uint8_t expected[8] = {0x80, 0x5C, 0x14, 0x4B, 0x01, 0x00, 0x01, 0x64};
  EXPECT_EQ(std::memcmp(h, expected, 8), 0);
}

// The time counts seconds from 1970. The bias is subtracted from it in 32 bits. dayOfWeek runs
// from Sunday as 0: 1 January 1970 was a Thursday, hence 4. In the last case, 0 - 3600 wraps to
// 4294963696, one hour before the largest time.
TEST(BlockTime, CalendarConversion) {
  struct Case {
    uint32_t time;
    int32_t bias;
    FrameTime expected;  // year, month, dayOfWeek, day, hour, minute, second, ms
  } cases[] = {
      {0, 0, {1970, 1, 4, 1, 0, 0, 0, 0}},
      {0x4B145C80, 0, {2009, 12, 2, 1, 0, 0, 0, 0}},
      {951782400, 0, {2000, 2, 2, 29, 0, 0, 0, 0}},      // 2000 is a leap year
      {4107456000u, 0, {2100, 2, 0, 28, 0, 0, 0, 0}},    // 2100 is not:
      {4107542400u, 0, {2100, 3, 1, 1, 0, 0, 0, 0}},     // the day after 28 February is 1 March
      {4294967295u, 0, {2106, 2, 0, 7, 6, 28, 15, 0}},
      {3600, 3600, {1970, 1, 4, 1, 0, 0, 0, 0}},          // an hour west of UTC
      {0, -7200, {1970, 1, 4, 1, 2, 0, 0, 0}},            // two hours east
      {0, 3600, {2106, 2, 0, 7, 5, 28, 16, 0}},           // the subtraction wraps in 32 bits
  };
  for (const auto& c : cases) {
    FrameTime t;
    BlockTimeToFrameTime(c.time, c.bias, &t);
    // memcmp compares every field, including dayOfWeek and ms, in one step.
    EXPECT_EQ(std::memcmp(&t, &c.expected, sizeof t), 0)
        << c.time << " gives " << t.year << "-" << t.month << "-" << t.day << " " << t.hour << ":" << t.minute << ":"
        << t.second << " dow " << t.dayOfWeek;
  }
}

// Valid means year 1900 or later, month 1..12, day at most 31, hour below 24 and minute and second
// below 60. The all-zero time fails because month and day are 0.
TEST(BlockTime, Validity) {
  struct Case {
    FrameTime t;
    bool valid;
  } cases[] = {
      {{2009, 12, 2, 1, 0, 0, 0, 0}, true},
      {{1900, 1, 0, 31, 23, 59, 59, 0}, true},
      {{0, 0, 0, 0, 0, 0, 0, 0}, false},
      {{1899, 1, 0, 1, 0, 0, 0, 0}, false},
      {{2009, 13, 0, 1, 0, 0, 0, 0}, false},
      {{2009, 1, 0, 32, 0, 0, 0, 0}, false},
      {{2009, 1, 0, 1, 24, 0, 0, 0}, false},
      {{2009, 1, 0, 1, 0, 60, 0, 0}, false},
      {{2009, 1, 0, 1, 0, 0, 60, 0}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidFrameTime(c.t), c.valid) << c.t.year << "-" << c.t.month;
}

// Each pair of bytes swapped, a lone last byte left, for lengths around the wide steps and at
// every alignment; nothing outside the range touched.
TEST(SwapWords, SwapsEveryPairWhateverTheLengthAndAlignment) {
  // The buffer is refilled for each run, and the whole buffer is compared, so any write outside
  // the swapped range also fails. Offsets 1 and 3 misalign the start. Odd counts leave the last
  // byte unswapped.
  std::vector<uint8_t> buffer(300);
  for (size_t offset : {0u, 1u, 3u}) {
    for (size_t count : {0u, 1u, 2u, 7u, 8u, 15u, 63u, 64u, 65u, 127u, 128u, 130u, 255u}) {
      for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>(i * 7 + 1);
      std::vector<uint8_t> expected = buffer;
      for (size_t i = 0; i + 1 < count; i += 2) std::swap(expected[offset + i], expected[offset + i + 1]);
      SwapWords(buffer.data() + offset, count);
      ASSERT_EQ(buffer, expected) << "offset " << offset << ", " << count << " bytes";
    }
  }
}

}  // namespace
}  // namespace orvane::stream
