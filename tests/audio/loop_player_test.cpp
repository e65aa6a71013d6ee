// The output side of the ring, as both real and manual devices run it.
#include "audio/loop_player.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvane::audio {
namespace {

using Bytes = std::vector<uint8_t>;

// A 16000 Hz PCM format whose blockAlign and avgBytesPerSec follow from channels and bits; stereo
// 16-bit gives 4 and 64000.
WaveFormat Pcm(uint16_t channels, uint16_t bits) {
  WaveFormat f;
  f.formatTag = kWaveFormatPcm;
  f.channels = channels;
  f.samplesPerSec = 16000;
  f.bitsPerSample = bits;
  f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
  f.avgBytesPerSec = f.samplesPerSec * f.blockAlign;
  return f;
}

// Pre-fills with 0xEE so any byte Render leaves unwritten shows up in the comparison.
Bytes Render(LoopPlayer& player, uint32_t length) {
  Bytes out(length, 0xEE);
  player.Render(out.data(), length);
  return out;
}

// The cases show what Supports takes: 1 or 2 channels of 8 or 16 bits, a blockAlign that matches
// them, and the PCM tag. 24 bits, 3 channels, a wrong align or tag 3 are refused.
TEST(LoopPlayer, AcceptsOnlyPcmItCanScale) {
  EXPECT_TRUE(LoopPlayer::Supports(Pcm(1, 16)));
  EXPECT_TRUE(LoopPlayer::Supports(Pcm(2, 8)));
  EXPECT_FALSE(LoopPlayer::Supports(Pcm(1, 24)));
  EXPECT_FALSE(LoopPlayer::Supports(Pcm(3, 16)));
  WaveFormat wrongAlign = Pcm(1, 16);
  wrongAlign.blockAlign = 1;
  EXPECT_FALSE(LoopPlayer::Supports(wrongAlign));
  WaveFormat notPcm = Pcm(1, 16);
  notPcm.formatTag = 3;
  EXPECT_FALSE(LoopPlayer::Supports(notPcm));
}

TEST(LoopPlayer, PlaysTheRingByPositionAndWraps) {
  Bytes ring(8);
  for (int i = 0; i < 8; ++i) ring[i] = static_cast<uint8_t>(0x10 + i);
  LoopPlayer player;
  player.Reset(Pcm(1, 8));
  // Silence is 0x80 for 8-bit, the unsigned midpoint, and 0x00 for 16-bit, as LoopNeedsARing
  // shows.
  EXPECT_EQ(Render(player, 4), Bytes(4, 0x80)) << "silent before the loop starts";
  EXPECT_EQ(player.Position(), 0u);
  player.SetRing(ring.data(), 8);
  ASSERT_TRUE(player.StartLoop());
  player.SetPosition(6);  // the byte played at position P is ring[P mod size]
  // Position 6 in an 8-byte ring plays ring[6] and ring[7], then wraps to ring[0..2]; the position
  // moves on by 5 to 11.
  EXPECT_EQ(Render(player, 5), (Bytes{0x16, 0x17, 0x10, 0x11, 0x12}));
  EXPECT_EQ(player.Position(), 11u);

  player.SetPaused(true);
  EXPECT_EQ(Render(player, 3), Bytes(3, 0x80));
  EXPECT_EQ(player.Position(), 11u) << "a paused device holds its position";
  player.SetPaused(false);
  EXPECT_EQ(Render(player, 2), (Bytes{0x13, 0x14}));

  // The 32-bit position wraps on a ring boundary, so the ring order carries on.
  player.SetPosition(0xFFFFFFFEu);
  // 0xFFFFFFFE mod 8 is 6, so output starts again at ring[6]. After 4 bytes the position wraps to
  // 2, and 2 mod 8 continues the same sequence, because 2^32 is a multiple of 8.
  EXPECT_EQ(Render(player, 4), (Bytes{0x16, 0x17, 0x10, 0x11}));
  EXPECT_EQ(player.Position(), 2u);
}

TEST(LoopPlayer, LoopNeedsARing) {
  LoopPlayer player;
  player.Reset(Pcm(1, 16));
  // StartLoop fails until SetRing is called, and Render still fills the output with silence.
  EXPECT_FALSE(player.StartLoop());
  EXPECT_EQ(Render(player, 4), Bytes(4, 0x00));
}

TEST(LoopPlayer, ScalesSamplesByTheVolume) {
  struct Case {
    const char* name;
    WaveFormat format;
    uint32_t volume;
    Bytes ring;
    Bytes out;
  };
  // The low 16 bits of the volume are the left level and the high 16 the right; mono uses the left
  // level only. 0x8000 halves a sample. 8-bit samples scale about 0x80, so 0xC0 (64 above) becomes
  // 0xA0 (32 above) and 0xFF (127 above) becomes 0xBF.
  const Case cases[] = {
      // 1000 = 0x03E8, -1000 = 0xFC18; half level: 500 = 0x01F4, -500 = 0xFE0C.
      {"16-bit full level unchanged", Pcm(1, 16), 0xFFFFFFFF, {0xE8, 0x03, 0x18, 0xFC}, {0xE8, 0x03, 0x18, 0xFC}},
      {"16-bit half level", Pcm(1, 16), 0x80008000, {0xE8, 0x03, 0x18, 0xFC}, {0xF4, 0x01, 0x0C, 0xFE}},
      {"16-bit silent", Pcm(1, 16), 0, {0xE8, 0x03, 0x18, 0xFC}, {0, 0, 0, 0}},
      {"mono follows the left level", Pcm(1, 16), 0x0000FFFF, {0xE8, 0x03, 0x18, 0xFC}, {0xE8, 0x03, 0x18, 0xFC}},
      {"stereo levels per channel", Pcm(2, 16), 0x0000FFFF, {0xE8, 0x03, 0x18, 0xFC}, {0xE8, 0x03, 0x00, 0x00}},
      {"8-bit half level about the midpoint", Pcm(1, 8), 0x80008000, {0x80, 0xC0, 0x40, 0xFF}, {0x80, 0xA0, 0x60, 0xBF}},
      {"8-bit stereo", Pcm(2, 8), 0xFFFF0000, {0xC0, 0xC0, 0x40, 0x40}, {0x80, 0xC0, 0x80, 0x40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes ring = c.ring;
    LoopPlayer player;
    player.Reset(c.format);
    player.SetRing(ring.data(), static_cast<uint32_t>(ring.size()));
    ASSERT_TRUE(player.StartLoop());
    player.SetVolume(c.volume);
    EXPECT_EQ(Render(player, static_cast<uint32_t>(ring.size())), c.out);
    EXPECT_EQ(ring, c.ring) << "scaling works on the output, never on the ring";
  }
}

}  // namespace
}  // namespace orvane::audio
