// The wave output's ring against a device whose clock the test moves by hand.
#include "audio/wave_output.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "audio/audio_decoder.h"
#include "audio/g711.h"
#include "audio/manual_audio_device.h"
#include "message_capture.h"

namespace orvane::audio {
namespace {

using Bytes = std::vector<uint8_t>;

// The WaveFormat that AudioDecoder gives for that code at 16000 Hz, so the output is opened with
// exactly what decoding would produce.
WaveFormat FormatOf(int code) {
  WaveFormat f;
  AudioDecoder().SetFormat(code, 16000, &f);
  return f;
}

// Deterministic bytes that differ from their neighbours. The i >> 8 term shifts the pattern every
// 256 bytes, so a misplaced 256-byte block would not match.
Bytes Pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 3 + (i >> 8));
  return b;
}

Bytes Join(const Bytes& a, const Bytes& b) {
  Bytes r = a;
  r.insert(r.end(), b.begin(), b.end());
  return r;
}

Bytes Slice(const Bytes& b, size_t from, size_t to) { return Bytes(b.begin() + from, b.begin() + to); }

// Reference A-law expansion: each code becomes its kAlawTable sample, low byte first, as WriteAlaw
// is expected to store it.
Bytes Expand(const Bytes& alaw) {
  Bytes pcm;
  for (uint8_t code : alaw) {
    const auto s = static_cast<uint16_t>(kAlawTable[code]);
    pcm.push_back(static_cast<uint8_t>(s & 0xFF));
    pcm.push_back(static_cast<uint8_t>(s >> 8));
  }
  return pcm;
}

// WaveOutput owns the ManualAudioDevice, and the test keeps a raw pointer to it that stays valid
// while out lives. messages is declared first, so its sink is installed before out is built and
// removed only after out is destroyed.
class WaveOutputTest : public ::testing::Test {
 protected:
  WaveOutputTest() {
    auto owned = std::make_unique<ManualAudioDevice>();
    device = owned.get();
    out = std::make_unique<WaveOutput>(std::move(owned));
  }

  bool OpenAndStart(int code = kAlaw) { return out->Open(FormatOf(code)) && out->Start(); }
  bool Write(const Bytes& b) { return out->WritePcm(b.data(), static_cast<uint32_t>(b.size())); }
  bool WriteAlaw(const Bytes& b) { return out->WriteAlaw(b.data(), static_cast<uint32_t>(b.size())); }

  testing::MessageCapture messages;
  ManualAudioDevice* device = nullptr;
  std::unique_ptr<WaveOutput> out;
};

TEST_F(WaveOutputTest, OpenTakesTheFormat) {
  ASSERT_TRUE(OpenAndStart());
  EXPECT_TRUE(out->IsOpen());
  EXPECT_EQ(out->GetSampleRate(), 16000);
  EXPECT_EQ(out->GetBitsPerSample(), 16);
  EXPECT_EQ(device->Format().blockAlign, 2);
  EXPECT_TRUE(device->Looping());
  EXPECT_TRUE(messages.texts.empty());
}

// The ring holds 8192 bytes, and a write is taken only if the waiting bytes, the write and a
// 1024-byte gap all fit. A-law counts double, so 84 codes (168 bytes) fit after 7000 waiting and
// 100 codes (200 bytes) do not.
TEST_F(WaveOutputTest, KeepsAGapOf1024BytesAheadOfThePlayPosition) {
  struct Case {
    const char* name;
    uint32_t waiting;  // written before
    uint32_t played;   // then played
    bool alaw;
    uint32_t length;   // bytes of PCM or A-law codes
    bool accepted;
  };
  const Case cases[] = {
      {"7000 + 200 + 1024 > 8192", 7000, 0, false, 200, false},
      {"7000 + 168 + 1024 = 8192", 7000, 0, false, 168, true},
      {"played bytes make room", 7000, 32, false, 200, true},
      {"not quite enough played", 7000, 30, false, 200, false},
      {"A-law needs twice its count", 7000, 0, true, 100, false},
      {"A-law that fits", 7000, 0, true, 84, true},
      {"empty ring takes 7168", 0, 0, false, 7168, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(OpenAndStart());
    ASSERT_TRUE(Write(Pattern(c.waiting, 1)));
    // Played bytes free room: with 32 played, 6968 + 200 + 1024 = 8192 fits, while 30 played
    // leaves it 2 bytes over.
    device->Advance(c.played);
    const Bytes data = Pattern(c.length, 9);
    EXPECT_EQ(c.alaw ? WriteAlaw(data) : Write(data), c.accepted);
    // GetBuffered is the waiting count the write measured before adding its own bytes, so it stays
    // waiting - played whether or not the write was taken.
    EXPECT_EQ(out->GetBuffered(), c.waiting - c.played);
    const uint32_t added = c.accepted ? c.length * (c.alaw ? 2 : 1) : 0;
    EXPECT_EQ(out->GetWritten(), c.waiting + added);
    EXPECT_EQ(out->GetWriteIndex(), out->GetWritten() % WaveOutput::kRingSize);
  }
}

// 6000 bytes are written and played first, so the next writes start at index 6000 and cross the
// end of the ring.
TEST_F(WaveOutputTest, WritesWrapAtTheRingEnd) {
  ASSERT_TRUE(OpenAndStart());
  const Bytes first = Pattern(6000, 1);
  ASSERT_TRUE(Write(first));
  EXPECT_EQ(device->Advance(6000), first);

  const Bytes pcm = Pattern(3000, 50);  // 6000..9000: crosses the end
  ASSERT_TRUE(Write(pcm));
  EXPECT_EQ(out->GetWriteIndex(), 9000u - 8192u);
  const Bytes alaw = Pattern(2000, 90);  // 4000 bytes, 9000..13000
  ASSERT_TRUE(WriteAlaw(alaw));
  EXPECT_EQ(out->GetWriteIndex(), 13000u - 8192u);
  // The 7000 bytes played from 6000 to 13000 return the PCM and then the expanded A-law, in order,
  // despite the wrap.
  EXPECT_EQ(device->Advance(7000), Join(pcm, Expand(alaw)));
}

// SetVolume takes a 16-bit level and the device gets it in both halves (0x8000 → 0x80008000). Mute
// sets the device level to 0, while GetVolume keeps the stored level.
TEST_F(WaveOutputTest, VolumeGoesToBothChannelsAndMuteSilences) {
  ASSERT_TRUE(OpenAndStart());
  out->SetVolume(0x8000);
  EXPECT_EQ(device->Volume(), 0x80008000u);
  EXPECT_EQ(out->GetVolume(), 0x8000);

  out->SetMute(true);
  EXPECT_TRUE(out->GetMute());
  EXPECT_EQ(device->Volume(), 0u);
  EXPECT_EQ(out->GetVolume(), 0x8000) << "muting keeps the level";
  const Bytes loud = {0xE8, 0x03, 0xE8, 0x03};  // two samples of 1000
  ASSERT_TRUE(Write(loud));
  EXPECT_EQ(device->Advance(2), Bytes(2, 0)) << "nothing is heard while muted";

  out->SetVolume(0x4000);
  EXPECT_EQ(device->Volume(), 0u) << "a level set while muted waits for unmuting";
  EXPECT_EQ(out->GetVolume(), 0x4000);
  out->SetVolume(0x8000);
  out->SetMute(false);
  EXPECT_FALSE(out->GetMute());
  EXPECT_EQ(device->Volume(), 0x80008000u);
  // 1000 at half level is 500, which is 0x01F4.
  EXPECT_EQ(device->Advance(2), (Bytes{0xF4, 0x01})) << "1000 at half level";
}

// The device plays past the written bytes. Sync then moves written up to the device position
// (2000) and pauses the device, which resumes only once 1024 bytes wait ahead of it.
TEST_F(WaveOutputTest, OvertakenWriterMovesUpPausesAndRestartsAt1024) {
  ASSERT_TRUE(OpenAndStart());
  ASSERT_TRUE(Write(Pattern(640, 1)));
  device->Advance(2000);  // the device runs past the 640 bytes written
  ASSERT_TRUE(Write(Pattern(100, 2)));  // lands behind the play position
  // Reads 0 rather than a wrapped count when the play position is ahead of the writer.
  EXPECT_EQ(out->GetBuffered(), 0u);

  out->Sync();
  EXPECT_EQ(out->GetWritten(), 2000u);
  EXPECT_EQ(out->GetWriteIndex(), 2000u);
  EXPECT_TRUE(out->IsPaused());
  EXPECT_TRUE(device->Paused());
  EXPECT_EQ(device->PauseCalls(), 1);

  const Bytes a = Pattern(640, 3);
  const Bytes b = Pattern(384, 4);
  ASSERT_TRUE(Write(a));
  out->Sync();
  EXPECT_TRUE(out->IsPaused()) << "640 bytes are not enough to restart";
  EXPECT_EQ(device->PauseCalls(), 1) << "a paused device is not paused again";
  EXPECT_EQ(device->Advance(64), Bytes(64, 0));
  // A paused device renders silence and stays at 2000.
  EXPECT_EQ(device->Position(), 2000u) << "paused devices do not move";

  ASSERT_TRUE(Write(b));
  out->Sync();
  EXPECT_FALSE(out->IsPaused());
  EXPECT_FALSE(device->Paused());
  EXPECT_EQ(device->ResumeCalls(), 1);
  // 640 + 384 = 1024 reaches the restart threshold; the device then plays a followed by b.
  EXPECT_EQ(device->Advance(1024), Join(a, b));
}

// The first pause sets written to the play position, dropping the 500 waiting bytes. The later
// pause for lack of data keeps them, so x's last 500 bytes still play before y.
TEST_F(WaveOutputTest, OnlyTheFirstPauseRebasesTheWriter) {
  ASSERT_TRUE(OpenAndStart());
  ASSERT_TRUE(Write(Pattern(1500, 1)));
  device->Advance(1000);
  out->Sync();  // 500 waiting: pause, and line the writer up with the device
  ASSERT_TRUE(out->IsPaused());
  EXPECT_EQ(out->GetWritten(), 1000u);

  const Bytes x = Pattern(2000, 2);
  ASSERT_TRUE(Write(x));
  out->Sync();
  ASSERT_FALSE(out->IsPaused());
  EXPECT_EQ(device->Advance(1500), Slice(x, 0, 1500));

  out->Sync();  // 500 waiting again: pause, but keep them
  ASSERT_TRUE(out->IsPaused());
  EXPECT_EQ(out->GetWritten(), 3000u);
  const Bytes y = Pattern(600, 3);
  ASSERT_TRUE(Write(y));
  out->Sync();
  // 500 left of x plus 600 of y makes 1100 waiting, more than 1024, so the device resumes.
  ASSERT_FALSE(out->IsPaused());
  EXPECT_EQ(device->Advance(1100), Join(Slice(x, 1500, 2000), y));
}

// The device's 32-bit byte position wraps after some 37 hours of play; the writer must still
// see that it is ahead, neither refusing everything nor overwriting unplayed bytes.
TEST_F(WaveOutputTest, PlayPositionWrapKeepsTheWriterAhead) {
  ASSERT_TRUE(OpenAndStart());
  // Each Sync that finds the device past the writer moves written up to the device position, so
  // written ends at 0xFFFFF000.
  device->SetPosition(0xFFFF0000u);
  out->Sync();  // the device is far past the writer: the writer moves up, the device pauses
  device->SetPosition(0xFFFFF000u);
  out->Sync();
  ASSERT_EQ(out->GetWritten(), 0xFFFFF000u);

  const Bytes a = Pattern(6000, 1);
  ASSERT_TRUE(Write(a));  // written wraps past 2^32, the position does not yet
  // 0xFFFFF000 + 6000 wraps modulo 2^32 to 6000 - 0x1000 = 1904.
  EXPECT_EQ(out->GetWritten(), 6000u - 0x1000u);
  out->Sync();
  ASSERT_FALSE(out->IsPaused());
  EXPECT_EQ(out->GetBuffered(), 6000u);
  // The waiting count is taken modulo 2^32: 1904 - 0xFFFFF000 gives 6000, and 6000 + 2000 + 1024
  // exceeds 8192.
  EXPECT_FALSE(Write(Pattern(2000, 2))) << "would overwrite bytes not yet played";

  EXPECT_EQ(device->Advance(4096), Slice(a, 0, 4096));
  // Playing 4096 bytes from 0xFFFFF000 wraps the position to exactly 0.
  EXPECT_EQ(device->Position(), 0u);
  const Bytes b = Pattern(2000, 3);
  ASSERT_TRUE(Write(b));
  // The write measured 1904 waiting at position 0 before adding b's 2000 bytes.
  EXPECT_EQ(out->GetBuffered(), 1904u);
  // 3904 bytes: the 1904 left of a, then b.
  EXPECT_EQ(device->Advance(3904), Join(Slice(a, 4096, 6000), b));
}

// A write longer than the ring can ever hold would be refused for good, and its caller tries
// again for ever; it is taken once the device has drained, keeping its newest bytes.
TEST_F(WaveOutputTest, OversizedWriteKeepsItsNewestBytes) {
  ASSERT_TRUE(OpenAndStart());
  const Bytes old = Pattern(2000, 1);
  ASSERT_TRUE(Write(old));
  const Bytes huge = Pattern(10000, 2);
  // 2000 waiting leaves too little room to take any part of the write.
  EXPECT_FALSE(Write(huge)) << "2000 bytes still waiting";
  EXPECT_EQ(device->Advance(1000), Slice(old, 0, 1000));

  // With 1000 waiting, the room is 8192 - 1024 - 1000 = 6168 bytes, so only the last 6168 bytes of
  // huge are stored.
  ASSERT_TRUE(Write(huge));
  const size_t kept = 8192 - 1024 - 1000;
  EXPECT_EQ(out->GetWritten(), 2000u + kept);
  EXPECT_EQ(device->Advance(1000 + kept), Join(Slice(old, 1000, 2000), Slice(huge, 10000 - kept, 10000)));

  // The playback thread offers WriteAlaw the decoded bytes WritePcm refused; taking an
  // oversized one would play samples as codes.
  const Bytes codes = Pattern(3585, 3);
  // 3585 codes expand to 7170 bytes, more than the 7168 an empty ring takes, so the write is
  // refused. 3584 codes make exactly 7168.
  EXPECT_FALSE(WriteAlaw(codes));
  EXPECT_EQ(out->GetBuffered(), 0u);
  EXPECT_TRUE(WriteAlaw(Slice(codes, 0, 3584)));
}

// In 16-bit PCM the odd fifth byte is dropped, so the next write starts on a sample boundary.
TEST_F(WaveOutputTest, HalfSampleAtTheEndOf16BitPcmIsDropped) {
  ASSERT_TRUE(OpenAndStart(kSpcm16));
  const Bytes odd = {1, 2, 3, 4, 5};
  ASSERT_TRUE(Write(odd));
  EXPECT_EQ(out->GetWritten(), 4u);
  const Bytes next = {6, 7};
  ASSERT_TRUE(Write(next));
  EXPECT_EQ(device->Advance(6), (Bytes{1, 2, 3, 4, 6, 7})) << "samples stay on their boundaries";
}

// Even when opened as unsigned 8-bit, WriteAlaw stores two-byte samples. 7000 + 1191 = 8191 leaves
// the index on the ring's last byte, so the low byte lands at 8191 and the high byte at 0.
TEST_F(WaveOutputTest, ALawSampleAtAnOddIndexWrapsByteByByte) {
  ASSERT_TRUE(OpenAndStart(kUpcm8));
  ASSERT_TRUE(Write(Pattern(7000, 1)));
  device->Advance(7000);
  ASSERT_TRUE(Write(Pattern(1191, 2)));
  device->Advance(1191);
  ASSERT_EQ(out->GetWriteIndex(), 8191u);

  ASSERT_TRUE(WriteAlaw({0x80}));  // 5504 = 0x1580
  EXPECT_EQ(out->GetWriteIndex(), 1u);
  EXPECT_EQ(device->Advance(2), (Bytes{0x80, 0x15}));
}

// Each failing step shows one text. An open failure leaves IsOpen false, while a prepare or start
// failure leaves the output open but makes Start return false.
TEST_F(WaveOutputTest, DeviceFailuresAreReportedWithTheirTexts) {
  struct Case {
    const char* name;
    ManualAudioDevice::Failures failures;
    bool opened, started;
    const char* text;
  };
  const Case cases[] = {
      {"open", {.open = true}, false, true, "Sound device open error !"},
      {"prepare", {.prepare = true}, true, false, "Preapre Header Error !"},
      {"write", {.start = true}, true, false, "Sound out fail !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.texts.clear();
    // The same fixture device serves every case, so each case sets its failures before reopening.
    device->fail = c.failures;
    EXPECT_EQ(out->Open(FormatOf(kAlaw)), c.opened);
    EXPECT_EQ(out->IsOpen(), c.opened);
    EXPECT_EQ(out->Start(), c.started);
    EXPECT_EQ(messages.texts, std::vector<std::string>{c.text});
    // Nothing plays, so nothing would ever make room: writes are taken and dropped rather
    // than refused for ever.
    EXPECT_TRUE(Write(Pattern(640, 1)));
    EXPECT_TRUE(WriteAlaw(Pattern(320, 1)));
    out->Sync();
    // Dropped writes leave written at 0, and Sync does not pause.
    EXPECT_EQ(out->GetWritten(), 0u);
    EXPECT_FALSE(out->IsPaused());
  }
}

// Once GetPosition fails, writes are refused. Sync then neither moves written nor pauses, and no
// text is shown.
TEST_F(WaveOutputTest, UnreadablePositionRefusesWritesAndSyncDoesNothing) {
  ASSERT_TRUE(OpenAndStart());
  ASSERT_TRUE(Write(Pattern(100, 1)));
  device->fail.position = true;
  EXPECT_FALSE(Write(Pattern(100, 2)));
  EXPECT_FALSE(WriteAlaw(Pattern(50, 2)));
  out->Sync();
  EXPECT_EQ(out->GetWritten(), 100u);
  EXPECT_FALSE(out->IsPaused());
  EXPECT_EQ(device->PauseCalls(), 0);
  EXPECT_TRUE(messages.texts.empty());
}

// A failed Pause leaves IsPaused false, so the next Sync tries again. A failed Resume keeps the
// output paused until a later Sync succeeds.
TEST_F(WaveOutputTest, FailedPauseOrRestartLeavesTheStateAsItWas) {
  ASSERT_TRUE(OpenAndStart());
  device->fail.pause = true;
  out->Sync();
  EXPECT_FALSE(out->IsPaused());

  device->fail.pause = false;
  out->Sync();
  ASSERT_TRUE(out->IsPaused());
  device->fail.resume = true;
  ASSERT_TRUE(Write(Pattern(2048, 1)));
  out->Sync();
  EXPECT_TRUE(out->IsPaused());
  device->fail.resume = false;
  out->Sync();
  EXPECT_FALSE(out->IsPaused());
}

// Reopening closes the old device and clears written, the index and the pause, but volume and mute
// carry over.
TEST_F(WaveOutputTest, ReopeningStartsOverButKeepsVolumeAndMute) {
  ASSERT_TRUE(OpenAndStart());
  out->SetVolume(0x8000);
  out->SetMute(true);
  ASSERT_TRUE(Write(Pattern(500, 1)));
  out->Sync();
  ASSERT_TRUE(out->IsPaused());

  ASSERT_TRUE(out->Open(FormatOf(kAlaw)));
  EXPECT_EQ(device->CloseCalls(), 1);
  EXPECT_EQ(out->GetWritten(), 0u);
  EXPECT_EQ(out->GetWriteIndex(), 0u);
  EXPECT_EQ(out->GetBuffered(), 0u);
  EXPECT_FALSE(out->IsPaused()) << "the new device is not paused";
  EXPECT_EQ(out->GetVolume(), 0x8000);
  EXPECT_TRUE(out->GetMute());

  ASSERT_TRUE(out->Start());
  out->SetMute(false);
  EXPECT_EQ(device->Advance(600), Bytes(600, 0)) << "the ring starts silent";
  out->Sync();
  EXPECT_TRUE(device->Paused()) << "and the new device pauses for lack of data";
  // Sync found the device 600 bytes past the writer and moved written up to 600.
  EXPECT_EQ(out->GetWritten(), 600u);
}

// With no device, Open shows the open error, every other call succeeds or does nothing, and volume
// and mute are still stored.
TEST(WaveOutputWithoutDevice, PlaysNothingAndBlocksNobody) {
  testing::MessageCapture messages;
  WaveOutput out(nullptr);
  EXPECT_FALSE(out.Open(FormatOf(kAlaw)));
  EXPECT_EQ(messages.texts, std::vector<std::string>{"Sound device open error !"});
  EXPECT_TRUE(out.Start());
  const Bytes data = Pattern(640, 1);
  EXPECT_TRUE(out.WritePcm(data.data(), 640));
  EXPECT_TRUE(out.WriteAlaw(data.data(), 320));
  out.Sync();
  out.SetVolume(0x1234);
  out.SetMute(true);
  EXPECT_EQ(out.GetVolume(), 0x1234);
  EXPECT_TRUE(out.GetMute());
}

// A playback thread writes and syncs while the user interface changes volume and mute and
// the device plays on its own thread; run under ThreadSanitizer.
TEST_F(WaveOutputTest, WriterDeviceAndControlsOnTheirOwnThreads) {
  ASSERT_TRUE(OpenAndStart());
  constexpr int kPackets = 400;
  std::atomic<bool> done{false};
  std::atomic<uint64_t> played{0};

  // The clock thread plays 512 bytes at a time until done, counting what it played.
  std::thread clock([&] {
    while (!done.load()) {
      played += device->Advance(512).size();
      std::this_thread::yield();
    }
  });
  // The writer syncs before each 640-byte packet and retries, syncing again, until the packet is
  // taken.
  std::thread writer([&] {
    const Bytes packet = Pattern(640, 7);
    for (int i = 0; i < kPackets; ++i) {
      out->Sync();
      while (!Write(packet)) {
        out->Sync();
        std::this_thread::yield();
      }
    }
  });
  for (int i = 0; i < 2000; ++i) {
    out->SetVolume(static_cast<uint16_t>(i * 33));
    out->SetMute(i % 3 == 0);
    (void)out->GetVolume();
  }
  writer.join();
  // done is set only after the writer finishes, so the clock keeps draining the ring. With nothing
  // playing, a full ring would refuse the writer's packets for good.
  done = true;
  clock.join();

  EXPECT_EQ(out->GetWriteIndex(), out->GetWritten() % WaveOutput::kRingSize);
  EXPECT_GT(played.load(), 0u);
  out->SetMute(false);
  // After unmuting, the device level is the stored 16-bit level in both halves; multiplying by
  // 0x10001 copies it into the high half.
  EXPECT_EQ(device->Volume(), uint32_t{out->GetVolume()} * 0x10001u);
}

}  // namespace
}  // namespace orvane::audio
