// The AVI writer: its states and status codes, and the files it leaves, read back by FFmpeg's
// own tools (stream layout, tags, rates, key flags, positions, the frames and audio bytes).
#include "avi/avi_writer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "avi/ffmpeg_tools.h"
#include "codec/colour_convert.h"
#include "platform/message_box.h"
#include "support/temp_dir.h"

namespace orvane::avi {
namespace {

using test::FfmpegTools;
using test::TempDir;

namespace fs = std::filesystem;

class RecordedMessages : public platform::MessageSink {
 public:
  // Installs itself as the process-wide message sink for as long as it lives, and the destructor
  // clears the sink again. Each test constructs it before its writer, so the writer is destroyed
  // first and any message shown while that writer closes is still recorded here.
  RecordedMessages() { platform::SetMessageSink(this); }
  ~RecordedMessages() override { platform::SetMessageSink(nullptr); }
  void ShowMessage(std::string_view text) override { texts.emplace_back(text); }
  std::vector<std::string> texts;
};

// A 24-bit bottom-up frame (as MakeAviFrame builds them): random bytes, or a picture whose top
// half is bright and bottom half dark, so that a picture stored upside down cannot pass.
using Frame = std::vector<uint8_t>;

// The size is worked out in size_t so large pictures cannot overflow int. Lines are not padded: a
// 5 x 3 frame at 32 bits is 5 * 3 * 4 = 60 bytes, and an 18 x 7 frame at 24 bits is 378 bytes, not
// 7 lines of 56.
Frame RandomFrame(int w, int h, std::mt19937& rng, int bitCount = 24) {
  Frame f(static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(bitCount / 8));
  for (auto& b : f) b = static_cast<uint8_t>(rng());
  return f;
}

// The bytes are in B, G, R order, matching DecodeBgr24. The seed shifts the dark half's blue (40 +
// seed) and the bright half's red (220 - seed), so consecutive frames differ. The seeds used here
// stay at 25 or below, so neither value wraps.
Frame SplitFrame(int w, int h, uint8_t seed) {
  Frame f(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  for (int row = 0; row < h; ++row) {
    // With h = 16, rows 8 to 15 form the bright half; for odd h the extra row falls in the bright
    // half.
    const bool topHalf = row >= h / 2;  // bottom-up: the last rows are the top of the picture
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &f[(static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3];
      p[0] = static_cast<uint8_t>(topHalf ? 200 : 40 + seed);
      p[1] = static_cast<uint8_t>(topHalf ? 180 : 30);
      p[2] = static_cast<uint8_t>(topHalf ? 220 - seed : 50);
    }
  }
  return f;
}

// The frame as a decoder hands it out: top line first.
std::string TopDown(const Frame& f, int w, int h) {
  std::string out;
  // Only unpadded 24-bit frames are reversed correctly: the stride is w * 3. Example: w = 4, h = 2
  // gives row 1's 12 bytes and then row 0's 12 bytes.
  const size_t stride = static_cast<size_t>(w) * 3;
  for (int row = h - 1; row >= 0; --row)
    out.append(reinterpret_cast<const char*>(&f[static_cast<size_t>(row) * stride]), stride);
  return out;
}

double MeanAbsDifference(const std::string& a, const std::string& b) {
  // A size mismatch or an empty input returns a value far above any threshold used, so a missing
  // or truncated decode fails the comparison rather than averaging to a small number.
  if (a.size() != b.size() || a.empty()) return 1e9;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i)
    sum += std::abs(int{static_cast<uint8_t>(a[i])} - int{static_cast<uint8_t>(b[i])});
  return sum / static_cast<double>(a.size());
}

// Placed after the writer has done its work in some tests, so the writer's own status checks still
// run when FFmpeg is absent and only the read-back is skipped.
#define SKIP_WITHOUT_FFMPEG(tools) \
  if (!(tools).Available()) GTEST_SKIP() << test::kNoFfmpeg << "; files not checked"

// ---------------------------------------------------------------------------------------------
// States and status codes

TEST(AviWriterStatus, CloseOnAClosedWriterDoesNothing) {
  AviWriter writer;
  // Close is repeatable: on a writer that never opened, both calls answer kDone and the state
  // stays kClosed.
  EXPECT_EQ(writer.Close(), AviStatus::kDone);
  EXPECT_EQ(writer.Close(), AviStatus::kDone);
  EXPECT_EQ(writer.GetState(), AviState::kClosed);
}

TEST(AviWriterStatus, WritesBeforeAnyOpenAreRefused) {
  AviWriter writer;
  const uint8_t frame[12] = {};
  EXPECT_EQ(writer.WriteVideo(frame, 1), AviStatus::kNotOpen);
  EXPECT_EQ(writer.WriteAudio(frame, sizeof frame), AviStatus::kNotOpen);
  // No audio is counted when the write was refused.
  EXPECT_EQ(writer.GetAudioSamples(), 0);
}

struct BadOpen {
  const char* what;
  // The status each case expects from Open is held as a plain int and compared against the
  // AviStatus values.
  std::string file;  // "" = an empty path; otherwise a name in the test's folder
  int bitCount, width, height;
  int status;
};

TEST(AviWriterStatus, RefusedOpensLeaveNoFile) {
  const BadOpen cases[] = {
      {"empty path", "", 24, 4, 2, AviStatus::kEmptyFileName},
      {"zero width", "a.avi", 24, 0, 2, AviStatus::kBadSize},
      {"negative height", "a.avi", 24, 4, -2, AviStatus::kBadSize},
      {"zero bit count", "a.avi", 0, 4, 2, AviStatus::kBadSize},
      {"size beyond the file's fields", "a.avi", 24, 65536, 65536, AviStatus::kBadSize},
      {"folder that does not exist", "missing/a.avi", 24, 4, 2, AviStatus::kFileOpenFailed},
  };
  // Each case gets a fresh folder, so fs::is_empty proves the refused Open created nothing there,
  // not even an empty or partial file.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    AviWriter writer;
    // An empty name is passed as-is rather than joined to the folder, which would give the
    // folder's own path.
    const std::string path = c.file.empty() ? "" : dir.File(c.file);
    EXPECT_EQ(writer.Open(path, c.bitCount, c.width, c.height, nullptr, 25), c.status);
    EXPECT_EQ(writer.GetState(), AviState::kClosed);
    EXPECT_TRUE(fs::is_empty(dir.Path()));
    const uint8_t frame[24] = {};
    // A refused Open leaves the writer as closed as before, so writes are still turned away.
    EXPECT_EQ(writer.WriteVideo(frame, 1), AviStatus::kNotOpen);
  }
}

TEST(AviWriterStatus, EmptyPathLeavesTheOpenFileOpen) {
  TempDir dir;
  AviWriter writer;
  const std::string path = dir.File("a.avi");
  ASSERT_EQ(writer.Open(path, 24, 4, 2, nullptr, 25), AviStatus::kDone);
  // A refused Open is checked before anything else happens: the file already open is not finished,
  // the state stays kIdle, and the next frame still goes into the first file.
  EXPECT_EQ(writer.Open("", 24, 4, 2, nullptr, 25), AviStatus::kEmptyFileName);
  EXPECT_EQ(writer.GetState(), AviState::kIdle);
  const Frame frame(4 * 2 * 3, 7);
  EXPECT_EQ(writer.WriteVideo(frame.data(), 0), AviStatus::kDone);
  EXPECT_EQ(writer.Close(), AviStatus::kDone);
  // The file survives Close because one video frame reached it.
  EXPECT_TRUE(fs::exists(path));
}

struct RefusedCompressor {
  const char* what;
  VideoCompressorChooser* chooser;
  int bitCount, width;
  // Cases that give no format leave the header value-initialised; its biSize of 0 makes the loop
  // pass nullptr to Open.
  BitmapInfoHeader format;  // biSize 0: none given
  int status;
  // Only refusals of the format or of the encoder's limits show "Invalid codec!". A cancelled
  // choice and an unknown name show nothing.
  bool invalidCodecShown;
};

TEST(AviWriterStatus, RefusedCompressorOrFormatLeavesNoFile) {
  CancellingCompressorChooser cancel;
  NamedCompressorChooser unknown("no-such-compressor");
  NamedCompressorChooser full(kCompressorUncompressed);
  NamedCompressorChooser mpeg4(kCompressorMpeg4);
  // Builds a 40-byte header with one plane. A compression of 0 stands for plain, uncompressed
  // frames in these cases.
  const auto fmt = [](int32_t w, int32_t h, uint16_t bits, uint32_t compression) {
    BitmapInfoHeader f;
    f.biSize = 40;
    f.biWidth = w;
    f.biHeight = h;
    f.biPlanes = 1;
    f.biBitCount = bits;
    f.biCompression = compression;
    return f;
  };
  const RefusedCompressor cases[] = {
      {"user cancels the choice", &cancel, 24, 4, {}, AviStatus::kCancelled, false},
      {"compressor this build lacks", &unknown, 24, 4, {}, AviStatus::kCompressorFailed, false},
      {"format of another width", &full, 24, 4, fmt(6, 2, 24, 0), AviStatus::kFormatRefused, true},
      {"format of another bit count", &full, 24, 4, fmt(4, 2, 32, 0), AviStatus::kFormatRefused, true},
      {"format shorter than its record", &full, 24, 4,
       [&] {
         auto f = fmt(4, 2, 24, 0);
         f.biSize = 12;
         return f;
       }(),
       AviStatus::kFormatRefused, true},
      {"compressed input format", &full, 24, 4, fmt(4, 2, 24, 0x47504A4D), AviStatus::kFormatRefused, true},
      {"palette frames", &full, 8, 4, {}, AviStatus::kFormatRefused, true},
      {"picture too wide for the encoder", &mpeg4, 24, 9000, {}, AviStatus::kFormatRefused, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordedMessages messages;
    TempDir dir;
    AviWriter writer;
    writer.SetCompressorChooser(c.chooser);
    // The chooser is set before Open because Open consults it while the writer is in kOpening, as
    // ProbingChooser shows.
    EXPECT_EQ(
        writer.Open(dir.File("a.avi"), c.bitCount, c.width, 2, c.format.biSize ? &c.format : nullptr, 25),
        c.status);
    EXPECT_EQ(writer.GetState(), AviState::kClosed);
    EXPECT_TRUE(fs::is_empty(dir.Path()));
    EXPECT_EQ(messages.texts,
              c.invalidCodecShown ? std::vector<std::string>{"Invalid codec!"} : std::vector<std::string>{});
  }
}

// While the compressor is being chosen the writer is opening: every other call is turned away.
class ProbingChooser : public VideoCompressorChooser {
 public:
  // Re-enters the writer from inside Choose, which Open calls, and records what each call answers.
  // The -1 starting values show which calls never happened.
  ProbingChooser(AviWriter& writer, std::string otherPath) : writer_(writer), otherPath_(std::move(otherPath)) {}
  bool Choose(const CompressorRequest& request, CompressorChoice& choice) override {
    seen = request;
    const uint8_t frame[24] = {};
    stateSeen = writer_.GetState();
    writeVideo = writer_.WriteVideo(frame, 1);
    writeAudio = writer_.WriteAudio(frame, sizeof frame);
    open = writer_.Open(otherPath_, 24, 4, 2, nullptr, 25);
    close = writer_.Close();
    // Ends by choosing full frames, so the outer Open can still succeed after the nested calls
    // were turned away.
    choice.name = kCompressorUncompressed;
    return true;
  }
  // A copy of the request, kept so the checks below can see the size, bit count and rate that Open
  // passed on.
  CompressorRequest seen;
  int stateSeen = -1, writeVideo = -1, writeAudio = -1, open = -1, close = -1;

 private:
  AviWriter& writer_;
  std::string otherPath_;
};

// The nested Open must neither create never.avi nor disturb the outer Open. The nested WriteVideo
// must not count a frame, which is why GetVideoFrames is still 0 afterwards.
TEST(AviWriterStatus, CallsDuringAnOpenAreTurnedAway) {
  TempDir dir;
  AviWriter writer;
  ProbingChooser chooser(writer, dir.File("never.avi"));
  writer.SetCompressorChooser(&chooser);
  ASSERT_EQ(writer.Open(dir.File("a.avi"), 24, 4, 2, nullptr, 12), AviStatus::kDone);
  EXPECT_EQ(chooser.stateSeen, AviState::kOpening);
  EXPECT_EQ(chooser.writeVideo, AviStatus::kOpening);
  EXPECT_EQ(chooser.writeAudio, AviStatus::kOpening);
  EXPECT_EQ(chooser.open, AviStatus::kOpening);
  EXPECT_EQ(chooser.close, AviStatus::kOpening);
  EXPECT_EQ(chooser.seen.width, 4);
  EXPECT_EQ(chooser.seen.height, 2);
  EXPECT_EQ(chooser.seen.bitCount, 24);
  // The rate given to Open (12) reaches the chooser unchanged.
  EXPECT_EQ(chooser.seen.rate, 12);
  EXPECT_EQ(writer.GetVideoFrames(), 0);
  EXPECT_FALSE(fs::exists(dir.File("never.avi")));
}

TEST(AviWriterStatus, NullFrameWritesNothing) {
  TempDir dir;
  AviWriter writer;
  const std::string path = dir.File("a.avi");
  ASSERT_EQ(writer.Open(path, 24, 4, 2, nullptr, 25), AviStatus::kDone);
  // A null frame answers kNoData. It is counted neither as a frame nor as a write error.
  EXPECT_EQ(writer.WriteVideo(nullptr, 1), AviStatus::kNoData);
  EXPECT_EQ(writer.GetVideoFrames(), 0);
  EXPECT_EQ(writer.GetWriteErrors(), 0);
  EXPECT_EQ(writer.Close(), AviStatus::kDone);
  // Close removes a file that holds no video frame, even though Open had already created it.
  EXPECT_FALSE(fs::exists(path)) << "no video frame was written";
}

TEST(AviWriterStatus, FileWithoutVideoIsDeletedEvenWithAudio) {
  TempDir dir;
  AviWriter writer;
  const std::string path = dir.File("a.avi");
  ASSERT_EQ(writer.Open(path, 24, 4, 2, nullptr, 25), AviStatus::kDone);
  const std::vector<uint8_t> audio(320, 0xD5);
  EXPECT_EQ(writer.WriteAudio(audio.data(), 320), AviStatus::kDone);
  // The file exists from Open onwards; writing audio alone does not stop Close from deleting it.
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(writer.Close(), AviStatus::kDone);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(writer.GetState(), AviState::kClosed);
}

TEST(AviWriterStatus, OpenOnAnOpenWriterFinishesTheFirstFile) {
  FfmpegTools tools;
  TempDir dir;
  AviWriter writer;
  const std::string first = dir.File("first.avi"), second = dir.File("second.avi"),
                    third = dir.File("third.avi");
  ASSERT_EQ(writer.Open(first, 24, 4, 2, nullptr, 25), AviStatus::kDone);
  const Frame frame(4 * 2 * 3, 9);
  ASSERT_EQ(writer.WriteVideo(frame.data(), 0), AviStatus::kDone);
  // Opening again finishes the first file with its one frame and starts the count for the new file
  // at 0.
  ASSERT_EQ(writer.Open(second, 24, 4, 2, nullptr, 25), AviStatus::kDone);
  EXPECT_EQ(writer.GetVideoFrames(), 0);
  // This Open finishes second.avi, which has no video frame, so that file is deleted.
  ASSERT_EQ(writer.Open(third, 24, 4, 2, nullptr, 25), AviStatus::kDone);
  EXPECT_TRUE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second)) << "closed without a video frame";
  EXPECT_EQ(writer.Close(), AviStatus::kDone);
  SKIP_WITHOUT_FFMPEG(tools);
  const auto streams = tools.Streams(first);
  // The first file has an audio stream as well, though no audio was written to it.
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0].at("nb_frames"), "1");
}

// ---------------------------------------------------------------------------------------------
// Files read back by FFmpeg

struct Expected {
  std::string name;
  std::string codecTag;
};

// Codec tags are given as ffprobe prints them: lowercase hex with a 0x prefix. A compressor
// missing from this list maps to "?", which cannot match, so its tag check fails.
std::string TagOf(const std::string& name) {
  if (name == kCompressorUncompressed) return "0x0000";
  if (name == kCompressorMjpeg) return "0x47504a4d";  // MJPG
  if (name == kCompressorMpeg4) return "0x34504d46";  // FMP4
  if (name == kCompressorH264) return "0x34363248";   // H264
  if (name == kCompressorFfv1) return "0x31564646";   // FFV1
  return "?";
}

TEST(AviWriterFile, EveryOfferedCompressorMakesAFileFfmpegReads) {
  FfmpegTools tools;
  SKIP_WITHOUT_FFMPEG(tools);
  const auto offered = AvailableCompressors();
  // The first compressor offered must be full frames; lossy entries are only compared
  // approximately below.
  ASSERT_GE(offered.size(), 4u) << "uncompressed, Motion JPEG, MPEG-4 and FFV1 come with every FFmpeg";
  EXPECT_EQ(offered[0].name, kCompressorUncompressed);
  // Six frames at 12 frames a second; r_frame_rate and nb_frames below are checked against these
  // values.
  constexpr int kW = 32, kH = 16, kFrames = 6, kRate = 12;
  for (const auto& c : offered) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("a.avi");
    NamedCompressorChooser chooser(c.name);
    AviWriter writer;
    writer.SetCompressorChooser(&chooser);
    ASSERT_EQ(writer.Open(path, 24, kW, kH, nullptr, kRate), AviStatus::kDone);
    std::string expected;
    for (int i = 0; i < kFrames; ++i) {
      // Seeds run 0, 5, ..., 25, so each frame's colours differ from the frame before.
      const Frame f = SplitFrame(kW, kH, static_cast<uint8_t>(i * 5));
      expected += TopDown(f, kW, kH);
      EXPECT_EQ(writer.WriteVideo(f.data(), 1), AviStatus::kDone);
    }
    // The audio configuration is left at its default; the stream's tag is then 0x0006, the same
    // tag the A-law case gets further down.
    const std::vector<uint8_t> audio(640, 0x55);
    EXPECT_EQ(writer.WriteAudio(audio.data(), 640), AviStatus::kDone);
    ASSERT_EQ(writer.Close(), AviStatus::kDone);

    const auto streams = tools.Streams(path);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].at("codec_type"), "video");
    EXPECT_EQ(streams[0].at("codec_tag"), TagOf(c.name));
    EXPECT_EQ(streams[0].at("r_frame_rate"), "12/1");
    EXPECT_EQ(streams[0].at("nb_frames"), std::to_string(kFrames));
    EXPECT_EQ(streams[1].at("codec_type"), "audio");
    EXPECT_EQ(streams[1].at("codec_tag"), "0x0006");
    const std::string decoded = tools.DecodeBgr24(path);
    // 6 frames of 32 x 16 x 3 bytes make 9216 bytes; any frame that failed to decode would make
    // the total short.
    ASSERT_EQ(decoded.size(), expected.size()) << "every frame decodes";
    if (c.lossless)
      EXPECT_TRUE(decoded == expected) << "frames come back bit for bit";
    else
      EXPECT_LT(MeanAbsDifference(decoded, expected), 12.0) << "pictures right way up and in their colours";
  }
}

// The quality the user picks reaches the encoder: a better picture takes more bytes.
TEST(AviWriterFile, ChosenQualityReachesTheEncoder) {
  FfmpegTools tools;
  SKIP_WITHOUT_FFMPEG(tools);
  std::string missing;
  // Encoders this FFmpeg lacks are collected rather than failed, so those present are still
  // checked and the absent ones are reported when the test skips at the end.
  for (const char* name : {kCompressorMjpeg, kCompressorMpeg4, kCompressorH264}) {
    if (!FindCompressor(name)) {
      missing += std::string(" ") + name;
      continue;
    }
    SCOPED_TRACE(name);
    // The same seed gives the same noise frame to both qualities; random bytes compress poorly, so
    // the chosen quality drives the size.
    std::mt19937 rng(2);
    const Frame frame = RandomFrame(64, 64, rng);
    long bytes[2] = {};
    for (int q = 0; q < 2; ++q) {
      TempDir dir;
      const std::string path = dir.File("a.avi");
      CompressorChoice choice;
      choice.name = name;
      choice.quality = q == 0 ? 5 : 95;
      NamedCompressorChooser chooser(choice);
      AviWriter writer;
      writer.SetCompressorChooser(&chooser);
      ASSERT_EQ(writer.Open(path, 24, 64, 64, nullptr, 25), AviStatus::kDone);
      for (int i = 0; i < 3; ++i) ASSERT_EQ(writer.WriteVideo(frame.data(), 1), AviStatus::kDone);
      ASSERT_EQ(writer.Close(), AviStatus::kDone);
      // Sums the sizes of the stored video packets; bytes[0] is quality 5 and bytes[1] is quality
      // 95.
      for (const auto& p : tools.VideoPackets(path)) bytes[q] += std::stol(p.at("size"));
    }
    // The high-quality file must take more than three times the bytes of the low-quality one.
    EXPECT_LT(bytes[0] * 3, bytes[1]);
  }
  // The encoders that were there are checked above; the absent ones are said, not passed over.
  if (!missing.empty()) GTEST_SKIP() << "this FFmpeg has no encoder for:" << missing;
}

struct RoundTrip {
  const char* what;
  int bitCount, width, height;
  bool topDownFormat;
};

// Full frames are the frames given, stored as AVI bitmaps: bottom-up lines padded to 4 bytes.
TEST(AviWriterFile, UncompressedFramesComeBackByteForByte) {
  FfmpegTools tools;
  SKIP_WITHOUT_FFMPEG(tools);
  // Lines of 8 * 3 = 24 bytes are whole words; 18 * 3 = 54 bytes need 2 padding bytes to reach 56.
  // The top-down case gives a negative biHeight, the BMP convention for top-down lines. The 32-bit
  // lines are 20 bytes.
  const RoundTrip cases[] = {
      {"bottom-up, lines of whole words", 24, 8, 6, false},
      {"bottom-up, lines that need padding", 24, 18, 7, false},
      {"top-down format given", 24, 6, 4, true},
      {"32-bit frames", 32, 5, 3, false},
  };
  std::mt19937 rng(7);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.File("a.avi");
    BitmapInfoHeader format;
    format.biSize = 40;
    format.biWidth = c.width;
    format.biHeight = c.topDownFormat ? -c.height : c.height;
    format.biPlanes = 1;
    format.biBitCount = static_cast<uint16_t>(c.bitCount);
    AviWriter writer;
    ASSERT_EQ(writer.Open(path, c.bitCount, c.width, c.height, &format, 25), AviStatus::kDone);
    EXPECT_EQ(writer.GetFormat().biWidth, c.width);
    // The image size counts unpadded lines: 18 x 7 x 3 = 378 bytes, not 7 x 56 = 392.
    EXPECT_EQ(writer.GetImageSize(), c.width * c.height * c.bitCount / 8);
    std::string expected;
    for (int i = 0; i < 3; ++i) {
      const Frame f = RandomFrame(c.width, c.height, rng, c.bitCount);
      // A 32-bit pixel's fourth byte is unused; the decoder's 24-bit pixels leave it out.
      Frame f24;
      // For the 32-bit case, every byte with index 3 mod 4 is dropped: 60 bytes become 45.
      for (size_t k = 0; k < f.size(); ++k)
        if (c.bitCount == 24 || k % 4 != 3) f24.push_back(f[k]);
      // A top-down format already delivers lines in decoder order, so only bottom-up frames are
      // reversed.
      expected += c.topDownFormat ? std::string(f24.begin(), f24.end()) : TopDown(f24, c.width, c.height);
      ASSERT_EQ(writer.WriteVideo(f.data(), 0), AviStatus::kDone);
    }
    ASSERT_EQ(writer.Close(), AviStatus::kDone);
    const auto streams = tools.Streams(path);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].at("codec_name"), "rawvideo");
    EXPECT_EQ(streams[0].at("nb_frames"), "3");
    EXPECT_TRUE(tools.DecodeBgr24(path) == expected);
  }
}

struct KeyCase {
  const char* compressor;
  int keyFrameEvery;
  std::vector<int> keyArgument;
  std::vector<const char*> flags;  // of the five packets
};

// The caller's key-frame requests are forced on the encoder and reach the index. Every
// uncompressed frame stands alone, and the index says so for all of them.
TEST(AviWriterFile, KeyFlagsFollowTheCallerAndTheFirstFrameIsAlwaysKey) {
  FfmpegTools tools;
  SKIP_WITHOUT_FFMPEG(tools);
  // MPEG-4 with a key every 100 frames shows that only the caller's requests, plus frame 0, make
  // keys. With a key every 2 and no requests the interval alone gives keys at 0, 2 and 4. Full
  // frames are key whatever the caller asks.
  const KeyCase cases[] = {
      {kCompressorMpeg4, 100, {0, 0, 1, 0, 1}, {"K_", "__", "K_", "__", "K_"}},
      {kCompressorMpeg4, 2, {0, 0, 0, 0, 0}, {"K_", "__", "K_", "__", "K_"}},
      {kCompressorUncompressed, 100, {0, 0, 1, 0, 1}, {"K_", "K_", "K_", "K_", "K_"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.compressor) + " every " + std::to_string(c.keyFrameEvery));
    TempDir dir;
    const std::string path = dir.File("a.avi");
    CompressorChoice choice;
    choice.name = c.compressor;
    choice.keyFrameEvery = c.keyFrameEvery;
    NamedCompressorChooser chooser(choice);
    AviWriter writer;
    writer.SetCompressorChooser(&chooser);
    ASSERT_EQ(writer.Open(path, 24, 16, 16, nullptr, 25), AviStatus::kDone);
    for (int i = 0; i < 5; ++i) {
      const Frame frame = SplitFrame(16, 16, static_cast<uint8_t>(i));
      ASSERT_EQ(writer.WriteVideo(frame.data(), c.keyArgument[static_cast<size_t>(i)]), AviStatus::kDone);
    }
    ASSERT_EQ(writer.Close(), AviStatus::kDone);
    const auto packets = tools.VideoPackets(path);
    ASSERT_EQ(packets.size(), 5u);
    for (size_t i = 0; i < packets.size(); ++i) {
      SCOPED_TRACE(i);
      // Only the first two characters of ffprobe's flags are compared.
      EXPECT_EQ(packets[i].at("flags").substr(0, 2), c.flags[i]);
      // Each packet sits at its own frame position: packet i has pts i.
      EXPECT_EQ(packets[i].at("pts"), std::to_string(i));
    }
  }
}

// A frame the file system refuses is counted and skipped; the frames after it keep their places.
TEST(AviWriterFile, FailedFrameLeavesAGap) {
  FfmpegTools tools;
  SKIP_WITHOUT_FFMPEG(tools);
  struct Case {
    std::vector<int> failing;
    std::vector<int> stored;  // positions that hold a picture afterwards
  };
  // Failing positions are zero-based frame numbers: a gap in the middle, a gap at the very first
  // frame, and two gaps in a row.
  const Case cases[] = {{{2}, {0, 1, 3, 4}}, {{0}, {1, 2, 3, 4}}, {{1, 2}, {0, 3, 4}}};
  std::mt19937 rng(3);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.failing));
    TempDir dir;
    const std::string path = dir.File("a.avi");
    AviWriter writer;
    // The failing positions are set before Open, so they apply to the file about to be written.
    writer.FailVideoWritesAtForTesting(c.failing);
    ASSERT_EQ(writer.Open(path, 24, 4, 2, nullptr, 10), AviStatus::kDone);
    std::vector<Frame> frames;
    for (int i = 0; i < 5; ++i) {
      frames.push_back(RandomFrame(4, 2, rng));
      const bool fails = std::find(c.failing.begin(), c.failing.end(), i) != c.failing.end();
      EXPECT_EQ(writer.WriteVideo(frames.back().data(), 0),
                fails ? AviStatus::kWriteRefused : AviStatus::kDone);
      // The position advances on a refused write too, so the frames after a gap keep their places
      // in time.
      EXPECT_EQ(writer.GetVideoFrames(), i + 1);
    }
    EXPECT_EQ(writer.GetWriteErrors(), static_cast<int>(c.failing.size()));
    ASSERT_EQ(writer.Close(), AviStatus::kDone);

    std::vector<int> stored;
    for (const auto& p : tools.VideoPackets(path))
      if (std::stoi(p.at("size")) > 0) stored.push_back(std::stoi(p.at("pts")));
    EXPECT_EQ(stored, c.stored);
    std::string expected;
    for (int i : c.stored) expected += TopDown(frames[static_cast<size_t>(i)], 4, 2);
    EXPECT_TRUE(tools.DecodeBgr24(path) == expected);
    // The first packet listed carries the key flag in every case, including the one where frame 0
    // was refused.
    EXPECT_EQ(tools.VideoPackets(path).front().at("flags").substr(0, 1), "K")
        << "the file starts on a key frame";
  }
}

struct AudioCase {
  int audioFormat;
  const char* codecTag;
  const char* bitsPerSample;
  std::vector<uint32_t> packets;  // lengths written
  std::vector<int> samplesAfter;  // audio position after each
};

// The audio packets reach the file as given, under a format that says what the bytes are.
TEST(AviWriterFile, AudioStreamHoldsThePacketsUndecoded) {
  FfmpegTools tools;
  SKIP_WITHOUT_FFMPEG(tools);
  // 8-bit formats count one sample per byte. For signed 16-bit, 320 bytes give 160 samples; 3 more
  // give 161 with one byte waiting; 5 more make 328 bytes and 164 samples. A format number outside
  // the named ones is stored as 8-bit PCM under tag 0x0001.
  const AudioCase cases[] = {
      {kAudioALaw, "0x0006", "8", {320, 320, 7}, {320, 640, 647}},
      {kAudioMuLaw, "0x0007", "8", {160}, {160}},
      {kAudioUnsignedPcm8, "0x0001", "8", {100}, {100}},
      {kAudioSignedPcm8, "0x0001", "8", {100}, {100}},
      {kAudioSignedPcm16, "0x0001", "16", {320, 3, 5}, {160, 161, 164}},
      {kAudioPcm16, "0x0001", "16", {4}, {2}},
      {42, "0x0001", "8", {10}, {10}},
  };
  std::mt19937 rng(11);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.audioFormat);
    TempDir dir;
    const std::string path = dir.File("a.avi");
    AviWriter writer;
    // The audio configuration is set before Open; the sample rate of 16000 is read back as the
    // stream's sample_rate.
    writer.SetAudioConfiguration(c.audioFormat, 16000);
    ASSERT_EQ(writer.Open(path, 24, 4, 2, nullptr, 25), AviStatus::kDone);
    const Frame frame(4 * 2 * 3, 3);
    // One video frame keeps the file alive at Close; without it the file would be deleted.
    ASSERT_EQ(writer.WriteVideo(frame.data(), 1), AviStatus::kDone);
    std::string written;
    for (size_t i = 0; i < c.packets.size(); ++i) {
      std::vector<uint8_t> packet(c.packets[i]);
      for (auto& b : packet) b = static_cast<uint8_t>(rng());
      written.append(packet.begin(), packet.end());
      EXPECT_EQ(writer.WriteAudio(packet.data(), c.packets[i]), AviStatus::kDone);
      // The sample count is checked after every packet, so a half sample held back shows up as a
      // position that lags its bytes.
      EXPECT_EQ(writer.GetAudioSamples(), c.samplesAfter[i]);
    }
    ASSERT_EQ(writer.Close(), AviStatus::kDone);

    const auto streams = tools.Streams(path);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[1].at("codec_tag"), c.codecTag);
    EXPECT_EQ(streams[1].at("sample_rate"), "16000");
    EXPECT_EQ(streams[1].at("channels"), "1");
    EXPECT_EQ(streams[1].at("bits_per_sample"), c.bitsPerSample);
    // Signed 8-bit samples are stored as the unsigned samples AVI knows; a trailing half sample
    // waits for its other byte and is dropped when the file ends without it.
    std::string expected = written;
    if (c.audioFormat == kAudioSignedPcm8)
      for (auto& b : expected) b = static_cast<char>(b ^ 0x80);
    const int bytesPerSample = std::string(c.bitsPerSample) == "16" ? 2 : 1;
    // Keeps only the bytes of whole samples: for the 4-byte 16-bit case this is 2 samples times 2
    // bytes = 4 bytes.
    expected.resize(static_cast<size_t>(c.samplesAfter.back() * bytesPerSample));
    EXPECT_TRUE(tools.AudioBytes(path) == expected);
  }
}

TEST(AviWriterFile, RateBelowOneIsWrittenAsOne) {
  FfmpegTools tools;
  SKIP_WITHOUT_FFMPEG(tools);
  TempDir dir;
  const std::string path = dir.File("a.avi");
  AviWriter writer;
  // A rate of 0 is passed; the stream must still read back as one frame a second.
  ASSERT_EQ(writer.Open(path, 24, 4, 2, nullptr, 0), AviStatus::kDone);
  const Frame frame(4 * 2 * 3, 3);
  ASSERT_EQ(writer.WriteVideo(frame.data(), 1), AviStatus::kDone);
  ASSERT_EQ(writer.Close(), AviStatus::kDone);
  EXPECT_EQ(tools.Streams(path).at(0).at("r_frame_rate"), "1/1");
}

// Video from the renderer and audio from the playback thread arrive at the same time.
TEST(AviWriterFile, VideoAndAudioFromTwoThreadsAllReachTheFile) {
  FfmpegTools tools;
  TempDir dir;
  const std::string path = dir.File("a.avi");
  constexpr int kW = 8, kH = 4, kCount = 40;
  AviWriter writer;
  ASSERT_EQ(writer.Open(path, 24, kW, kH, nullptr, 25), AviStatus::kDone);
  std::mt19937 rng(5);
  std::vector<Frame> frames;
  for (int i = 0; i < kCount; ++i) frames.push_back(RandomFrame(kW, kH, rng));
  // Forty audio packets of 320 bytes, one per video frame, written by the second thread.
  std::vector<uint8_t> audio(320 * kCount);
  for (auto& b : audio) b = static_cast<uint8_t>(rng());
  // Atomic because both threads may count a failure at the same moment.
  std::atomic<int> failures{0};
  std::thread video([&] {
    for (const auto& f : frames)
      if (writer.WriteVideo(f.data(), 1) != AviStatus::kDone) ++failures;
  });
  std::thread sound([&] {
    for (int i = 0; i < kCount; ++i)
      if (writer.WriteAudio(&audio[static_cast<size_t>(i) * 320], 320) != AviStatus::kDone) ++failures;
  });
  video.join();
  sound.join();
  EXPECT_EQ(failures.load(), 0);
  ASSERT_EQ(writer.Close(), AviStatus::kDone);
  SKIP_WITHOUT_FFMPEG(tools);
  std::string expected;
  // Only one thread writes video, so the frames reach the file in the order given; the same holds
  // for the audio bytes below.
  for (const auto& f : frames) expected += TopDown(f, kW, kH);
  EXPECT_TRUE(tools.DecodeBgr24(path) == expected);
  // The default audio format stores the packets unchanged, so the bytes read back must equal the
  // concatenation of the packets.
  EXPECT_TRUE(tools.AudioBytes(path) == std::string(audio.begin(), audio.end()));
}

}  // namespace
}  // namespace orvane::avi

namespace orvane::avi {
namespace {

// A live export builds its frames with MakeAviFrame into a zero-filled buffer; the file must show
// them the right way up, with the frame's top line black.
TEST(AviWriterFile, LiveFrameShowsItsTopLineBlack) {
  FfmpegTools tools;
  SKIP_WITHOUT_FFMPEG(tools);
  // The frame is twice as tall as the picture: 8 x 8 pixels, 192 bytes.
  constexpr int kW = 8, kH = 4;  // picture; the frame is kW x 2kH
  std::vector<uint8_t> picture(codec::PictureBytes(kW, kH), 128);
  std::fill(picture.begin(), picture.begin() + kW * kH, 255);  // white
  std::vector<uint8_t> frame(static_cast<size_t>(kW) * 2 * kH * 3, 0);
  // The frame is zero-filled beforehand, so any bytes MakeAviFrame leaves untouched stay black.
  codec::MakeAviFrame(frame.data(), picture.data(), kW, kH);
  TempDir dir;
  const std::string path = dir.File("a.avi");
  AviWriter writer;
  ASSERT_EQ(writer.Open(path, 24, kW, 2 * kH, nullptr, 25), AviStatus::kDone);
  ASSERT_EQ(writer.WriteVideo(frame.data(), 1), AviStatus::kDone);
  ASSERT_EQ(writer.Close(), AviStatus::kDone);
  const std::string decoded = tools.DecodeBgr24(path);
  ASSERT_EQ(decoded.size(), frame.size());
  const size_t line = kW * 3;
  // Decoded output is top line first: its first 8 * 3 = 24 bytes must be black and the remaining
  // 168 bytes white.
  EXPECT_EQ(decoded.substr(0, line), std::string(line, '\0')) << "top line";
  EXPECT_EQ(decoded.substr(line), std::string(decoded.size() - line, '\xff')) << "the picture below it";
}

// Close may come while the renderer is writing: the write in progress ends first, later ones are
// refused, and every frame reported written is in the finished file.
TEST(AviWriterFile, CloseDuringWritesKeepsEveryFrameReportedWritten) {
  FfmpegTools tools;
  TempDir dir;
  const std::string path = dir.File("a.avi");
  constexpr int kW = 16, kH = 8;
  AviWriter writer;
  // MPEG-4 makes each write do encoder work, which widens the window in which Close can arrive
  // mid-write.
  NamedCompressorChooser chooser(kCompressorMpeg4);
  writer.SetCompressorChooser(&chooser);
  ASSERT_EQ(writer.Open(path, 24, kW, kH, nullptr, 25), AviStatus::kDone);
  std::atomic<int> written{0};
  std::atomic<bool> started{false};
  int refusal = -1;
  std::thread renderer([&] {
    const Frame frame = SplitFrame(kW, kH, 0);
    for (;;) {
      const int status = writer.WriteVideo(frame.data(), 1);
      if (status != AviStatus::kDone) {
        refusal = status;
        return;
      }
      // The counter is raised only after a write answered kDone, so it counts exactly the frames
      // reported written.
      ++written;
      // Set after the first successful write, so Close cannot arrive before any frame has been
      // written.
      started = true;
    }
  });
  while (!started) std::this_thread::yield();
  // Lets the renderer write for a while longer, so Close lands among writes still in progress.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(writer.Close(), AviStatus::kDone);
  // Join makes the renderer's plain store to refusal visible to this thread before it is read.
  renderer.join();
  // kClosing is the answer while Close is running, and kNotOpen once it has finished; either may
  // end the loop.
  EXPECT_TRUE(refusal == AviStatus::kNotOpen || refusal == AviStatus::kClosing) << refusal;
  SKIP_WITHOUT_FFMPEG(tools);
  EXPECT_EQ(tools.Streams(path).at(0).at("nb_frames"), std::to_string(written.load()));
}

// A file system that stops taking bytes: the writes say so, and the file that cannot be finished
// is reported when it is closed. Run in a child process, whose file size limit stands for a full
// disk.
TEST(AviWriterFile, FullDiskIsReportedNotHidden) {
  TempDir dir;
  const std::string path = dir.File("a.avi");
  // The file-size limit is applied only in the child, so the parent process keeps writing files
  // normally.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
    // process, which is how the writer sees a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    // 64 KiB holds about 42 frames of 32 x 16 x 3 = 1536 bytes, far fewer than the 200 written.
    const rlimit limit{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    RecordedMessages messages;
    AviWriter writer;
    // Each passed check sets one bit, and the bits become the exit code read by the parent. _exit
    // ends the child without running the parent's exit handlers or flushing its copied stdio
    // buffers.
    int result = 0;
    if (writer.Open(path, 24, 32, 16, nullptr, 25) != AviStatus::kDone) _exit(100);
    const Frame frame(32 * 16 * 3, 1);
    int refused = 0;
    for (int i = 0; i < 200; ++i)
      if (writer.WriteVideo(frame.data(), 1) == AviStatus::kWriteRefused) ++refused;
    if (refused > 0 && refused == writer.GetWriteErrors()) result |= 1;
    if (writer.GetVideoFrames() == 200) result |= 2;
    if (writer.Close() == AviStatus::kDone) result |= 4;
    // Exactly one message is expected: the file-release text, shown by Close.
    if (messages.texts == std::vector<std::string>{kFileReleaseText}) result |= 8;
    _exit(result);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  const int result = WEXITSTATUS(status);
  EXPECT_TRUE(result & 1) << "refused writes are reported and counted";
  EXPECT_TRUE(result & 2) << "every write takes its position";
  EXPECT_TRUE(result & 4) << "Close answers done";
  EXPECT_TRUE(result & 8) << "the unfinished file is reported";
  // The parent checks the file itself, since the child's result travels back only in the exit
  // code.
  EXPECT_TRUE(fs::exists(path)) << "the frames that reached the disk are kept";
}

TEST(AviWriterFile, DestroyingAnOpenWriterFinishesItsFile) {
  FfmpegTools tools;
  SKIP_WITHOUT_FFMPEG(tools);
  TempDir dir;
  const std::string path = dir.File("a.avi");
  {
    AviWriter writer;
    ASSERT_EQ(writer.Open(path, 24, 4, 2, nullptr, 25), AviStatus::kDone);
    const Frame frame(4 * 2 * 3, 3);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(writer.WriteVideo(frame.data(), 1), AviStatus::kDone);
  }
  EXPECT_EQ(tools.Streams(path).at(0).at("nb_frames"), "3");
}

}  // namespace
}  // namespace orvane::avi
