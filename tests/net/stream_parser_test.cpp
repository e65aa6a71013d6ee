// The recorder's stream cut into video frames, audio packets and control messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "loopback_peer.h"
#include "net/net_client.h"

namespace orvane::net {
namespace {

// The string is built with an explicit length of 3 because it starts with NUL bytes, where a plain
// C-string constructor would stop.
std::string Code(int last) { return std::string("\x00\x00\x01", 3) + static_cast<char>(last); }
const std::string kVideo = Code(0xF8);
const std::string kVideoToo = Code(0xF9);
const std::string kAudio = Code(0xFA);
const std::string kControl = Code(0xFE);

// `n` payload bytes that never form a start code.
std::string Payload(size_t n, int seed) {
  std::string s;
  // Each byte is 0x10 + (seed + 3i) % 0xE0, so it lies in 0x10..0xEF and is never 0x00 or 0x01.
  // With seed 1 the bytes run 0x11, 0x14, 0x17, so no start code can appear by chance.
  for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(0x10 + (seed + i * 3) % 0xE0));
  return s;
}

struct Case {
  const char* what;
  // With piece 0 each string is one FeedStream call, so a case can place a split exactly where it
  // wants.
  std::vector<std::string> feeds;
  std::vector<std::string> video;  // expected frames, in order
  std::vector<std::string> audio;  // expected packets, in order
  std::vector<uint32_t> messages;  // expected posted messages, in order
  std::vector<uint16_t> status;    // expected status values (empty: all still 0)
};

std::vector<Case> Cases() {
  const std::string p2000 = Payload(2000, 1);
  const std::string a = Payload(50, 2), b = Payload(50, 3);
  const std::string s320 = Payload(320, 4), s100 = Payload(100, 5), s60 = Payload(60, 6);
  // The length field 0800 (2048) counts the whole message: 4 start-code bytes, 4 for the length, 4
  // for the type and the 2036 filler bytes here.
  const std::string big(2048 - 12, 'x');
  return {
      {"a video frame ends at the next video start code and keeps its own",
       {kVideo + p2000 + kVideo}, {kVideo + p2000}, {}, {}, {}},
      {"an audio packet loses its first two bytes and never carries the start code",
       {kAudio + "zz" + s320 + kVideoToo}, {}, {s320}, {}, {}},
      {"a start code split across two feeds",
       {kVideo + a + std::string("\x00\x00", 2), std::string("\x01\xF9", 2) + b + kVideo},
       {kVideo + a, kVideoToo + b}, {}, {}, {}},
      {"a control message inside a video frame is cut out; its start code stays",
       {kVideo + a + kControl + "000C0005" + b + kVideo}, {kVideo + a + kControl + b}, {}, {}, {}},
      {"audio in between: the frame keeps the bytes before the audio start code",
       {kVideo + a + kAudio + "zz" + s100 + kVideoToo + b + kVideo},
       {kVideo + a, kVideoToo + b}, {s100}, {}, {}},
      {"a control message ends an audio packet; the next packet loses two bytes again",
       {kAudio + "zz" + s100 + kControl + "000C0006" + "yy" + s60 + kVideo}, {}, {s100, s60}, {}, {}},
      {"an audio start code followed at once by another start code queues nothing",
       {kAudio + kAudio + "zz" + s60 + kVideo}, {}, {s60}, {}, {}},
      {"a status message sets all five values",
       {kControl + "00200008" + "0001" "0002" "00ab" "FFFF" "0005"}, {}, {},
       {platform::MSG_DVR_STATUS}, {1, 2, 0xAB, 0xFFFF, 5}},
      {"a status value message sets the last value",
       {kControl + "00200008" + "0001" "0002" "0003" "0004" "0005", kControl + "00100007" + "0042"},
       {}, {}, {platform::MSG_DVR_STATUS, platform::MSG_DVR_STATUS}, {1, 2, 3, 4, 0x42}},
      {"the recorder ends the session", {kControl + "000C000B"}, {}, {},
       {platform::MSG_SERVER_CLOSED}, {}},
      {"a status message too short for five values is ignored",
       {kControl + "00100008" + "0001"}, {}, {}, {}, {}},
      {"a message longer than the buffer is dropped and the next one is read",
       {kControl + "0800" + "0008" + big, kControl + "000C000B"}, {}, {},
       {platform::MSG_SERVER_CLOSED}, {}},
      {"slice start codes, other codes and stray 01 bytes stay in the frame",
       {kVideo + std::string("\x01\x00\x01\x00\x00\x01\x05", 7) + a + std::string("\x00\x00\x01\xE0\x01", 5) + kVideo},
       {kVideo + std::string("\x01\x00\x01\x00\x00\x01\x05", 7) + a + std::string("\x00\x00\x01\xE0\x01", 5)}, {}, {}, {}},
      {"an audio packet longer than its buffer is cut at the buffer's end",
       {kAudio + "zz" + Payload(5000, 8) + kVideo}, {}, {Payload(5000, 8).substr(0, 4096 - 4)}, {}, {}},
      {"a start code inside an overlong message starts over",
       {kControl + "FFFF" + "000B" + Payload(1500, 7) + kControl + "000C000B"}, {}, {},
       {platform::MSG_SERVER_CLOSED}, {}},
  };
}

struct Result {
  std::vector<std::string> video, audio;
  std::vector<uint32_t> messages;
  std::vector<uint16_t> status;
  // Holds the first video frame's 32 info bytes, kept for the test that decodes them.
  std::string firstVideoInfo;
};

// Feeds each string whole (piece 0), or the whole stream in pieces of `piece` bytes, as receives
// of any size may cut it.
Result Parse(const std::vector<std::string>& feeds, size_t piece) {
  test::RecordedMessages messages;
  // A fresh client per call, so no parser state carries over between cases or piece sizes.
  NetClient client;
  client.SetNotifyWindow(&messages);
  std::string all;
  for (const std::string& f : feeds) {
    if (piece == 0) client.FeedStream(reinterpret_cast<const uint8_t*>(f.data()), f.size());
    all += f;
  }
  // With a piece size, the joined stream is re-cut at fixed offsets, ignoring the case's own feed
  // boundaries; 10 bytes in pieces of 3 go in as 3, 3, 3 and 1.
  if (piece != 0)
    for (size_t i = 0; i < all.size(); i += piece)
      client.FeedStream(reinterpret_cast<const uint8_t*>(all.data()) + i, std::min(piece, all.size() - i));
  Result r;
  // The records are sized to the client's buffers so Get can copy any queued frame or packet
  // whole.
  stream::FrameRecord v(NetClient::kVideoBufferSize), a(NetClient::kAudioBufferSize);
  // Get returns 0 once the queue is empty, so these loops drain it in order.
  while (client.VideoQueue().Get(&v) != 0) {
    r.video.emplace_back(reinterpret_cast<const char*>(v.data.get()), v.length);
    if (r.firstVideoInfo.empty()) r.firstVideoInfo.assign(reinterpret_cast<const char*>(v.info), 32);
  }
  while (client.AudioQueue().Get(&a) != 0)
    r.audio.emplace_back(reinterpret_cast<const char*>(a.data.get()), a.length);
  r.messages = messages.Get();
  // All five values are read even without a status message, so they can be compared against zeros.
  for (int i = 0; i < 5; ++i) r.status.push_back(client.GetDvrStatus(i));
  return r;
}

TEST(StreamParser, Cases) {
  for (const Case& c : Cases()) {
    // Pieces of 1, 2 and 3 bytes split every start code and header at each offset; 1460 is about
    // one TCP segment's payload on Ethernet.
    for (size_t piece : {0, 1, 2, 3, 5, 7, 1460}) {
      SCOPED_TRACE(std::string(c.what) + " (fed in pieces of " + std::to_string(piece) + ")");
      const Result r = Parse(c.feeds, piece);
      // Sizes are asserted first so the loops below never index past the shorter vector.
      ASSERT_EQ(r.video.size(), c.video.size());
      for (size_t i = 0; i < c.video.size(); ++i) EXPECT_EQ(r.video[i], c.video[i]) << "frame " << i;
      ASSERT_EQ(r.audio.size(), c.audio.size());
      for (size_t i = 0; i < c.audio.size(); ++i) EXPECT_EQ(r.audio[i], c.audio[i]) << "packet " << i;
      EXPECT_EQ(r.messages, c.messages);
      EXPECT_EQ(r.status, c.status.empty() ? std::vector<uint16_t>(5, 0) : c.status);
    }
  }
}

TEST(StreamParser, VideoFrameLengthAndInfo) {
  const Result r = Parse({kVideo + Payload(2000, 9) + kVideo}, 0);
  ASSERT_EQ(r.video.size(), 1u);
  // 2004 is the 4-byte start code plus 2000 payload bytes; the closing start code opens the next
  // frame and stays out of this one.
  EXPECT_EQ(r.video[0].size(), 2004u);
  EXPECT_EQ(r.video[0].substr(0, 4), kVideo);
  stream::FrameTime t;
  // memcpy reads the struct out of the byte string without depending on its alignment.
  std::memcpy(&t, r.firstVideoInfo.data(), sizeof t);
  EXPECT_EQ(t.year, 2008);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.hour, 10);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 0);
  uint16_t at16, at24;
  // The 16-bit values at offsets 16 and 24 of the info block are checked as raw fields.
  std::memcpy(&at16, r.firstVideoInfo.data() + 16, 2);
  std::memcpy(&at24, r.firstVideoInfo.data() + 24, 2);
  EXPECT_EQ(at16, 0);
  EXPECT_EQ(at24, 1);
}

// Frames larger than the assembly buffer are cut at its end, never written past it, and the
// full queue drops the frames it has no room for.
TEST(StreamParser, OverlongFrameAndFullQueue) {
  NetClient client;
  // The first frame is 5000 bytes longer than the assembly buffer. Twenty short frames follow, and
  // a final start code closes the last one, making 21 frames in all.
  std::string stream = kVideo + Payload(NetClient::kVideoBufferSize + 5000, 1);
  for (int i = 0; i < 20; ++i) stream += kVideo + Payload(10, i);
  stream += kVideo;
  client.FeedStream(reinterpret_cast<const uint8_t*>(stream.data()), stream.size());
  stream::FrameRecord v(NetClient::kVideoBufferSize);
  ASSERT_NE(client.VideoQueue().Get(&v), 0);
  // The cut frame holds four bytes less than the buffer size, just as the overlong audio case
  // expects 4096 - 4.
  EXPECT_EQ(v.length, NetClient::kVideoBufferSize - 4);
  int more = 0;
  while (client.VideoQueue().Get(&v) != 0) ++more;
  EXPECT_EQ(more, 15) << "sixteen buffers; the rest were dropped";
}

}  // namespace
}  // namespace orvane::net
