// Synthesized recordings read back the way the player reads them: block by block through
// the recording source, frame by frame through the decoder; and the network-stream form
// cut at its start codes the way the network client cuts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "codec/encode_temp_path.h"
#include "codec/encode/alaw.h"
#include "codec/encode/synth.h"
#include "codec/video_decoder.h"
#include "stream/frame_time.h"
#include "stream/recording_source.h"

namespace orvane::codec::encode {
namespace {

// What the observer saw for each video frame, in output order: the coded bytes, the header, and
// the encoder's reconstructed picture.
struct Written {
  std::vector<std::vector<uint8_t>> frames;
  std::vector<FrameHeader> headers;
  std::vector<std::vector<uint8_t>> pictures;
};

// The observer copies PictureSize(height) bytes of the picture instead of keeping the pointer it
// is given.
SynthVideoObserver Keep(Written* w, int height) {
  return [w, height](const std::vector<uint8_t>& frame, const FrameHeader& h, const uint8_t* picture) {
    w->frames.push_back(frame);
    w->headers.push_back(h);
    w->pictures.emplace_back(picture, picture + PictureSize(height));
  };
}

TEST(EncodeRecording, EveryFrameComesBackThroughTheSourceAndDecodes) {
  SynthOptions o;
  o.channels = 5;
  o.seconds = 2;
  o.height = 224;
  o.quantiser = 5;
  o.audioChannels = 4;
  o.picturesPerVisit = 3;
  const std::string path = TempPath("recording.qrf");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  Written w;
  SynthSummary sum;
  std::string error;
  // The writer reports success only when fwrite took all n bytes, so a short write stops
  // Synthesize.
  ASSERT_EQ(Synthesize(o, [f](const uint8_t* p, size_t n) { return std::fwrite(p, 1, n, f) == n; }, &sum, &error,
                       Keep(&w, o.height)),
            SynthStatus::kOk)
      << error;
  std::fclose(f);
  // Whole 4096-byte blocks, as the recording source expects.
  EXPECT_EQ(sum.bytes % 4096, 0u);
  EXPECT_GT(sum.skippedMacroblocks, 0);
  ASSERT_EQ(static_cast<int>(w.frames.size()), sum.videoFrames);

  stream::RecordingSource source;
  ASSERT_EQ(source.Open(path, 0), 1);
  source.SetVideoFormat(5);
  VideoDecoder dec;
  dec.Init(5);
  dec.SetIdct(IdctKind::Portable);
  std::vector<uint8_t> buffer(stream::kMaxFrameSize), picture(414720, 0);
  size_t video = 0;
  // audioBytes is indexed by LastAudioKind, with one slot for each of the four audio channels.
  int audioBytes[4] = {}, duals = 0, halfAbsent = 0, peak = 0;
  stream::FrameTime first, last;
  // The first frame read must carry o.startTime converted to frame time.
  stream::BlockTimeToFrameTime(o.startTime, &first);
  bool sawFirst = false;
  for (;;) {
    uint32_t n = 0;
    if (!stream::ReadOrEnd(source, buffer.data(), false, &n)) break;
    // A read of zero bytes delivers no frame and is only skipped.
    if (n == 0) continue;
    // Five channels set bits 0 to 4, which is 0x1F.
    EXPECT_EQ(source.GetChannelMask(), 0x1F);
    EXPECT_EQ(source.GetGap(), 1);
    stream::FrameTime t;
    ASSERT_EQ(source.GetFrameTime(&t), 1);
    if (!sawFirst) {
      EXPECT_EQ(std::memcmp(&t, &first, sizeof t), 0);
      sawFirst = true;
    }
    last = t;
    if (source.LastFrameIsAudio()) {
      // Every audio frame is 320 bytes. Two seconds at 16000 bytes each per kind is 32000 bytes,
      // which is 100 frames per kind.
      EXPECT_EQ(n, 320u);
      audioBytes[source.LastAudioKind()] += static_cast<int>(n);
      // Tracks the largest decoded A-law magnitude, which must land between 7000 and 8500 below.
      for (uint32_t i = 0; i < n; ++i) peak = std::max(peak, std::abs(static_cast<int>(AlawToLinear(buffer[i]))));
      continue;
    }
    ASSERT_LT(video, w.frames.size());
    // Each video frame must come back byte-identical, and decode to exactly the picture the
    // encoder reconstructed.
    ASSERT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + n), w.frames[video]) << "frame " << video;
    ASSERT_NE(dec.ParseFrame(buffer.data(), n), 0u) << "frame " << video;
    ASSERT_EQ(dec.DecodeFrame(buffer.data(), n, picture.data()), 1) << "frame " << video;
    ASSERT_EQ(0, std::memcmp(picture.data(), w.pictures[video].data(), w.pictures[video].size())) << "frame " << video;
    const FrameHeader& h = w.headers[video];
    EXPECT_EQ(dec.channelA, h.channel);
    EXPECT_EQ(dec.allBlocksCoded, h.key ? 1 : 0);
    EXPECT_EQ(dec.dualChannel, h.dual ? 1 : 0);
    if (dec.dualChannel) {
      ++duals;
      EXPECT_EQ(dec.channelB, h.channelB);
      halfAbsent += dec.channelBAbsent;
    }
    ++video;
  }
  // The last picture is delivered too: the recording closes it with a start code.
  EXPECT_EQ(video, w.frames.size());
  EXPECT_EQ(duals, sum.dualFrames);
  EXPECT_GT(duals, 0);
  EXPECT_GT(halfAbsent, 0);  // channel 4 has no partner
  for (const int bytes : audioBytes) EXPECT_EQ(bytes, 2 * 16000);
  EXPECT_GT(peak, 7000);
  EXPECT_LE(peak, 8500);
  // For a two-second recording, the last timestamp lies at most two seconds after the first.
  EXPECT_LE(last.second, first.second + 2);

  // Backward, every picture is found again.
  size_t backward = 0;
  for (;;) {
    uint32_t n = 0;
    // With the backward flag the source must yield the same video frames in reverse order.
    if (!stream::ReadOrEnd(source, buffer.data(), true, &n)) break;
    if (n != 0 && !source.LastFrameIsAudio()) {
      ASSERT_LT(backward, w.frames.size());
      EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + n), w.frames[w.frames.size() - 1 - backward]);
      ++backward;
    }
  }
  EXPECT_EQ(backward, w.frames.size());
  source.Close();
  std::remove(path.c_str());
}

TEST(EncodeRecording, NetworkStreamCutsIntoFormat2FramesAndAudioPackets) {
  SynthOptions o;
  o.network = true;
  o.seconds = 1;
  o.height = 272;
  o.picturesPerVisit = 5;
  o.gap = 2;
  // Three audio channels are asked for, but only one audio stream appears in the output.
  o.audioChannels = 3;  // the live stream carries one
  std::vector<uint8_t> stream;
  Written w;
  std::string error;
  SynthSummary sum;
  ASSERT_EQ(Synthesize(o, [&](const uint8_t* p, size_t n) { stream.insert(stream.end(), p, p + n); return true; },
                       &sum, &error, Keep(&w, o.height)),
            SynthStatus::kOk)
      << error;
  // The summary's byte count must equal everything the writer received.
  EXPECT_EQ(sum.bytes, stream.size());
  // Cut where the network client would: at every 00 00 01 Fx. Only F8 and FA may occur.
  std::vector<size_t> cuts;
  // Scans every byte position. A cut is recorded at the first zero of each 00 00 01 Fx sequence.
  for (size_t i = 3; i < stream.size(); ++i)
    if (stream[i - 3] == 0 && stream[i - 2] == 0 && stream[i - 1] == 1 && (stream[i] & 0xF0) == 0xF0) {
      ASSERT_TRUE(stream[i] == 0xF8 || stream[i] == 0xFA) << "start code " << int(stream[i]) << " at " << i;
      cuts.push_back(i - 3);
    }
  ASSERT_FALSE(cuts.empty());
  // The stream must open with a start code, or the bytes before the first cut would be dropped.
  ASSERT_EQ(cuts[0], 0u);
  // The stream's end is added as the final cut, so the last item runs to the end.
  cuts.push_back(stream.size());
  VideoDecoder dec, recorded;
  // The live stream is decoded as format 2. Its converted copy is decoded as format 5, the
  // recording format.
  dec.Init(2);
  dec.SetIdct(IdctKind::Portable);
  recorded.Init(5);
  recorded.SetIdct(IdctKind::Portable);
  std::vector<uint8_t> picture(414720, 0), recordedPicture(414720, 0);
  size_t video = 0;
  int audio = 0;
  for (size_t c = 0; c + 1 < cuts.size(); ++c) {
    const std::vector<uint8_t> item(stream.begin() + static_cast<long>(cuts[c]), stream.begin() + static_cast<long>(cuts[c + 1]));
    if (item[3] == 0xFA) {
      // An audio packet is the 4-byte start code, 2 more bytes, and 320 sample bytes, 326 in
      // total.
      EXPECT_EQ(item.size(), 4u + 2u + 320u);
      ++audio;
      continue;
    }
    ASSERT_LT(video, w.frames.size());
    EXPECT_EQ(item, w.frames[video]);
    ASSERT_NE(dec.ParseFrame(item.data(), static_cast<uint32_t>(item.size())), 0u);
    ASSERT_EQ(dec.DecodeFrame(item.data(), static_cast<uint32_t>(item.size()), picture.data()), 1);
    EXPECT_EQ(0, std::memcmp(picture.data(), w.pictures[video].data(), w.pictures[video].size())) << video;
    // With picturesPerVisit = 5, video items 0, 5, 10 and so on are the key pictures.
    EXPECT_EQ(dec.allBlocksCoded, video % 5 == 0 ? 1 : 0);
    // The sequence value must be twice the video index, for example 10 for item 5.
    EXPECT_EQ(dec.sequenceValue, 2 * video);
    EXPECT_EQ(dec.GetHeight(), 272);
    // A local recording of the live stream turns the frame into the recording convention
    // (F9 for key pictures, scale moved to the high nibble, channel 0, byte 5 masked); the
    // same picture must come out of it.
    std::vector<uint8_t> rec = item;
    // Traced on byte 4 = 0xA8: bit 7 is set, so byte 3 becomes F9. Then (0xA8 << 1) & 0xF0 gives
    // 0x50, which leaves 0 in the low nibble.
    if (rec[4] & 0x80) rec[3] = 0xF9;
    rec[4] = static_cast<uint8_t>((rec[4] << 1) & 0xF0);
    rec[5] &= 0x07;
    ASSERT_NE(recorded.ParseFrame(rec.data(), static_cast<uint32_t>(rec.size())), 0u);
    ASSERT_EQ(recorded.DecodeFrame(rec.data(), static_cast<uint32_t>(rec.size()), recordedPicture.data()), 1);
    EXPECT_EQ(recorded.dualChannel, 0);
    EXPECT_EQ(0, std::memcmp(recordedPicture.data(), picture.data(), w.pictures[video].size())) << video;
    ++video;
  }
  EXPECT_EQ(video, w.frames.size());
  // One second of one audio channel is 16000 bytes, which is 50 packets of 320.
  EXPECT_EQ(audio, 16000 / 320);
}

TEST(EncodeRecording, BadOptionsAndInputsAreRefused) {
  auto run = [](const SynthOptions& o, std::string* error) {
    // The writer accepts everything and no summary is requested, so only the option checks and
    // input checks can fail.
    return Synthesize(o, [](const uint8_t*, size_t) { return true; }, nullptr, error);
  };
  std::string error;
  struct Case {
    const char* what;
    SynthOptions options;
    SynthStatus status;
  };
  SynthOptions base;
  base.seconds = 1;
  std::vector<Case> cases;
  // Each case starts from a valid one-second base and changes exactly one field.
  auto add = [&](const char* what, auto change, SynthStatus st) {
    SynthOptions o = base;
    change(o);
    cases.push_back({what, o, st});
  };
  add("channels", [](SynthOptions& o) { o.channels = 17; }, SynthStatus::kBadOptions);
  add("height", [](SynthOptions& o) { o.height = 240; }, SynthStatus::kBadOptions);
  add("quantiser", [](SynthOptions& o) { o.quantiser = 0; }, SynthStatus::kBadOptions);
  add("audio", [](SynthOptions& o) { o.audioChannels = 5; }, SynthStatus::kBadOptions);
  add("gap", [](SynthOptions& o) { o.gap = 128; }, SynthStatus::kBadOptions);
  add("missing clip", [](SynthOptions& o) { o.y4mPath = TempPath("nothing_here.y4m"); },
      SynthStatus::kInputError);
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.options, &error), c.status) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  // Valid options with a writer that always fails must give kWriteError.
  EXPECT_EQ(Synthesize(base, [](const uint8_t*, size_t) { return false; }, nullptr, &error), SynthStatus::kWriteError);
}

}  // namespace
}  // namespace orvane::codec::encode
