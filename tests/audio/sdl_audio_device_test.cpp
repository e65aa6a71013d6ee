// The sound card path through SDL. Machines that run the tests have no sound card, so these
// use SDL's silent "dummy" output, or an output that does not exist at all.
#include "audio/sdl_audio_device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio_decoder.h"
#include "audio/wave_output.h"
#include "message_capture.h"

namespace orvane::audio {
namespace {

// Chooses SDL's audio driver for one test and restores the caller's choice afterwards.
class ScopedAudioDriver {
 public:
  explicit ScopedAudioDriver(const char* name) {
    if (const char* old = std::getenv("SDL_AUDIODRIVER")) previous_ = old;
    ::setenv("SDL_AUDIODRIVER", name, 1);
  }
  ~ScopedAudioDriver() {
    if (previous_) {
      ::setenv("SDL_AUDIODRIVER", previous_->c_str(), 1);
    } else {
      ::unsetenv("SDL_AUDIODRIVER");
    }
  }

 private:
  std::optional<std::string> previous_;
};

WaveFormat AlawOutput() {
  WaveFormat f;
  AudioDecoder().SetFormat(kAlaw, 16000, &f);
  return f;
}

TEST(SdlAudioDevice, RefusesFormatsItCannotPlayWithoutAsking) {
  SdlAudioDevice device;
  WaveFormat f = AlawOutput();
  f.bitsPerSample = 24;
  f.blockAlign = 3;
  EXPECT_FALSE(device.Open(f));
  EXPECT_FALSE(device.IsOpen());
  uint32_t position = 0;
  EXPECT_FALSE(device.GetPosition(&position));
  EXPECT_FALSE(device.Pause());
}

TEST(SdlAudioDevice, MissingOutputIsReportedAndPlaybackCarriesOn) {
  ScopedAudioDriver driver("orvane-no-such-output");
  testing::MessageCapture messages;
  WaveOutput out;  // the real device
  EXPECT_FALSE(out.Open(AlawOutput()));
  EXPECT_EQ(messages.texts, std::vector<std::string>{"Sound device open error !"});
  EXPECT_TRUE(out.Start());
  const std::vector<uint8_t> packet(640, 0x11);
  EXPECT_TRUE(out.WritePcm(packet.data(), 640));
  out.Sync();
  out.SetVolume(0x8000);
  out.SetMute(true);
}

TEST(SdlAudioDevice, PlaysThroughTheDummyOutput) {
  ScopedAudioDriver driver("dummy");
  testing::MessageCapture messages;
  WaveOutput out;
  if (!out.Open(AlawOutput())) GTEST_SKIP() << "SDL has no dummy audio output here";
  ASSERT_TRUE(out.Start());
  EXPECT_TRUE(messages.texts.empty());
  out.SetVolume(0x8000);
  const std::vector<uint8_t> codes(320, 0xD5);
  // The output plays on SDL's own thread from now on; whatever it has played, these fit.
  EXPECT_TRUE(out.WriteAlaw(codes.data(), 320));
  EXPECT_TRUE(out.WritePcm(codes.data(), 320));
  out.Sync();
  out.SetMute(true);
  out.SetMute(false);
  // Reopening closes the running device first.
  ASSERT_TRUE(out.Open(AlawOutput()));
  ASSERT_TRUE(out.Start());
  EXPECT_TRUE(out.IsOpen());
}

}  // namespace
}  // namespace orvane::audio
