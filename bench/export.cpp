// Evidence export speed beside FFmpeg's, measured in one run: 16 channels of 60 seconds
// exported to H.264 in Matroska by `qrf export --all` (in process, on every core), and the same
// number of frames of the same size encoded by the ffmpeg program from raw frames with the same
// x264 settings and the same threads (two ffmpeg processes at a time, one encoder thread each,
// as our two workers run one encoder each). The ratio says what decoding, stretching, placing
// and hashing cost on top of the encoder; the sizes what a minute of one camera takes.
//
//   bench_export [--seconds 60] [--channels 16] [--threads N]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "avi/export_timeline.h"
#include "avi/media_writer.h"
#include "codec/encode/synth.h"
#include "codec/picture_stretch.h"
#include "cpu_option.h"
#include "cpu_seconds.h"
#include "evidence/export_job.h"
#include "evidence/export_walk.h"

extern char** environ;

namespace {

using namespace orvane;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One channel's frames as our export writes them: each distinct picture once, line-doubled to
// W x 2H (full-range 4:2:0), and which picture each frame shows.
struct ChannelFrames {
  int width = 0, height = 0, rate = 0;
  std::vector<std::vector<uint8_t>> pictures;
  std::vector<uint32_t> frames;
};

std::vector<uint8_t> Doubled(const uint8_t* p, int w, int h) {
  // As the export doubles lines: each line on an odd row, the average of two lines between them.
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 3);
  uint8_t* y = out.data();
  std::memcpy(y, p, w);
  for (int k = 0; k < h; ++k)
    std::memcpy(y + static_cast<size_t>(2 * k + 1) * w, p + static_cast<size_t>(k) * w, w);
  for (int k = 0; k + 1 < h; ++k)
    for (int x = 0; x < w; ++x)
      y[static_cast<size_t>(2 * k + 2) * w + x] = static_cast<uint8_t>(
          (p[static_cast<size_t>(k) * w + x] + p[static_cast<size_t>(k + 1) * w + x]) >> 1);
  uint8_t* chroma = out.data() + static_cast<size_t>(w) * 2 * h;
  for (int plane = 0; plane < 2; ++plane)
    for (int j = 0; j < h; ++j)
      std::memcpy(chroma + (static_cast<size_t>(plane) * h + j) * (w / 2),
                  p + static_cast<size_t>(w) * h + static_cast<size_t>(plane) * (w / 2) * (h / 2) +
                      static_cast<size_t>(j / 2) * (w / 2),
                  w / 2);
  return out;
}

// A picture of another size (a dual picture's half) stretched to w x h nearest neighbour in
// each plane, as the export stretches it.
std::vector<uint8_t> Stretched(const uint8_t* p, int pw, int ph, int w, int h) {
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 3 / 2);
  const uint8_t* planes[3] = {p, p + pw * ph, p + pw * ph + pw * ph / 4};
  uint8_t* dst[3] = {out.data(), out.data() + w * h, out.data() + w * h + w * h / 4};
  for (int k = 0; k < 3; ++k) {
    const int sw = k == 0 ? pw : pw / 2, sh = k == 0 ? ph : ph / 2, dw = k == 0 ? w : w / 2, dh = k == 0 ? h : h / 2;
    for (int y = 0; y < dh; ++y)
      for (int x = 0; x < dw; ++x)
        dst[k][static_cast<size_t>(y) * dw + x] =
            planes[k][static_cast<size_t>(codec::NearestSourceIndex(y, dh, sh)) * sw + codec::NearestSourceIndex(x, dw, sw)];
  }
  return out;
}

// The frames of `channels`, placed as the export placed them at the rates it chose.
std::vector<ChannelFrames> Collect(const evidence::SourceSpec& spec, const std::vector<int>& channels,
                                   const std::vector<int>& rates) {
  std::vector<ChannelFrames> out(channels.size());
  std::vector<avi::ExportTimeline> timelines;
  for (int r : rates) timelines.emplace_back(r);
  evidence::PlaybackWalk walk(spec, true);
  std::string error;
  if (!walk.Open(&error)) return {};
  walk.Run(
      [&](const evidence::ShownPicture& p) {
        for (size_t i = 0; i < channels.size(); ++i) {
          if (channels[i] != p.channel) continue;
          ChannelFrames& c = out[i];
          if (c.pictures.empty()) {
            c.width = p.width;
            c.height = p.height;
            c.rate = rates[i];
          }
          const uint64_t f = timelines[i].Place(p.dueMs);
          const uint32_t previous = c.pictures.empty() ? 0 : static_cast<uint32_t>(c.pictures.size() - 1);
          while (c.frames.size() < f) c.frames.push_back(previous);
          if (p.width == c.width && p.height == c.height) {
            c.pictures.push_back(Doubled(p.data, p.width, p.height));
          } else {
            const auto full = Stretched(p.data, p.width, p.height, c.width, c.height);
            c.pictures.push_back(Doubled(full.data(), c.width, c.height));
          }
          c.frames.push_back(static_cast<uint32_t>(c.pictures.size() - 1));
        }
        return true;
      },
      [](const uint8_t*, uint32_t) { return true; });
  for (size_t i = 0; i < channels.size(); ++i)
    while (out[i].frames.size() < timelines[i].FramesFor(walk.NowMs()))
      out[i].frames.push_back(out[i].frames.back());
  return out;
}

// ffmpeg encoding the frames from a pipe with our export's x264 settings; returns its pid.
pid_t StartFfmpeg(const ChannelFrames& c, const std::string& out, int* writeEnd) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const std::string size = std::to_string(c.width) + "x" + std::to_string(2 * c.height);
  const std::string rate = std::to_string(c.rate), keyint = std::to_string(10 * c.rate);
  std::vector<std::string> argv = {
      "ffmpeg", "-nostdin", "-v",   "error", "-y",     "-f",       "rawvideo", "-pix_fmt", "yuvj420p", "-s",
      size,     "-r",       rate,   "-i",    "pipe:0", "-c:v",     "libx264",  "-preset",  "veryfast", "-crf",
      "23",     "-g",       keyint, "-bf",   "0",      "-threads", "1",        "-f",       "matroska", out};
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  pid_t pid = -1;
  if (posix_spawnp(&pid, "ffmpeg", &actions, nullptr, args.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(fds[0]);
  *writeEnd = fds[1];
  return pid;
}

void Feed(const ChannelFrames& c, int fd) {
  for (uint32_t f : c.frames) {
    const auto& p = c.pictures[f];
    size_t done = 0;
    while (done < p.size()) {
      const ssize_t n = write(fd, p.data() + done, p.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
  }
  close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  orvane::bench::TakeCpuOptionOrExit(&argc, argv);
  int seconds = 60, channels = 16, threads = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--seconds")
      seconds = std::atoi(argv[i + 1]);
    else if (a == "--channels")
      channels = std::atoi(argv[i + 1]);
    else if (a == "--threads")
      threads = std::atoi(argv[i + 1]);
  }
  if (seconds <= 0 || channels <= 0 || channels > 16) {
    std::fprintf(stderr, "usage: bench_export [--seconds N] [--channels 1-16] [--threads N]\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  char pattern[] = "/tmp/bench-export-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const fs::path tmp = pattern;
  struct Remove {
    fs::path p;
    ~Remove() {
      std::error_code ec;
      fs::remove_all(p, ec);
    }
  } remove{tmp};

  // The recording.
  codec::encode::SynthOptions o;
  o.channels = channels;
  o.seconds = seconds;
  const std::string rec = (tmp / "rec.QRF").string();
  {
    FILE* f = std::fopen(rec.c_str(), "wb");
    std::string error;
    codec::encode::SynthSummary summary;
    const auto status = codec::encode::Synthesize(
        o, [&](const uint8_t* d, size_t n) { return std::fwrite(d, 1, n, f) == n; }, &summary, &error);
    std::fclose(f);
    if (status != codec::encode::SynthStatus::kOk) {
      std::fprintf(stderr, "bench_export: %s\n", error.c_str());
      return 1;
    }
  }
  avi::QuietMediaLibraries();

  // Ours.
  evidence::ExportRequest request;
  request.source.path = rec;
  request.allChannels = true;
  request.out = (tmp / "ours").string();
  request.codec = "h264";
  request.threads = threads;
  const double cpu0 = bench::CpuSeconds();
  const auto start = Clock::now();
  const evidence::ExportResult result = evidence::RunExport(request, nullptr, nullptr, nullptr);
  const double ours = Since(start), oursCpu = bench::CpuSeconds() - cpu0;
  if (!result.ok) {
    std::fprintf(stderr, "bench_export: %s\n", result.error.c_str());
    return 1;
  }
  uint64_t oursBytes = 0, frames = 0;
  std::vector<int> chans, rates;
  for (const auto& out : result.outputs) {
    oursBytes += out.size;
    frames += out.frames;
    chans.push_back(out.channels.at(0));
    rates.push_back(out.rate);
  }

  // FFmpeg, two encoders at a time, on the same frames.
  double ffmpeg = 0;
  auto childCpu = [] {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  };
  const double child0 = childCpu();
  uint64_t ffBytes = 0;
  evidence::SourceSpec spec;
  spec.path = rec;
  for (size_t i = 0; i < chans.size(); i += 2) {
    const size_t n = std::min<size_t>(2, chans.size() - i);
    const auto batch = Collect(spec, std::vector<int>(chans.begin() + i, chans.begin() + i + n),
                               std::vector<int>(rates.begin() + i, rates.begin() + i + n));
    std::vector<pid_t> pids;
    std::vector<std::thread> feeders;
    const auto t0 = Clock::now();
    for (size_t k = 0; k < batch.size(); ++k) {
      int fd = -1;
      const std::string file = (tmp / ("ffmpeg" + std::to_string(i + k) + ".mkv")).string();
      pids.push_back(StartFfmpeg(batch[k], file, &fd));
      if (pids.back() < 0) {
        std::fprintf(stderr, "bench_export: cannot run ffmpeg\n");
        return 1;
      }
      feeders.emplace_back(Feed, std::cref(batch[k]), fd);
    }
    for (auto& t : feeders) t.join();
    for (pid_t p : pids) waitpid(p, nullptr, 0);
    ffmpeg += Since(t0);
    for (size_t k = 0; k < batch.size(); ++k)
      ffBytes += fs::file_size(tmp / ("ffmpeg" + std::to_string(i + k) + ".mkv"));
  }

  const double ffmpegCpu = childCpu() - child0;
  const double minutes = seconds / 60.0;
  // Each file carries the recording's sound as recorded: 16000 A-law bytes a second.
  const double soundBytes = 16000.0 * 60 * channels * minutes;
  std::printf("recording: %d channels, %d s; %llu frames exported, %llu pictures\n", channels, seconds,
              static_cast<unsigned long long>(frames), static_cast<unsigned long long>(result.pictures));
  std::printf("ours: %.2f s (%.2f s of processor), %.1f frames/s\n", ours, oursCpu, frames / ours);
  std::printf(
      "ffmpeg: %.2f s (%.2f s of processor), %.1f frames/s (libx264 veryfast crf 23, 2 processes x 1 "
      "thread)\n",
      ffmpeg, ffmpegCpu, frames / ffmpeg);
  std::printf(
      "size per minute per channel: ours %.1f KB (%.1f KB without the sound), ffmpeg %.1f KB (video only)\n",
      oursBytes / 1024.0 / channels / minutes, (oursBytes - soundBytes) / 1024.0 / channels / minutes,
      ffBytes / 1024.0 / channels / minutes);
  std::printf("ratio time ours/ffmpeg %.3f\n", ours / ffmpeg);
  std::printf("ratio processor time ours/ffmpeg %.3f\n", oursCpu / ffmpegCpu);
  return 0;
}
