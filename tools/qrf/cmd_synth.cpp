// qrf synth: writes a recording made by our encoder, for tests, benchmarks and demos.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "codec/encode/synth.h"
#include "command.h"

namespace qrf {
namespace {

namespace enc = orvane::codec::encode;

// Opens `path` for writing; `created` tells whether the file did not exist before.
std::FILE* OpenOutput(const std::string& path, bool* created, std::string* error) {
  // O_EXCL makes created true only when this call made the file, so a later failure removes only a
  // file this command created.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
  *created = fd >= 0;
  // An existing file is reopened and truncated without O_CREAT, and created stays false, so it is
  // never unlinked.
  if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
  // If fdopen fails, the descriptor is still open, so it is closed below by hand.
  std::FILE* f = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (!f) {
    *error = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    // The error text was taken before close and unlink, so their errno does not replace the real
    // reason.
    if (*created) ::unlink(path.c_str());
    *created = false;
  }
  return f;
}

// Exit 2 covers usage, option or input errors; exit 1 covers write, close or flush failures.
int RunSynth(const std::vector<std::string>& argv) {
  const Args args(argv,
                  {"out", "channels", "seconds", "height", "quantiser", "input", "audio", "visit", "gap",
                   "start-time"},
                  {"network", "no-dual"});
  if (!args.Positional().empty()) throw UsageError{"unexpected argument '" + args.Positional()[0] + "'"};
  const auto out = args.Get("out");
  if (!out || out->empty()) throw UsageError{"--out FILE is required"};

  enc::SynthOptions o;
  o.channels = static_cast<int>(args.GetInt("channels", o.channels, 1, 16));
  o.seconds = static_cast<int>(args.GetInt("seconds", o.seconds, 1, 3600));
  o.height = static_cast<int>(args.GetInt("height", o.height, 224, 272));
  // GetInt lets through every value from 224 to 272, so the encoder's own check narrows it to the
  // heights it accepts.
  if (!enc::IsEncodableHeight(o.height)) throw UsageError{"--height takes 224 or 272"};
  o.quantiser = static_cast<int>(args.GetInt("quantiser", o.quantiser, enc::kMinQuantiser, enc::kMaxQuantiser));
  o.audioChannels = static_cast<int>(args.GetInt("audio", o.audioChannels, 0, 4));
  o.picturesPerVisit = static_cast<int>(args.GetInt("visit", o.picturesPerVisit, 1, 1000));
  o.gap = static_cast<int>(args.GetInt("gap", o.gap, 1, 127));
  // Any 32-bit start time is allowed, from 0 up to 0xFFFFFFFF.
  o.startTime = static_cast<uint32_t>(args.GetInt("start-time", o.startTime, 0, 0xFFFFFFFFll));
  o.network = args.Has("network");
  o.dual = !args.Has("no-dual");
  const std::string input = args.Get("input").value_or("patterns");
  if (input.empty()) throw UsageError{"--input takes 'patterns' or a .y4m file"};
  // Any value other than "patterns" is taken as the path of a .y4m clip.
  if (input != "patterns") o.y4mPath = input;

  // The output is created with the first bytes, so that a clip that cannot be read leaves
  // an existing file of that name alone. After a failure only a file this command created is
  // removed: an existing file or a device (`--out /dev/...`) is not ours to delete.
  std::FILE* f = nullptr;
  bool created = false;
  std::string openError, writeError;
  // The file is opened on the first call. Once opening fails, openError is set, so later calls
  // return false without retrying. Only the first write error is kept.
  auto write = [&](const uint8_t* p, size_t n) {
    if (!f && openError.empty()) {
      f = OpenOutput(*out, &created, &openError);
    }
    if (!f) return false;
    if (std::fwrite(p, 1, n, f) == n) return true;
    if (writeError.empty()) writeError = std::strerror(errno);
    return false;
  };
  enc::SynthSummary summary;
  std::string error;
  const enc::SynthStatus st = enc::Synthesize(o, write, &summary, &error);
  // errno is cleared so that a close failure that sets no errno falls back to the generic message.
  errno = 0;
  const bool closed = f ? std::fclose(f) == 0 : true;
  if (!closed && writeError.empty()) writeError = errno != 0 ? std::strerror(errno) : "the data could not be written";
  // A failed close counts even when synthesis succeeded, because buffered bytes may never have
  // reached the file.
  if (st != enc::SynthStatus::kOk || !closed) {
    if (created) std::remove(out->c_str());
    // Write failures, including a failed close, name either the open error or the write error.
    // Every other status prints the encoder's own message.
    if (st == enc::SynthStatus::kWriteError || (st == enc::SynthStatus::kOk && !closed)) {
      if (!openError.empty()) Complain(*out + ": cannot create the file: " + openError);
      else Complain(*out + ": cannot write the recording: " + writeError);
      return kExitFailure;
    }
    Complain(error);
    // Bad input or bad options exit 2; any other failure exits 1.
    return st == enc::SynthStatus::kInputError || st == enc::SynthStatus::kBadOptions ? kExitUsage : kExitFailure;
  }
  std::printf("%s\t%s\t%d video (%d key, %d dual)\t%d audio\t%llu bytes\n", out->c_str(),
              o.network ? "network" : "format 5", summary.videoFrames, summary.keyFrames, summary.dualFrames,
              summary.audioFrames, static_cast<unsigned long long>(summary.bytes));
  if (summary.coarserFrames > 0)
    std::fprintf(stderr, "qrf: note: %d frames used a coarser quantiser to stay within 131072 bytes\n",
                 summary.coarserFrames);
  // Output that cannot be flushed makes the run fail even after a good synthesis.
  return FlushStandardOutput() ? kExitOk : kExitFailure;
}

const RegisterCommand kRegister(
    "synth",
    "synth --out FILE [--channels N] [--seconds S] [--height 224|272] [--quantiser 1-14] "
    "[--input patterns|FILE.y4m] [--audio 0-4] [--no-dual] [--visit N] [--gap N] [--start-time T] [--network]",
    RunSynth);

}  // namespace
}  // namespace qrf
