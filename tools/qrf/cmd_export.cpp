// qrf export: a span of one or several channels of a recording to files any player opens,
// each channel's pictures at the time playback shows them, with the recorder's sound and clock,
// a manifest of hashes beside them and, if asked, a byte-for-byte copy of the span's blocks.
//
// The work itself is the core's evidence export; this file turns the command line into a
// request, shows progress on a terminal, and turns Ctrl+C into a clean stop: everything is
// written under temporary names, so an interrupted export leaves nothing behind.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "avi/media_writer.h"
#include "avi/video_compressor.h"
#include "command.h"
#include "evidence/export_job.h"
#include "export_drawing.h"
#include "source_options.h"
#include "version.h"

namespace qrf {
namespace {

using namespace orvane;

// Put into every request, so the export records which tool made it.
const std::string kToolVersion = std::string("qrf ") + ORVANE_RELEASE;

// The signal handler only stores true here; RunExport reads the flag through the pointer it is
// given and stops.
std::atomic<bool> g_stop{false};
void AskToStop(int) { g_stop.store(true); }

// "0,3,5-7" to channel numbers 0-15.
std::vector<int> ParseChannelList(const std::string& text) {
  // Items are kept in the order written, and duplicates are kept: "0,3,5-7" gives 0 3 5 6 7, and
  // "1,1" gives 1 1.
  std::vector<int> channels;
  auto number = [&](const std::string& s) {
    // At most two decimal digits, so stoi can neither throw nor overflow, and signs are refused as
    // non-digits.
    if (s.empty() || s.size() > 2 || s.find_first_not_of("0123456789") != std::string::npos)
      throw UsageError{"--channels takes channel numbers 0-15 and ranges, as 0,3,5-7"};
    const int n = std::stoi(s);
    if (n > 15) throw UsageError{"--channels takes channel numbers 0-15 and ranges, as 0,3,5-7"};
    return n;
  };
  size_t start = 0;
  // The <= lets a trailing comma, or empty text, produce an empty item, which `number` refuses.
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    const std::string item =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // Only the first dash splits: "5-6-7" leaves "6-7" as the upper bound, which `number` refuses.
    const size_t dash = item.find('-');
    if (dash == std::string::npos) {
      channels.push_back(number(item));
    } else {
      const int a = number(item.substr(0, dash)), b = number(item.substr(dash + 1));
      if (b < a) throw UsageError{"--channels: a range runs from the lower channel to the higher"};
      for (int c = a; c <= b; ++c) channels.push_back(c);
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return channels;
}

// A word made only of the listed characters is returned as is. Anything else, the empty string
// included, is single-quoted with each quote written as '\'': it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& s) {
  if (!s.empty() &&
      s.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_./,:=+") ==
          std::string::npos)
    return s;
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Turns the command line into an ExportRequest, builds the drawing only when asked, and installs
// the stop handlers. It then runs the export with progress on stderr and prints one tab-separated
// line per output. Usage problems throw UsageError or return kExitUsage; other failures return
// kExitFailure.
int RunExport(const std::vector<std::string>& argv) {
  std::vector<std::string> valued = kSourceValued, flags = kSourceFlags;
  valued.insert(valued.end(), {"channel", "channels", "out", "codec", "manifest", "container", "threads"});
  valued.insert(valued.end(), kRangeValued.begin(), kRangeValued.end());
  flags.insert(flags.end(), {"all", "mosaic", "burn-time", "native"});
  const Args args(argv, valued, flags);
  const SourceOptions options = ParseSourceOptions(args);
  const TimeRange range = ParseTimeRange(args);

  evidence::ExportRequest request;
  request.source.path = options.path;
  request.source.format = options.format;
  request.source.disk = options.disk;
  request.source.from = range.from;
  request.source.to = range.to;
  // Each Has adds 0 or 1, so this counts how many of the three were given.
  const int ways = args.Has("channel") + args.Has("channels") + args.Has("all");
  if (ways != 1) throw UsageError{"give one of --channel N, --channels LIST and --all"};
  if (args.Has("channel")) request.channels = {static_cast<int>(args.GetInt("channel", 0, 0, 15))};
  if (auto list = args.Get("channels")) request.channels = ParseChannelList(*list);
  request.allChannels = args.Has("all");
  const auto out = args.Get("out");
  if (!out || out->empty()) throw UsageError{"--out PATH is needed"};
  request.out = *out;
  // The container is optional, but a given name must be known; it is written into
  // request.folderContainer.
  if (auto c = args.Get("container"); c && !avi::ContainerFromName(*c, &request.folderContainer))
    throw UsageError{"--container takes mkv, mp4 or avi"};
  request.codec = args.Get("codec").value_or(avi::DefaultExportCodec());
  // The codec is checked before any work, so an unknown name is a usage error that lists what this
  // build offers.
  if (!avi::FindCompressor(request.codec)) {
    std::string names;
    for (const auto& c : avi::AvailableCompressors()) names += (names.empty() ? "" : ", ") + c.name;
    throw UsageError{"unknown --codec " + request.codec + " (this build offers " + names + ")"};
  }
  request.mosaic = args.Has("mosaic");
  request.burnTime = args.Has("burn-time");
  request.native = args.Has("native");
  request.manifest = args.Get("manifest").value_or("");
  request.threads = static_cast<int>(args.GetInt("threads", 0, 0, 64));
  request.toolVersion = kToolVersion;
  request.commandLine = "qrf export";
  // Each argument is quoted, so the recorded command can be pasted back into a shell.
  for (const auto& a : argv) request.commandLine += " " + ShellQuote(a);

  // The viewer's drawing, only when asked for: qrf runs on machines without a display.
  std::unique_ptr<evidence::ExportComposer> composer;
  // The composer stays null unless --mosaic or --burn-time is given, and null is what RunExport
  // then receives.
  if (request.mosaic || request.burnTime) {
    std::string why;
    composer = MakeExportDrawing(&why);
    if (!composer) {
      Complain(why);
      return kExitFailure;
    }
  }

  avi::QuietMediaLibraries();
  // Cleared before the handlers go in, so a stop left over from an earlier run cannot cancel this
  // one.
  g_stop.store(false);
  struct sigaction action {};
  action.sa_handler = AskToStop;
  sigemptyset(&action.sa_mask);
  // The handler only sets g_stop, so the export stops at its own pace and removes its temporary
  // files.
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);

  // Progress is drawn only on a terminal, so redirected stderr gets no control sequences.
  const bool terminal = isatty(STDERR_FILENO) != 0;
  auto progress = [&](const evidence::ExportProgress& p) {
    if (!terminal) return;
    char eta[32] = "";
    // A negative secondsLeft means there is no estimate yet; 125 seconds shows as ", 2:05 left".
    if (p.secondsLeft >= 0)
      std::snprintf(eta, sizeof eta, ", %d:%02d left", static_cast<int>(p.secondsLeft) / 60,
                    static_cast<int>(p.secondsLeft) % 60);
    // "\r" and ESC [K return to the start of the line and clear it, so each update overwrites the
    // last.
    std::fprintf(stderr, "\r\033[Kqrf: export %3d%%, %.0f pictures/s%s", static_cast<int>(p.fraction * 100),
                 p.picturesPerSecond, eta);
  };
  const evidence::ExportResult result = evidence::RunExport(request, composer.get(), &g_stop, progress);
  // Clears the progress line before the results and messages are printed.
  if (terminal) std::fprintf(stderr, "\r\033[K");
  // Restores the default handlers, so a later signal ends the process as usual.
  for (int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
  if (!result.ok) {
    // An interrupted export is reported apart from errors, and result.usage chooses the exit
    // status.
    Complain(result.cancelled ? "interrupted; nothing kept" : result.error);
    return result.usage ? kExitUsage : kExitFailure;
  }
  for (int c : result.emptyChannels)
    Complain("channel " + std::to_string(c) + " has no picture in the span; no file for it");
  if (!result.continuesAtStart.empty())
    Complain("the disk goes on at its start with later pictures of the span, from " + result.continuesAtStart +
             " (the recorder wrapped around); they are not in this export: export them with --from '" +
             result.continuesAtStart + "'");
  // One line per output: path, channels, frame size, frames, rate, pictures, stretched
  // pictures, sound bytes; the native copy and the manifest after them.
  size_t video = 0;
  // result.stats has one entry per non-native output, in output order, so `video` advances only
  // past those; at() throws if an entry is missing.
  for (const auto& o : result.outputs) {
    std::string channels;
    for (int c : o.channels) channels += (channels.empty() ? "" : ",") + std::to_string(c);
    if (o.kind == "native") {
      std::printf("%s\tnative\tchannels %s\t%llu blocks\t%llu pictures\n", o.path.c_str(), channels.c_str(),
                  static_cast<unsigned long long>(o.frames), static_cast<unsigned long long>(o.pictures));
      continue;
    }
    const evidence::OutputStats& s = result.stats.at(video++);
    std::printf(
        "%s	%s %s	%dx%d	%llu frames	%d fps	%llu pictures	%llu stretched	%llu audio bytes\n",
        o.path.c_str(), o.channels.size() == 1 ? "channel" : "channels", channels.c_str(), s.width, s.height,
        static_cast<unsigned long long>(o.frames), o.rate, static_cast<unsigned long long>(o.pictures),
        static_cast<unsigned long long>(s.stretched), static_cast<unsigned long long>(s.audioBytes));
  }
  // The manifest line comes last, after every output.
  if (!result.manifestPath.empty()) std::printf("%s\tmanifest\n", result.manifestPath.c_str());
  return kExitOk;
}

// Registered under "export" during static initialisation, with its usage text.
const RegisterCommand kRegister(
    "export",
    std::string("export FILE (--channel N | --channels LIST | --all) --out PATH ") + kRangeUsage +
        " [--codec NAME] [--container mkv|mp4|avi] [--mosaic] [--burn-time] [--native] [--manifest FILE]"
        " [--threads N] [--format N] [--disk]",
    RunExport);

}  // namespace
}  // namespace qrf
