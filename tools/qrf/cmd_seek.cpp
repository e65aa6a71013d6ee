// qrf seek: the block where a time begins in a recording, a disk or a disk image.
#include <cstdio>
#include <memory>

#include "command.h"
#include "source_options.h"
#include "stream/time_seek.h"

namespace qrf {
namespace {

using namespace orvane;

// Exit 2 covers a usage error or a source that cannot be opened; exit 1 covers a time with no
// usable block or a failed flush.
int RunSeek(const std::vector<std::string>& argv) {
  // The shared source options are extended with "time", so --time is accepted next to --format and
  // --disk.
  std::vector<std::string> valued = kSourceValued;
  valued.push_back("time");
  const Args args(argv, valued, kSourceFlags);
  const SourceOptions options = ParseSourceOptions(args);
  if (!args.Has("time")) throw UsageError{"--time TIME is needed"};
  const uint32_t time = ParseTimeOption(args, "time");

  auto source = std::make_unique<stream::RecordingSource>();
  if (!OpenSource(options, *source)) return kExitUsage;
  stream::TimeSeekResult found;
  if (!stream::FindBlockAtTime(*source, time, &found)) {
    Complain(options.path + ": no good block to seek to");
    return kExitFailure;
  }
  stream::FrameTime t;
  // The block's own time is turned back into calendar fields, so the printed time has the same
  // "YYYY-MM-DD HH:MM:SS" form that --time takes.
  stream::BlockTimeToFrameTime(found.block.time, &t);
  std::printf("%llu\t%s\n", static_cast<unsigned long long>(found.block.position), FormatFrameTime(t).c_str());
  // A flush that fails here, on a full disk for example, turns the run into a failure.
  if (std::fflush(stdout) != 0) return kExitFailure;
  return kExitOk;
}

const RegisterCommand kRegister("seek", "seek FILE --time TIME [--format N] [--disk]", RunSeek);

}  // namespace
}  // namespace qrf
