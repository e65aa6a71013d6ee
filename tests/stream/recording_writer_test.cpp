// Recording the live stream: frame conversion, block headers and gaps, block layout, and
// that every file written plays back through the recording source frame for frame.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <random>

#include "codec/encode/alaw.h"
#include "codec/encode/test_pattern.h"
#include "codec/encode/video_encoder.h"
#include "codec/video_decoder.h"
#include "stream/block_header.h"
#include "stream/frame_scanner.h"
#include "stream/recording_source.h"
#include "stream/recording_writer.h"
#include "support/run_command.h"
#include "support/stream_fixture.h"
#include "support/temp_dir.h"

namespace orvane::stream {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr int64_t kFixedTime = 1767268800;  // 2026-01-01 12:00:00 UTC

// A network video frame: F8, key flag and quantiser scale in byte 4, the counter in bytes
// 5-6, then `body` bytes. The first body byte is fixed so that a counter and a cleared
// byte 4 can never read as a start code together with it.
Bytes NetFrame(bool key, uint16_t counter, size_t body, std::mt19937& rng, int scale = 5) {
  Bytes f = {0x00, 0x00, 0x01, 0xF8, static_cast<uint8_t>((key ? 0x80 : 0) | scale << 3),
             static_cast<uint8_t>(counter >> 8), static_cast<uint8_t>(counter)};
  if (body > 0) f.push_back(0x10);
  const Bytes rest = test::RandomBody(rng, body > 0 ? body - 1 : 0);
  f.insert(f.end(), rest.begin(), rest.end());
  return f;
}

struct Delivery {
  Bytes bytes;
  bool audio;
  bool operator==(const Delivery&) const = default;
};

// Reads a recording forward until a call delivers nothing and leaves the position alone.
std::vector<Delivery> PlayBack(const std::string& path, int format) {
  RecordingSource source;
  EXPECT_EQ(source.Open(path, 0), 1);
  source.SetVideoFormat(format);
  auto buffer = std::make_unique<uint8_t[]>(kMaxFrameSize);
  std::vector<Delivery> out;
  for (int guard = 0; guard < 100000; ++guard) {
    uint32_t n = 0;
    if (!stream::ReadOrEnd(source, buffer.get(), false, &n)) return out;
    if (n != 0) out.push_back({Bytes(buffer.get(), buffer.get() + n), source.LastFrameIsAudio()});
  }
  ADD_FAILURE() << "reading never ended";
  return out;
}

// A writer configured as the engine configures it, recording into a scratch folder.
struct Recording {
  explicit Recording(int format = 5, int split = 16) {
    writer.Configure(2, format, split);
    writer.SetClock([] { return kFixedTime; });
    path = dir.File("rec.QRF");
    EXPECT_EQ(writer.OpenRecording(path), 1);
  }
  int Video(Bytes f) { return writer.WriteVideo(f.data(), static_cast<uint32_t>(f.size())); }
  int Audio(const Bytes& s) { return writer.WriteAudio(s.data(), static_cast<uint32_t>(s.size())); }
  Bytes Close() {
    writer.CloseRecording();
    const std::string s = test::ReadAll(path);
    return Bytes(s.begin(), s.end());
  }

  test::TempDir dir;
  std::string path;
  RecordingWriter writer;
};

TEST(RecordingWriter, ConvertsNetworkFramesToTheFileConvention) {
  struct Case {
    int format, split;
    uint8_t in4, in5;
    uint8_t out3, out4, out5;
  };
  const Case cases[] = {
      {5, 16, 0x85, 0xAB, 0xF9, 0x00, 0x03},  // key, scale 0 with a stray low bit; channel 0
      {5, 8, 0x85, 0xAB, 0xF9, 0x0A, 0xAB},   // the same without the split-16 masking
      {5, 8, 0x28, 0x12, 0xF8, 0x50, 0x12},   // non-key, scale 5
      {5, 16, 0xA8, 0xFF, 0xF9, 0x50, 0x07},  // key, scale 5
      {6, 8, 0xA8, 0x12, 0xF9, 0x50, 0x12},
      {2, 8, 0xA8, 0x12, 0xF8, 0xA8, 0x12},   // the network form is kept
      {0, 16, 0xAB, 0x12, 0xF8, 0xA8, 0x02},  // format 0 keeps key bit and scale, clears the channel
      {2, 16, 0xAF, 0x12, 0xF8, 0xA8, 0x02},  // so does the network form: scale 5 stays 5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << " split " << c.split << " byte 4 " << int{c.in4});
    Recording rec(c.format, c.split);
    // A non-key picture is only written after a key picture.
    const size_t at = c.in4 & 0x80 ? 8 : 15;
    if (at != 8) {
      ASSERT_EQ(rec.Video({0x00, 0x00, 0x01, 0xF8, 0x80, 0x00, 0x05}), 1);
    }
    Bytes f = {0x00, 0x00, 0x01, 0xF8, c.in4, c.in5, 0x44, 0x10, 0x20};
    ASSERT_EQ(rec.writer.WriteVideo(f.data(), static_cast<uint32_t>(f.size())), 1);
    EXPECT_EQ(f[3], c.out3);
    EXPECT_EQ(f[4], c.out4);
    EXPECT_EQ(f[5], c.out5);
    EXPECT_EQ(f[6], 0x44);
    const Bytes file = rec.Close();
    ASSERT_EQ(file.size(), kBlockSize);
    EXPECT_EQ(Bytes(file.begin() + at, file.begin() + at + f.size()), f) << "the file holds the converted frame";
  }
}

TEST(RecordingWriter, GapFromFrameCounters) {
  struct Case {
    uint16_t first, second;
    uint32_t gap;
    uint8_t headerByte6;
  };
  const Case cases[] = {{65535, 2, 3, 3}, {10, 10, 1, 1}, {10, 11, 1, 1}, {10, 12, 2, 2}, {10, 200, 190, 62}, {9, 8, 65535, 127}};
  std::mt19937 rng(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
    Recording rec;
    // The first frame fills block 0 exactly, so the second one opens block 1 with its gap.
    ASSERT_EQ(rec.Video(NetFrame(true, c.first, kBlockPayloadSize - 7, rng)), 1);
    ASSERT_EQ(rec.Video(NetFrame(false, c.second, 100, rng)), 1);
    EXPECT_EQ(rec.writer.GetGap(), c.gap);
    const Bytes file = rec.Close();
    ASSERT_EQ(file.size(), 2 * kBlockSize);
    EXPECT_EQ(file[kBlockSize + 6], c.headerByte6);
    const BlockHeader h = ParseBlockHeader(&file[kBlockSize], false);
    EXPECT_TRUE(h.checksumOk);
    EXPECT_EQ(h.channelMask, 1);
    EXPECT_EQ(h.time, static_cast<uint32_t>(kFixedTime));
  }
}

TEST(RecordingWriter, BlockLayoutAndPadding) {
  struct Case {
    std::vector<size_t> frames;  // frame lengths, the first one a key picture
    size_t fileSize;
  };
  const Case cases[] = {
      {{kBlockPayloadSize}, kBlockSize},                                    // one block exactly, no padding
      {{kBlockPayloadSize, kBlockPayloadSize, 2 * kBlockPayloadSize}, 4 * kBlockSize},
      {{100}, kBlockSize},                                                  // padded with zeros
      {{kBlockPayloadSize + 1}, 2 * kBlockSize},
  };
  std::mt19937 rng(2);
  for (const Case& c : cases) {
    Recording rec;
    uint16_t counter = 0;
    size_t written = 0;
    for (size_t n : c.frames) {
      ASSERT_EQ(rec.Video(NetFrame(counter == 0, counter, n - 7, rng)), 1);
      ++counter;
      written += n;
    }
    EXPECT_EQ(rec.writer.GetTotal(), written + 8 * ((written + kBlockPayloadSize - 1) / kBlockPayloadSize));
    const Bytes file = rec.Close();
    ASSERT_EQ(file.size(), c.fileSize);
    EXPECT_EQ(rec.writer.GetTotal(), c.fileSize);
    // Every block starts with a good header; what follows the last frame is zeros.
    for (size_t b = 0; b < file.size(); b += kBlockSize) EXPECT_TRUE(ParseBlockHeader(&file[b], false).checksumOk);
    const size_t end = test::FileOffsetOfPayload(written - 1) + 1;
    for (size_t i = end; i < file.size(); ++i) ASSERT_EQ(file[i], 0) << "at " << i;
  }
}

TEST(RecordingWriter, AudioStartCodeAtAndAcrossBlockEnds) {
  std::mt19937 rng(3);
  for (size_t left : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(testing::Message() << left << " bytes left in the block");
    Recording rec;
    Bytes key = NetFrame(true, 1, kBlockPayloadSize - left - 7, rng);
    const Bytes samples = test::RandomBody(rng, 320);
    ASSERT_EQ(rec.Video(key), 1);
    ASSERT_EQ(rec.Audio(samples), 1);
    ASSERT_EQ(rec.Video(NetFrame(false, 2, 50, rng)), 1);
    const Bytes file = rec.Close();
    ASSERT_EQ(file.size(), 2 * kBlockSize);
    // The start code's bytes: `left` of them at the end of block 0, the rest after header 1.
    Bytes code;
    code.insert(code.end(), file.end() - kBlockSize - static_cast<long>(left), file.end() - kBlockSize);
    code.insert(code.end(), file.begin() + kBlockSize + 8, file.begin() + kBlockSize + 8 + (4 - std::min<size_t>(left, 4)));
    EXPECT_EQ(Bytes(code.begin(), code.begin() + 4), (Bytes{0x00, 0x00, 0x01, 0xFA}));

    const auto played = PlayBack(rec.path, 5);
    ASSERT_EQ(played.size(), 2u);
    key[3] = 0xF9, key[4] = static_cast<uint8_t>((key[4] << 1) & 0xF0), key[5] &= 0x07;
    EXPECT_EQ(played[0], (Delivery{key, false}));
    // Readers skip two bytes after an audio start code; the recording has none there.
    EXPECT_EQ(played[1], (Delivery{Bytes(samples.begin() + 2, samples.end()), true}));
  }
}

// A live session as the engine sees it: frames before the first key picture, key and non-key
// pictures with counters that skip, audio packets in between, frames that span many blocks.
struct Session {
  std::vector<Bytes> items;   // network frames and audio packets, in order
  std::vector<bool> isAudio;
};

Session MakeSession(std::mt19937& rng, int frames) {
  Session s;
  std::uniform_int_distribution<int> size(8, 12000), audio(3, 700), step(1, 3);
  uint16_t counter = 65500;
  for (int i = 0; i < frames; ++i) {
    counter = static_cast<uint16_t>(counter + step(rng));
    const bool key = i % 9 == 3;  // the first key picture comes fourth
    s.items.push_back(NetFrame(key, counter, static_cast<size_t>(size(rng)) - 7, rng, i % 14 + 1));
    s.isAudio.push_back(false);
    if (i % 2 == 0) {
      s.items.push_back(test::RandomBody(rng, static_cast<size_t>(audio(rng))));
      s.isAudio.push_back(true);
    }
  }
  return s;
}

TEST(RecordingWriter, EveryFormatPlaysBackFrameForFrame) {
  for (int format : {1, 2, 3, 4, 5, 6}) {
    for (int split : {8, 16}) {
      SCOPED_TRACE(testing::Message() << "format " << format << " split " << split);
      std::mt19937 rng(static_cast<unsigned>(format * 100 + split));
      const Session session = MakeSession(rng, 60);
      Recording rec(format, split);
      std::vector<Delivery> expected;
      for (size_t i = 0; i < session.items.size(); ++i) {
        Bytes item = session.items[i];
        const int taken = session.isAudio[i] ? rec.Audio(item)
                                             : rec.writer.WriteVideo(item.data(), static_cast<uint32_t>(item.size()));
        EXPECT_EQ(taken, rec.writer.IsStarted() ? 1 : 0) << "item " << i;
        if (!taken) continue;
        if (session.isAudio[i])
          expected.push_back({Bytes(item.begin() + 2, item.end()), true});
        else
          expected.push_back({item, false});
      }
      rec.Close();
      expected.pop_back();  // the last frame has no start code after it to end it
      const auto played = PlayBack(rec.path, format);
      ASSERT_EQ(played.size(), expected.size());
      for (size_t i = 0; i < played.size(); ++i) ASSERT_EQ(played[i], expected[i]) << "frame " << i;
      EXPECT_EQ(played[0].bytes[3], format == 2 ? 0xF8 : 0xF9) << "the recording begins with the key picture";
    }
  }
}

// The encoder's network frames, recorded and played back, decode as recording frames to the
// very pictures the live stream showed.
TEST(RecordingWriter, RecordedNetworkFramesDecodeToTheLivePictures) {
  namespace enc = codec::encode;
  constexpr int kHeight = 272;
  enc::VideoEncoder encoder(kHeight);
  std::vector<uint8_t> source(enc::PictureSize(kHeight)), samples(320);
  std::vector<Bytes> pictures;  // what a live decoder shows after each frame
  Recording rec(5, 16);
  uint16_t counter = 0x0606;  // the high byte's low bits survive in byte 5 of the recording
  for (int i = 0; i < 13; ++i) {
    enc::DrawTestPattern(0, i * 0.1, enc::kPictureWidth, kHeight, source.data());
    enc::FrameHeader h;
    h.format = 2;
    h.key = i % 4 == 1;  // starts between two key pictures
    h.counter = counter;
    counter = static_cast<uint16_t>(counter + 7);
    std::vector<uint8_t> frame;
    ASSERT_EQ(encoder.Encode(source.data(), h, &frame), enc::EncodeStatus::kOk);
    ASSERT_EQ(rec.writer.WriteVideo(frame.data(), static_cast<uint32_t>(frame.size())), i >= 1 ? 1 : 0);
    if (i >= 1) pictures.emplace_back(encoder.Reconstruction(), encoder.Reconstruction() + source.size());
    enc::MakeAlawTone(440, 8000, 16000, static_cast<uint64_t>(i) * 320, 320, samples.data());
    std::vector<uint8_t> packet;
    enc::AppendAudioFrame(0, samples.data(), samples.size(), &packet);
    // The live stream's audio arrives without its start code and the two bytes after it.
    ASSERT_EQ(rec.Audio(Bytes(packet.begin() + 6, packet.end())), i >= 1 ? 1 : 0);
  }
  rec.Close();

  codec::VideoDecoder decoder;
  ASSERT_EQ(decoder.Init(5), 1);
  decoder.SetIdct(codec::IdctKind::Portable);  // the transform the encoder's model follows
  Bytes picture(source.size(), 0);
  size_t shown = 0;
  for (const Delivery& d : PlayBack(rec.path, 5)) {
    if (d.audio) {
      EXPECT_EQ(d.bytes.size(), 318u);
      continue;
    }
    SCOPED_TRACE(shown);
    ASSERT_NE(decoder.ParseFrame(d.bytes.data(), static_cast<uint32_t>(d.bytes.size())), 0u);
    EXPECT_EQ(decoder.GetChannel(), 0);
    EXPECT_EQ(decoder.dualChannel, 0);
    ASSERT_EQ(decoder.DecodeFrame(d.bytes.data(), static_cast<uint32_t>(d.bytes.size()), picture.data()), 1);
    ASSERT_LT(shown, pictures.size());
    EXPECT_TRUE(picture == pictures[shown]) << "the recorded frame shows another picture";
    ++shown;
  }
  EXPECT_EQ(shown, pictures.size()) << "every recorded picture plays (the last audio packet ends the last one)";
}

TEST(RecordingWriter, HeadersCarryTimeMaskAndGapInTheFormatsByteOrder) {
  std::mt19937 rng(4);
  for (int format : {5, 6}) {
    Recording rec(format);
    ASSERT_EQ(rec.Video(NetFrame(true, 7, 9000, rng)), 1);
    const Bytes file = rec.Close();
    ASSERT_EQ(file.size(), 3 * kBlockSize);
    for (size_t b = 0; b < file.size(); b += kBlockSize) {
      const BlockHeader h = ParseBlockHeader(&file[b], format == 6);
      EXPECT_TRUE(h.checksumOk);
      EXPECT_EQ(h.time, static_cast<uint32_t>(kFixedTime));
      EXPECT_EQ(h.channelMask, 1);
      EXPECT_EQ(h.gap, 7);  // counter 0 before, 7 now
    }
    EXPECT_EQ(file[4], format == 6 ? 0x00 : 0x01);
    EXPECT_EQ(file[5], format == 6 ? 0x01 : 0x00);
  }
}

TEST(RecordingWriter, Format0StagesWholeBlocksWithCalendarHeaders) {
  std::mt19937 rng(5);
  Recording rec(0, 16);
  ASSERT_EQ(rec.Video(NetFrame(true, 3, 5000, rng)), 1);  // one block out, 919 bytes staged
  ASSERT_EQ(rec.Audio(test::RandomBody(rng, 5000)), 1);    // one audio block out, 916 staged
  EXPECT_EQ(rec.writer.GetTotal(), 2 * kBlockSize);
  ASSERT_EQ(rec.Video(NetFrame(false, 4, 100, rng)), 1);
  EXPECT_EQ(rec.writer.GetTotal(), 2 * kBlockSize);
  // A frame larger than the staging can take is refused.
  EXPECT_EQ(rec.Video(NetFrame(false, 5, RecordingWriter::kVideoStagingSize, rng)), 0);
  EXPECT_EQ(rec.Audio(test::RandomBody(rng, RecordingWriter::kAudioStagingSize)), 0);
  const Bytes file = rec.Close();
  // The rest of each staging is written as a last zero-padded block rather than lost.
  ASSERT_EQ(file.size(), 4 * kBlockSize);

  std::tm local{};
  const std::time_t t = kFixedTime;
  ASSERT_NE(localtime_r(&t, &local), nullptr);
  const Bytes calendar = {static_cast<uint8_t>(local.tm_year - 100), static_cast<uint8_t>(local.tm_mon + 1),
                          static_cast<uint8_t>(local.tm_mday), static_cast<uint8_t>(local.tm_hour),
                          static_cast<uint8_t>(local.tm_min), static_cast<uint8_t>(local.tm_sec)};
  const bool audioBlock[] = {false, true, false, true};
  const uint8_t gaps[] = {3, 3, 1, 1};
  for (int b = 0; b < 4; ++b) {
    SCOPED_TRACE(b);
    Bytes header(file.begin() + b * kBlockSize, file.begin() + b * kBlockSize + 8);
    Bytes want = calendar;
    if (audioBlock[b]) want[1] |= 0x80;
    want.push_back(gaps[b]);
    want.push_back(1);
    EXPECT_EQ(header, want);
  }
  // A block holds one kind: the video frame opens block 0, the audio packet block 1, and
  // their rests continue in blocks 2 and 3.
  EXPECT_EQ(Bytes(file.begin() + 8, file.begin() + 12), (Bytes{0x00, 0x00, 0x01, 0xF8}));
  EXPECT_EQ(Bytes(file.begin() + kBlockSize + 8, file.begin() + kBlockSize + 12), (Bytes{0x00, 0x00, 0x01, 0xFA}));
  EXPECT_EQ(file[3 * kBlockSize + 8 + 916], 0) << "the audio rest is padded with zeros";
  EXPECT_EQ(file[8 + 4], 0xA8) << "format 0 keeps the key bit and the scale in byte 4";
}

TEST(RecordingWriter, Format0HeaderWhenTheLocalTimeIsUnknown) {
  std::mt19937 rng(6);
  Recording rec(0, 8);
  rec.writer.SetClock([] { return INT64_MAX; });
  ASSERT_EQ(rec.Video(NetFrame(true, 2, kBlockPayloadSize, rng)), 1);
  const Bytes file = rec.Close();
  ASSERT_GE(file.size(), kBlockSize);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), (Bytes{48, 0, 0, 255, 255, 255, 2, 1}));
}

TEST(RecordingWriter, RecordingLifecycle) {
  std::mt19937 rng(7);
  test::TempDir dir;
  RecordingWriter w;
  EXPECT_EQ(w.Configure(2, 5, 16), 1);
  EXPECT_EQ(w.Configure(2, 7, 8), 0) << "an unknown format changes nothing";
  EXPECT_EQ(w.Configure(-1, 5, 8), 0);
  Bytes f = NetFrame(true, 40, 100, rng);
  EXPECT_EQ(w.WriteVideo(f.data(), 107), 0) << "nothing open";
  EXPECT_EQ(w.OpenRecording(dir.File("missing/rec.QRF")), 0);
  EXPECT_EQ(w.IsRecording(), 0);
  EXPECT_EQ(w.WriteVideo(f.data(), 107), 0);

  ASSERT_EQ(w.OpenRecording(dir.File("a.QRF")), 1);
  EXPECT_EQ(w.OpenRecording(dir.File("b.QRF")), 0) << "a running recording is not replaced";
  EXPECT_EQ(w.IsRecording(), 1);

  // Frames before the first key picture are not written but still count.
  Bytes audio = test::RandomBody(rng, 100);
  EXPECT_EQ(w.WriteAudio(audio.data(), 100), 0);
  Bytes nonKey = NetFrame(false, 41, 100, rng);
  EXPECT_EQ(w.WriteVideo(nonKey.data(), 107), 0);
  EXPECT_EQ(w.GetCurrentCounter(), 41);
  EXPECT_EQ(w.GetTotal(), 0u);

  // Too short to hold a counter: refused, nothing changes.
  Bytes shortFrame = {0x00, 0x00, 0x01, 0xF8, 0x80, 0x12};
  EXPECT_EQ(w.WriteVideo(shortFrame.data(), 6), 0);
  EXPECT_EQ(shortFrame, (Bytes{0x00, 0x00, 0x01, 0xF8, 0x80, 0x12}));
  EXPECT_EQ(w.GetCurrentCounter(), 41);
  EXPECT_EQ(w.GetPreviousCounter(), 0);
  EXPECT_FALSE(w.IsStarted());

  Bytes key = NetFrame(true, 45, 100, rng);
  EXPECT_EQ(w.WriteVideo(key.data(), 107), 1);
  EXPECT_EQ(w.WriteAudio(audio.data(), 100), 1);
  w.CloseRecording();
  EXPECT_EQ(w.IsRecording(), 0);
  EXPECT_EQ(w.WriteAudio(audio.data(), 100), 0);

  // A new recording starts over at its first key picture; its first gap is measured from the
  // last frame of the one before.
  ASSERT_EQ(w.OpenRecording(dir.File("b.QRF")), 1);
  EXPECT_FALSE(w.IsStarted());
  EXPECT_EQ(w.GetTotal(), 0u);
  Bytes next = NetFrame(true, 50, 100, rng);
  EXPECT_EQ(w.WriteVideo(next.data(), 107), 1);
  EXPECT_EQ(w.GetGap(), 5u);
  w.CloseRecording();
}

TEST(RecordingWriter, AFullDiskEndsTheRecording) {
  std::mt19937 rng(8);
  RecordingWriter w;
  w.Configure(2, 5, 16);
  for (size_t body : {size_t{100}, size_t{9000}}) {
    SCOPED_TRACE(body);
    ASSERT_EQ(w.OpenRecording("/dev/full"), 1);
    Bytes f = NetFrame(true, 1, body, rng);
    const int taken = w.WriteVideo(f.data(), static_cast<uint32_t>(f.size()));
    if (body < kBlockPayloadSize) {
      // Held in the open block until it fills or the recording closes.
      EXPECT_EQ(taken, 1);
      w.CloseRecording();
    } else {
      EXPECT_EQ(taken, 0);
      EXPECT_EQ(w.WriteAudio(f.data(), 10), 0);
    }
    EXPECT_TRUE(w.WriteFailed());
    EXPECT_EQ(w.FailureReason(), std::strerror(ENOSPC));
    EXPECT_EQ(w.IsRecording(), 0);
    w.CloseRecording();  // nothing left to do
    // A recording that wrote nothing removes its empty file, but a device is never removed.
    struct stat st {};
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
  }
}

// A recording that never wrote a block (no key picture came, or the disk refused the first)
// leaves no empty file; one that wrote keeps its whole blocks.
TEST(RecordingWriter, AnEmptyRecordingLeavesNoFile) {
  test::TempDir dir;
  std::mt19937 rng(10);
  RecordingWriter w;
  w.Configure(2, 5, 16);
  const std::string empty = dir.File("empty.QRF");
  ASSERT_EQ(w.OpenRecording(empty), 1);
  Bytes before = NetFrame(false, 1, 9000, rng);  // not a key picture: not written
  w.WriteVideo(before.data(), static_cast<uint32_t>(before.size()));
  w.CloseRecording();
  EXPECT_FALSE(std::filesystem::exists(empty));

  const std::string kept = dir.File("kept.QRF");
  ASSERT_EQ(w.OpenRecording(kept), 1);
  Bytes key = NetFrame(true, 2, 9000, rng);
  ASSERT_EQ(w.WriteVideo(key.data(), static_cast<uint32_t>(key.size())), 1);
  w.CloseRecording();
  ASSERT_TRUE(std::filesystem::exists(kept));
  EXPECT_EQ(std::filesystem::file_size(kept) % kBlockSize, 0u);
  EXPECT_GT(std::filesystem::file_size(kept), 0u);
}

// A file size limit cuts a block in half; the recording must end as whole blocks that play.
TEST(RecordingWriter, ASizeLimitLeavesAPlayableFile) {
  test::TempDir dir;
  const std::string path = dir.File("rec.QRF");
  constexpr rlim_t kLimit = 5 * kBlockSize + 1000;
  std::mt19937 rng(9);
  const Session session = MakeSession(rng, 40);

  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{kLimit, kLimit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
    RecordingWriter w;
    w.Configure(2, 5, 16);
    if (w.OpenRecording(path) != 1) _exit(4);
    for (size_t i = 0; i < session.items.size(); ++i) {
      Bytes item = session.items[i];
      const int taken = session.isAudio[i] ? w.WriteAudio(item.data(), static_cast<uint32_t>(item.size()))
                                           : w.WriteVideo(item.data(), static_cast<uint32_t>(item.size()));
      if (taken == 0 && w.IsStarted()) _exit(w.WriteFailed() && w.IsRecording() == 0 ? 0 : 5);
    }
    _exit(6);  // never reached the limit
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  const std::string file = test::ReadAll(path);
  EXPECT_EQ(file.size(), 5 * kBlockSize);
  // What plays is the start of what was recorded.
  std::vector<Delivery> expected;
  bool started = false;
  for (size_t i = 0; i < session.items.size(); ++i) {
    Bytes item = session.items[i];
    if (session.isAudio[i]) {
      if (started) expected.push_back({Bytes(item.begin() + 2, item.end()), true});
      continue;
    }
    started = started || (item[4] & 0x80);
    if (item[4] & 0x80) item[3] = 0xF9;
    item[4] = static_cast<uint8_t>((item[4] << 1) & 0xF0);
    item[5] &= 0x07;
    if (started) expected.push_back({item, false});
  }
  const auto played = PlayBack(path, 5);
  ASSERT_FALSE(played.empty());
  ASSERT_LT(played.size(), expected.size());
  for (size_t i = 0; i < played.size(); ++i) ASSERT_EQ(played[i], expected[i]) << "frame " << i;
}

}  // namespace
}  // namespace orvane::stream
