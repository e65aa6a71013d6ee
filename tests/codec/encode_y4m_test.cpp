// The .y4m reader: good files read frame by frame, bad ones give a reason and no crash.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "codec/encode_temp_path.h"
#include "codec/encode/y4m_reader.h"

namespace orvane::codec::encode {
namespace {

// Writes the bytes in binary mode, so the reader sees exactly the byte counts the cases were built
// from, and returns the path; each caller removes the file when done.
std::string WriteFile(const std::string& name, const std::string& bytes) {
  const std::string path = TempPath(name);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

// The header carries many kinds of tag that the reader must get past, and the second FRAME line
// carries a parameter, Ixyz, that must be skipped rather than read as picture data.
TEST(EncodeY4m, ReadsFramesWithParametersAndRewinds) {
  // 4 x 2 luma, 2 x 1 for each chroma plane: 12 bytes per frame.
  const std::string frame0 = "ABCDEFGHabcd", frame1 = "0123456789xy";
  const std::string path = WriteFile("good.y4m",
                                     "YUV4MPEG2 W4 H2 F30000:1001 It A1:1 C420mpeg2 XCOLORRANGE=FULL XYSCSS=420\n"
                                     "FRAME\n" + frame0 + "FRAME Ixyz\n" + frame1);
  Y4mReader r;
  std::string error;
  ASSERT_TRUE(r.Open(path, &error)) << error;
  EXPECT_EQ(r.Width(), 4);
  EXPECT_EQ(r.Height(), 2);
  EXPECT_EQ(r.RateNumerator(), 30000);
  EXPECT_EQ(r.RateDenominator(), 1001);
  // XCOLORRANGE=FULL is the only range mark in this header, so FullRange must come from that tag.
  EXPECT_TRUE(r.FullRange());
  ASSERT_EQ(r.FrameSize(), 12u);
  std::vector<uint8_t> buf(12);
  // The second pass proves Rewind returns to the first frame even after the reader has hit the
  // end.
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_TRUE(r.ReadFrame(buf.data(), &error)) << error;
    EXPECT_EQ(std::string(buf.begin(), buf.end()), frame0);
    ASSERT_TRUE(r.ReadFrame(buf.data(), &error)) << error;
    EXPECT_EQ(std::string(buf.begin(), buf.end()), frame1);
    EXPECT_FALSE(r.ReadFrame(buf.data(), &error));
    EXPECT_EQ(error, "");  // a clean end
    ASSERT_TRUE(r.Rewind());
  }
  std::remove(path.c_str());
}

TEST(EncodeY4m, BadFilesAreRefusedWithAReason) {
  // atOpen says whether Open itself must fail, or Open must succeed and the first ReadFrame fail;
  // reason is matched as a substring of the message.
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;  // part of the message
    bool atOpen;
  };
  const std::string frame(6 * 4, 'x');  // 4 x 4 picture: 16 + 4 + 4 bytes
  const Case cases[] = {
      {"empty", "", "no header line", true},
      {"other file", "RIFF....WAVEfmt \n", "does not start with YUV4MPEG2", true},
      {"magic glued to a tag", "YUV4MPEG2W4 H4\n", "does not start with YUV4MPEG2", true},
      {"no size", "YUV4MPEG2 F25:1\n", "no picture size", true},
      {"zero width", "YUV4MPEG2 W0 H4\n", "no picture size", true},
      {"bad height", "YUV4MPEG2 W4 H-4\n", "bad height", true},
      {"huge", "YUV4MPEG2 W99999 H4\n", "too large", true},
      {"bad rate", "YUV4MPEG2 W4 H4 F25\n", "bad frame rate", true},
      {"4:4:4", "YUV4MPEG2 W4 H4 C444\n", "C444 is not supported", true},
      {"10-bit", "YUV4MPEG2 W4 H4 C420p10 XYSCSS=420P10\n", "C420p10 is not supported", true},
      {"unterminated header", "YUV4MPEG2 W4 H4", "no header line", true},
      {"endless header", "YUV4MPEG2 W4 H4 " + std::string(5000, 'X') + "\n", "too long", true},
      {"bad frame marker", "YUV4MPEG2 W4 H4\nFRAMX\n" + frame, "does not start with FRAME", false},
      {"truncated frame", "YUV4MPEG2 W4 H4\nFRAME\n" + frame.substr(0, 20), "truncated", false},
      {"frame line without end", "YUV4MPEG2 W4 H4\nFRAME", "malformed FRAME line", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case reuses one file name, and the file is removed at the end of each iteration.
    const std::string path = WriteFile("bad.y4m", c.bytes);
    Y4mReader r;
    std::string error;
    const bool opened = r.Open(path, &error);
    if (c.atOpen) {
      EXPECT_FALSE(opened);
    } else {
      ASSERT_TRUE(opened) << error;
      // The buffer is sized by FrameSize, 24 bytes for these 4 x 4 headers, so a failure comes
      // from the file and not from a short buffer.
      std::vector<uint8_t> buf(r.FrameSize());
      EXPECT_FALSE(r.ReadFrame(buf.data(), &error));
    }
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    std::remove(path.c_str());
  }
  // A path that was never written must also fail at Open; only a non-empty message is required,
  // not particular wording.
  Y4mReader r;
  std::string error;
  EXPECT_FALSE(r.Open(TempPath("missing.y4m"), &error));
  EXPECT_FALSE(error.empty());
}

// By the expected values, the first four bytes follow the luma mapping (16 to 0, 235 to 255, 126
// to 128, below 16 clamped to 0) and the rest follow the chroma mapping around 128 (16 to 1, 240
// and 255 to 255).
TEST(EncodeY4m, StudioRangeExpandsToFullRange) {
  std::vector<uint8_t> p = {16, 235, 126, 0, /* Cb */ 16, 128, /* Cr */ 240, 255};
  StudioToFullRange(p.data(), 4, 2);
  EXPECT_EQ(p, (std::vector<uint8_t>{0, 255, 128, 0, 1, 128, 255, 255}));
}

}  // namespace
}  // namespace orvane::codec::encode
