// The live path over loopback: dvr-sim sends pictures as fast as the socket takes them; the
// engine's network client parses them into its queues, the live thread decodes them and hands
// them to the headless display. Prints pictures per second, the share of frames the full
// queues dropped, and the pictures held back after a drop until the next key picture.
//
//   bench_live_path [SECONDS]   (default 5)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "audio/discard_audio_device.h"
#include "engine/playback_engine.h"
#include "cpu_option.h"
#include "cpu_seconds.h"

// The simulator is spawned with this process's environment, so the DVR_SIM_PASSWORD set below
// reaches it.
extern char** environ;

using namespace orvane;

using bench::CpuSeconds;

int main(int argc, char** argv) {
  bench::TakeCpuOptionOrExit(&argc, argv);
  // The number of seconds measured after the warm-up; it defaults to 5.
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 5;
  int fds[2];
  if (pipe(fds) != 0) return 1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the pipe's write end, so the parent can read the first
  // line the simulator prints.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::string sim = ORVANE_DVR_SIM_PATH;
  // With port 0 the port is not fixed here; it is read back from the simulator's first line of
  // output.
  std::vector<std::string> args = {sim, "--port", "0", "--flood", "--key-interval", "10", "--status-interval", "1000"};
  std::vector<char*> argvSim;
  for (auto& a : args) argvSim.push_back(a.data());
  argvSim.push_back(nullptr);
  setenv("DVR_SIM_PASSWORD", "bench", 1);
  pid_t pid = 0;
  if (posix_spawn(&pid, sim.c_str(), &actions, nullptr, argvSim.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", sim.c_str());
    return 1;
  }
  // The parent closes its write end, so a read on the pipe returns 0 once the child closes its
  // output instead of waiting forever.
  close(fds[1]);
  char line[64] = {};
  size_t got = 0;
  while (got < sizeof line - 1 && read(fds[0], line + got, 1) == 1 && line[got] != '\n') ++got;
  // This skips the five characters of "port\t"; for example, "port\t40123" gives 40123.
  const int port = std::atoi(line + 5);  // "port\tN"

  engine::HeadlessDisplay display;
  uint64_t shown = 0, offered = 0, dropped = 0, skipped = 0;
  double wall = 0, cpu = 0;
  {
    engine::PlaybackEngine e(&display, std::make_unique<audio::DiscardAudioDevice>());
    e.Initialise(nullptr, engine::Rect{0, 0, 640, 448}, 5, 5, 16, 16000, 16);
    e.SetMode(engine::kModeClient, 16);
    e.Connect("127.0.0.1", static_cast<uint16_t>(port), "bench");
    while (e.IsConnected() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // warm up
    // These counters are running totals, so they are taken after the warm-up and subtracted
    // afterwards; the warm-up pictures and drops are not counted.
    const uint64_t shown0 = display.GetSnapshot().shownTotal;
    const uint64_t offered0 = e.NetworkClient().VideoQueue().OfferedCount();
    const uint64_t dropped0 = e.NetworkClient().VideoQueue().DroppedCount();
    const uint64_t skipped0 = e.GetSkippedPictures();
    const double cpu0 = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu = CpuSeconds() - cpu0;
    shown = display.GetSnapshot().shownTotal - shown0;
    offered = e.NetworkClient().VideoQueue().OfferedCount() - offered0;
    dropped = e.NetworkClient().VideoQueue().DroppedCount() - dropped0;
    skipped = e.GetSkippedPictures() - skipped0;
    e.Disconnect();
  }
  // SIGTERM stops the simulator, and waitpid reaps it so no zombie is left.
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  std::printf("live path: %llu pictures shown in %.2f s: %.0f pictures/s\n", static_cast<unsigned long long>(shown),
              wall, static_cast<double>(shown) / wall);
  std::printf("video frames received %llu, dropped by full queues %llu (%.1f%%)\n",
              static_cast<unsigned long long>(offered), static_cast<unsigned long long>(dropped),
              offered ? 100.0 * static_cast<double>(dropped) / static_cast<double>(offered) : 0.0);
  std::printf("pictures held back until the next key picture after a drop %llu\n",
              static_cast<unsigned long long>(skipped));
  // The count is clamped to 1, so with no shown pictures the figure is the whole processor time.
  std::printf("viewer processor time %.1f us per shown picture\n", cpu * 1e6 / static_cast<double>(shown ? shown : 1));
  return 0;
}
