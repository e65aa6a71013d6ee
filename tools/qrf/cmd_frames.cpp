// qrf frames: one line per frame the recording source delivers, forward or backward.
#include <cstdio>
#include <memory>

#include "command.h"
#include "net/md5.h"
#include "source_options.h"

namespace qrf {
namespace {

using orvane::stream::RecordingSource;

// Prints one tab-separated line per non-empty frame: index, audio or video, the audio kind or -,
// size, gap, channel mask, time or -, and the md5 of the frame's bytes.
int RunFrames(const std::vector<std::string>& argv) {
  std::vector<std::string> flags = kSourceFlags;
  flags.push_back("backward");
  std::vector<std::string> valued = kSourceValued;
  valued.insert(valued.end(), kRangeValued.begin(), kRangeValued.end());
  const Args args(argv, valued, flags);
  const SourceOptions options = ParseSourceOptions(args);
  const bool backward = args.Has("backward");
  const TimeRange range = ParseTimeRange(args);
  // The time range applies only to forward reading, so combining it with --backward is a usage
  // error.
  if (backward && (range.from || range.to)) throw UsageError{"--from and --to read forward, not with --backward"};

  auto source = std::make_unique<RecordingSource>();
  if (!OpenSource(options, *source)) return kExitUsage;
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[orvane::stream::kMaxFrameSize]);

  // n receives each frame's size from whichever reader is in use.
  uint32_t n = 0;
  // Backward lists start from where forward reading ends.
  if (backward)
    while (orvane::stream::ReadOrEnd(*source, buffer.get(), false, &n)) {
    }
  uint64_t index = 0;
  ForwardReader forward(*source, range);
  // The choice is made on every call. The ForwardReader is built even for --backward but is then
  // never read.
  auto next = [&] {
    return backward ? orvane::stream::ReadOrEnd(*source, buffer.get(), true, &n) : forward.Next(buffer.get(), &n);
  };
  while (next()) {
    // Zero-size reads are skipped without taking an index.
    if (n == 0) continue;
    const bool audio = source->LastFrameIsAudio();
    orvane::stream::FrameTime t;
    const std::string time = source->GetFrameTime(&t) ? FormatFrameTime(t) : "-";
    // The channel mask is printed as four hex digits.
    std::printf("%llu\t%s\t%s\t%u\t%u\t%04x\t%s\t%s\n", static_cast<unsigned long long>(index),
                audio ? "audio" : "video", audio ? std::to_string(source->LastAudioKind()).c_str() : "-", n,
                source->GetGap(), source->GetChannelMask(), time.c_str(),
                orvane::net::Md5::HexDigest(buffer.get(), n).c_str());
    ++index;
  }
  // A failed flush, such as a full disk or a closed pipe, ends as a failure.
  if (std::fflush(stdout) != 0) return kExitFailure;
  return kExitOk;
}

const RegisterCommand kRegister("frames", std::string("frames FILE [--format N] [--disk] [--backward] ") + kRangeUsage, RunFrames);

}  // namespace
}  // namespace qrf
