/*
 * Tests AudioDecoder: its starting format, the WaveFormat that SetFormat writes for each code, and
 * the bytes Decode produces per format. Sentinel bytes show that Decode writes nothing past the
 * length it reports. Further checks cover empty packets, the tag names, known G.711 table entries,
 * and all 256 codes of both laws against ffmpeg or sox when either is installed.
 */
#include "audio/audio_decoder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/g711.h"
#include "support/find_program.h"
#include "support/temp_dir.h"

namespace orvane::audio {
namespace {

using Bytes = std::vector<uint8_t>;

// Sets the format at 16000 Hz and decodes into a buffer of MaxDecodedLength plus four bytes, all
// filled with 0xEE, so callers can see whether anything past the reported length was written. A
// failed Decode is recorded as a test failure, but the buffer is still returned.
Bytes DecodeWith(int code, const Bytes& packet, uint32_t* outLength) {
  AudioDecoder decoder;
  WaveFormat format;
  decoder.SetFormat(code, 16000, &format);
  Bytes out(AudioDecoder::MaxDecodedLength(static_cast<uint32_t>(packet.size())) + 4, 0xEE);
  EXPECT_TRUE(decoder.Decode(packet.data(), static_cast<uint32_t>(packet.size()), out.data(), outLength));
  return out;
}

TEST(AudioDecoder, StartsAsUnsigned8BitAt8000) {
  AudioDecoder decoder;
  EXPECT_EQ(decoder.GetFormatCode(), kUpcm8);
  EXPECT_EQ(decoder.GetSampleRate(), 8000);
}

TEST(AudioDecoder, SetFormatDescribesTheDecodedOutput) {
  struct Case {
    int code;
    int rate;
    uint16_t bits, align;
    uint32_t avg;
  };
  // Codes 0 and 7 are unknown, yet SetFormat accepts them and describes 8-bit output. The G.711
  // laws expand to 16 bits, so at 16000 Hz avgBytesPerSec is 16000 × 2 = 32000.
  const Case cases[] = {
      {kUpcm8, 8000, 8, 1, 8000},    {kSpcm8, 16000, 8, 1, 16000},  {kUpcm16, 8000, 16, 2, 16000},
      {kSpcm16, 16000, 16, 2, 32000}, {kAlaw, 16000, 16, 2, 32000}, {kMulaw, 8000, 16, 2, 16000},
      {0, 16000, 8, 1, 16000},       {7, 16000, 8, 1, 16000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    AudioDecoder decoder;
    WaveFormat f;
    // Preset to 99 to prove that SetFormat writes 0 into extraSize rather than leaving it alone.
    f.extraSize = 99;
    ASSERT_TRUE(decoder.SetFormat(c.code, c.rate, &f));
    EXPECT_EQ(decoder.GetFormatCode(), c.code);
    EXPECT_EQ(decoder.GetSampleRate(), c.rate);
    EXPECT_EQ(f.formatTag, 1);
    EXPECT_EQ(f.channels, 1);
    EXPECT_EQ(f.samplesPerSec, static_cast<uint32_t>(c.rate));
    EXPECT_EQ(f.bitsPerSample, c.bits);
    EXPECT_EQ(f.blockAlign, c.align);
    EXPECT_EQ(f.avgBytesPerSec, c.avg);
    EXPECT_EQ(f.extraSize, 0);
  }
}

TEST(AudioDecoder, SetFormatWithoutOutputStillStoresTheValues) {
  AudioDecoder decoder;
  // With no output struct SetFormat returns false, but the code and rate are already stored.
  EXPECT_FALSE(decoder.SetFormat(kAlaw, 16000, nullptr));
  EXPECT_EQ(decoder.GetFormatCode(), kAlaw);
  EXPECT_EQ(decoder.GetSampleRate(), 16000);
}

TEST(AudioDecoder, DecodesEachFormat) {
  struct Case {
    const char* name;
    int code;
    Bytes in;
    Bytes out;
  };
  // Signed 8-bit becomes unsigned by flipping bit 7 (0x00 → 0x80, 0xFF → 0x7F). Each G.711 code
  // becomes one little-endian 16-bit sample. Unknown codes give zero bytes.
  const Case cases[] = {
      {"unsigned 8-bit copied", kUpcm8, {0x00, 0x7F, 0x80, 0xFF}, {0x00, 0x7F, 0x80, 0xFF}},
      {"signed 8-bit top bit flipped", kSpcm8, {0x00, 0x7F, 0x80, 0xFF, 0x01}, {0x80, 0xFF, 0x00, 0x7F, 0x81}},
      {"16-bit copied", kUpcm16, {0x01, 0x02, 0x03, 0x04}, {0x01, 0x02, 0x03, 0x04}},
      {"signed 16-bit copied", kSpcm16, {0xFF, 0x7F, 0x00, 0x80}, {0xFF, 0x7F, 0x00, 0x80}},
      // -5504 = 0xEA80, 5504 = 0x1580, little-endian.
      {"A-law", kAlaw, {0x00, 0x80, 0xD5}, {0x80, 0xEA, 0x80, 0x15, 0x08, 0x00}},
      // -32124 = 0x8284, 32124 = 0x7D7C.
      {"mu-law", kMulaw, {0x00, 0xFF, 0x80}, {0x84, 0x82, 0x00, 0x00, 0x7C, 0x7D}},
      {"unknown code 0", 0, {0x12, 0x34}, {}},
      {"unknown code 7", 7, {0x12, 0x34}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at a value no case expects, so a Decode that never sets the length fails the check.
    uint32_t length = 12345;
    const Bytes out = DecodeWith(c.code, c.in, &length);
    ASSERT_EQ(length, c.out.size());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + length), c.out);
    // Nothing beyond the decoded size is touched.
    for (size_t i = length; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << i;
  }
}

TEST(AudioDecoder, ALawPacketOf20MsDoublesInSize) {
  Bytes packet(320);
  // 320 codes at 16000 Hz are 20 ms. i * 7 wraps modulo 256, which spreads the codes over the
  // table; each code must become its kAlawTable sample, 640 bytes in all.
  for (size_t i = 0; i < packet.size(); ++i) packet[i] = static_cast<uint8_t>(i * 7);
  uint32_t length = 0;
  const Bytes out = DecodeWith(kAlaw, packet, &length);
  ASSERT_EQ(length, 640u);
  for (size_t i = 0; i < packet.size(); ++i)
    ASSERT_EQ(static_cast<int16_t>(out[2 * i] | (out[2 * i + 1] << 8)), kAlawTable[packet[i]]) << i;
}

TEST(AudioDecoder, EmptyPacketDecodesToNothingInEveryFormat) {
  for (int code = 0; code <= 7; ++code) {
    SCOPED_TRACE(code);
    uint32_t length = 99;
    const Bytes out = DecodeWith(code, {}, &length);
    EXPECT_EQ(length, 0u);
    // out[0] still holding 0xEE shows that an empty packet writes not even a first byte.
    EXPECT_EQ(out[0], 0xEE);
  }
}

TEST(AudioDecoder, TagsNameTheCodes) {
  // The tag for a code sits at index code - 1. Lookup is case-sensitive, and code 0 has the empty
  // tag.
  const char* tags[] = {"KQ_UPCM8", "KQ_SPCM8", "KQ_UPCM16", "KQ_SPCM16", "KQ_ALAW", "KQ_MLAW"};
  for (int code = 1; code <= 6; ++code) {
    EXPECT_EQ(AudioFormatTag(code), tags[code - 1]);
    EXPECT_EQ(AudioFormatFromTag(tags[code - 1]), code);
  }
  EXPECT_EQ(AudioFormatTag(0), "");
  EXPECT_EQ(AudioFormatFromTag("KQ_KQT3"), std::nullopt);
  EXPECT_EQ(AudioFormatFromTag("kq_alaw"), std::nullopt);
}

// Values every G.711 decoder agrees on: the smallest and largest steps of both laws.
TEST(G711, KnownCodes) {
  EXPECT_EQ(kAlawTable[0xD5], 8);
  EXPECT_EQ(kAlawTable[0x55], -8);
  EXPECT_EQ(kAlawTable[0xAA], 32256);
  EXPECT_EQ(kAlawTable[0x2A], -32256);
  EXPECT_EQ(kMulawTable[0x80], 32124);
  EXPECT_EQ(kMulawTable[0x7F], 0);
  EXPECT_EQ(kMulawTable[0xFE], 8);
  EXPECT_EQ(kMulawTable[0x7E], -8);
}

// Every code of both laws against a decoder nobody here wrote.
class G711Reference : public ::testing::Test {
 protected:
  // Decodes the 256 codes 0..255 with ffmpeg or sox; empty when neither is installed.
  static std::vector<int16_t> Reference(bool alaw) {
    const test::TempDir dir;
    const std::filesystem::path in = dir.File("in.raw"), out = dir.File("out.raw");
    {
      std::ofstream f(in, std::ios::binary);
      for (int i = 0; i < 256; ++i) f.put(static_cast<char>(i));
    }
    std::string command;
    // ffmpeg is preferred when both tools are installed. The file paths are wrapped in single
    // quotes for the shell.
    if (test::HaveProgram("ffmpeg")) {
      command = std::string("ffmpeg -nostdin -v error -y -f ") + (alaw ? "alaw" : "mulaw") +
                " -ar 8000 -ac 1 -i '" + in.string() + "' -f s16le '" + out.string() + "'";
    } else if (test::HaveProgram("sox")) {
      command = std::string("sox -t raw -r 8000 -e ") + (alaw ? "a-law" : "mu-law") + " -b 8 -c 1 '" +
                in.string() + "' -t raw -e signed-integer -b 16 -L '" + out.string() + "'";
    }
    std::vector<int16_t> samples;
    // A tool that exits non-zero leaves samples empty, which Compare then reports as a failed
    // reference.
    if (!command.empty() && std::system(command.c_str()) == 0) {
      std::ifstream f(out, std::ios::binary);
      const Bytes raw((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      // Bytes are paired low byte first; an odd trailing byte is ignored.
      for (size_t i = 0; i + 1 < raw.size(); i += 2)
        samples.push_back(static_cast<int16_t>(raw[i] | (raw[i + 1] << 8)));
    }
    return samples;
  }

  static void Compare(bool alaw) {
    // Skips, rather than fails, on machines with neither tool.
    if (!test::HaveProgram("ffmpeg") && !test::HaveProgram("sox")) GTEST_SKIP() << "neither ffmpeg nor sox is installed";
    const std::vector<int16_t> reference = Reference(alaw);
    // Any count other than 256 means the tool failed or wrote partial output.
    ASSERT_EQ(reference.size(), 256u) << "the reference decoder failed";
    Bytes codes(256);
    for (int i = 0; i < 256; ++i) codes[i] = static_cast<uint8_t>(i);
    uint32_t length = 0;
    // All 256 codes go in one packet, so the output must be 512 bytes, two per code, compared
    // sample by sample with the reference.
    const Bytes out = DecodeWith(alaw ? kAlaw : kMulaw, codes, &length);
    ASSERT_EQ(length, 512u);
    for (int i = 0; i < 256; ++i)
      EXPECT_EQ(static_cast<int16_t>(out[2 * i] | (out[2 * i + 1] << 8)), reference[i]) << "code " << i;
  }
};

TEST_F(G711Reference, ALawMatchesAllCodes) { Compare(true); }
TEST_F(G711Reference, MuLawMatchesAllCodes) { Compare(false); }

}  // namespace
}  // namespace orvane::audio
