// The playback engine playing a synthesized 16-channel recording into the headless display
// as fast as it can: sleeps cost nothing (a time source whose clock jumps instead), so the
// figures are decoding, drawing hand-over and reading alone.
//
//   bench_engine_playback [SECONDS_OF_RECORDING]   (default 60)
//
// Prints pictures per second forward and backward, processor time per picture, the
// backward/forward ratio and the peak resident memory of the process.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "audio/manual_audio_device.h"
#include "codec/encode/synth.h"
#include "engine/playback_engine.h"
#include "platform/clock.h"
#include "cpu_option.h"
#include "cpu_seconds.h"

using namespace orvane;

namespace {

using bench::CpuSeconds;

template <typename F>
void WaitUntil(F done) {
  while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

int main(int argc, char** argv) {
  bench::TakeCpuOptionOrExit(&argc, argv);
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/orvane-bench-engine.QRF";
  {
    codec::encode::SynthOptions o;
    o.seconds = seconds;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::string error;
    codec::encode::SynthSummary summary;
    if (f == nullptr ||
        codec::encode::Synthesize(o, [&](const uint8_t* d, size_t n) { return std::fwrite(d, 1, n, f) == n; }, &summary,
                                  &error) != codec::encode::SynthStatus::kOk) {
      std::fprintf(stderr, "cannot synthesize: %s\n", error.c_str());
      return 1;
    }
    std::fclose(f);
    std::printf("recording: %d s, 16 channels, %d video frames (%d key, %d dual), %d audio frames, %llu bytes\n",
                seconds, summary.videoFrames, summary.keyFrames, summary.dualFrames, summary.audioFrames,
                static_cast<unsigned long long>(summary.bytes));
  }

  platform::ManualTimeSource time(1);  // sleeps cost nothing
  platform::SetTimeSource(&time);
  engine::HeadlessDisplay display;
  {
    engine::PlaybackEngine e(&display, std::make_unique<audio::ManualAudioDevice>());
    e.Initialise(nullptr, engine::Rect{0, 0, 640, 448}, 5, 5, 16, 16000, 16);
    e.SetMode(engine::kModePlayer, 16);
    e.SetSpeed(2.0);  // no sound: the manual device would refuse it once its ring is full

    double cpu = CpuSeconds();
    auto start = std::chrono::steady_clock::now();
    if (!e.OpenSource(path, 0)) return 1;
    WaitUntil([&] { return e.GetState() == engine::kStatePaused; });
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const uint64_t forward = display.GetSnapshot().shownTotal;
    const double forwardCpu = CpuSeconds() - cpu;
    std::printf("forward:  %llu pictures in %.3f s: %.0f pictures/s, %.1f us processor time per picture\n",
                static_cast<unsigned long long>(forward), wall, static_cast<double>(forward) / wall,
                forwardCpu * 1e6 / static_cast<double>(forward));
    const double forwardRate = static_cast<double>(forward) / wall;

    cpu = CpuSeconds();
    start = std::chrono::steady_clock::now();
    e.PlayReverse(2.0);
    WaitUntil([&] { return e.GetState() == engine::kStatePaused && e.GetPosition() == 0; });
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const uint64_t backward = display.GetSnapshot().shownTotal - forward;
    const double backwardCpu = CpuSeconds() - cpu;
    std::printf("backward: %llu pictures in %.3f s: %.0f pictures/s, %.1f us processor time per picture\n",
                static_cast<unsigned long long>(backward), wall, static_cast<double>(backward) / wall,
                backwardCpu * 1e6 / static_cast<double>(backward));
    std::printf("ratio backward/forward %.3f\n", static_cast<double>(backward) / wall / forwardRate);
  }
  platform::SetTimeSource(nullptr);
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  std::printf("peak resident memory %.1f MiB\n", static_cast<double>(u.ru_maxrss) / 1024.0);
  std::remove(path.c_str());
  return 0;
}
