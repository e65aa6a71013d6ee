// qrf export: one channel of a recording to an AVI file with its sound, in step with playback.
//
// The recording is read twice. The first pass only parses the video frames and keeps the
// playback clock, to learn when each picture of the channel is due and so the frame rate that
// keeps them all in step; the second decodes and writes. The file is written under a temporary
// name beside the output and renamed when it is complete, so a failed export leaves nothing
// broken behind (nor harms a file of the same name).
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "avi/avi_writer.h"
#include "avi/export_rate.h"
#include "avi/export_timeline.h"
#include "avi/video_compressor.h"
#include "codec/colour_convert.h"
#include "codec/dual_picture.h"
#include "codec/picture_stretch.h"
#include "codec/video_decoder.h"
#include "command.h"
#include "engine/playback_engine.h"
#include "platform/message_box.h"
#include "source_options.h"
#include "stream/video_format.h"

namespace qrf {
namespace {

using namespace orvane;

constexpr uint32_t kPictureBufferSize = 414720;
// The playback thread's frame interval before it has decoded a picture.
constexpr int kFirstFrameInterval = 33333;

// The writer's messages become our own one-line complaints.
class CollectMessages final : public platform::MessageSink {
 public:
  void ShowMessage(std::string_view text) override { last = std::string(text); }
  std::string last;
};

// Reads a recording forward as playback at speed 1 does and keeps its clock: each step that
// playback paces (a video frame, shown or not, and a read that delivers nothing) lasts its
// block's gap + 1 frame intervals, in whole milliseconds; sound takes no step of its own.
class PlaybackWalk {
 public:
  PlaybackWalk(const SourceOptions& options, const TimeRange& range, bool decode)
      : options_(options), range_(range), decode_(decode) {
    decoder_.Init(options.format);
    // As qrf decode: the portable transform, so that an export is the same on every machine.
    decoder_.SetIdct(codec::IdctKind::Portable);
  }

  bool Open() { return OpenSource(options_, source_); }
  stream::RecordingSource& Source() { return source_; }
  uint64_t NowMs() const { return nowMs_; }

  // Calls picture(channel, data, width, height, dueMs) for every shown picture and
  // audio(data, length) for every sound packet that goes into the file, until the data ends
  // or a call returns false. `progress` names the pass on a terminal, or is null.
  template <typename OnPicture, typename OnAudio>
  bool Run(OnPicture&& picture, OnAudio&& audio, const char* progress) {
    ForwardReader reader(source_, range_);
    for (uint64_t reads = 0;; ++reads) {
      uint32_t n = 0;
      if (!reader.Next(frame_.get(), &n)) return true;
      if (progress != nullptr && reads % 256 == 0 && source_.GetSize() != 0)
        std::fprintf(stderr, "\rqrf: %s %3d%%", progress, static_cast<int>(100 * source_.GetPosition() / source_.GetSize()));
      if (n == 0) {
        // Counted once more data follows: the reads that run into the end of the data are
        // where playback stops, not part of it.
        pendingMs_ += Step();
        continue;
      }
      nowMs_ += pendingMs_;
      pendingMs_ = 0;
      if (source_.LastFrameIsAudio()) {
        if (options_.format == stream::kKqc && source_.LastAudioKind() != 0) continue;
        if (!audio(static_cast<const uint8_t*>(frame_.get()), n)) return false;
        continue;
      }
      // Decoded as forward playback decodes, whichever channel it shows: non-key pictures build
      // on the picture buffer.
      bool ok = true;
      if (decoder_.ParseFrame(frame_.get(), n) != 0 && codec::ShowsAPicture(decoder_) &&
          (!decode_ || decoder_.DecodeFrame(frame_.get(), n, picture_.get()) != 0)) {
        interval_ = engine::FrameIntervalFor(decoder_.GetHeight(), decoder_.format);
        codec::ForEachShownPicture(decoder_, picture_.get(), halfA_.get(), halfB_.get(),
                                   [&](int channel, const uint8_t* data, int w, int h) {
                                     if (ok) ok = picture(channel, data, w, h, nowMs_);
                                   });
      }
      if (!ok) return false;
      nowMs_ += Step();
    }
  }

 private:
  // One pacing step, as the playback thread computes it: a 32-bit product of microseconds,
  // truncated to milliseconds.
  uint64_t Step() const { return static_cast<uint32_t>(source_.GetGap() + 1) * static_cast<uint32_t>(interval_) / 1000; }

  SourceOptions options_;
  TimeRange range_;
  bool decode_;
  stream::RecordingSource source_;
  codec::VideoDecoder decoder_;
  std::unique_ptr<uint8_t[]> frame_{new uint8_t[stream::kMaxFrameSize]};
  std::unique_ptr<uint8_t[]> picture_{new uint8_t[kPictureBufferSize]()};
  std::unique_ptr<uint8_t[]> halfA_{new uint8_t[codec::kHalfPictureSize]()};
  std::unique_ptr<uint8_t[]> halfB_{new uint8_t[codec::kHalfPictureSize]()};
  int interval_ = kFirstFrameInterval;
  uint64_t nowMs_ = 0, pendingMs_ = 0;
};

// What the first pass learns about the channel.
struct ChannelPlan {
  std::vector<uint64_t> dueMs;  // of each picture
  int width = 0, height = 0;    // of the first picture: the frame is W x 2H
  int playerRate = 0;           // the viewer's rate rule at the first picture
  uint64_t durationMs = 0;      // of the whole recording (or range) in playback
};

// The temporary file of an export that is interrupted (Ctrl+C, a closed terminal) goes too.
char g_partialPath[4096];
volatile sig_atomic_t g_havePartial = 0;
void RemovePartialAndStop(int signal) {
  if (g_havePartial != 0) ::unlink(g_partialPath);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// The file the writer fills: a temporary one beside the output, renamed at the end; or the
// output itself when that is a device or a pipe.
class OutputFile {
 public:
  ~OutputFile() { Discard(); }

  // False with a complaint when the output cannot be made; `usage` set when the output is the
  // input itself.
  bool Prepare(const std::string& out, const std::string& input, bool* usage) {
    out_ = out;
    struct stat o {}, i {};
    if (::stat(out.c_str(), &o) == 0) {
      if (::stat(input.c_str(), &i) == 0 && o.st_dev == i.st_dev && o.st_ino == i.st_ino) {
        Complain(out + ": is the recording being exported; choose another output");
        *usage = true;
        return false;
      }
      if (!S_ISREG(o.st_mode)) {
        path_ = out;
        return true;
      }
    }
    std::string name = out + ".partial-XXXXXX";
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) {
      Complain("cannot create " + out + ": " + std::strerror(errno));
      return false;
    }
    path_ = name;
    temporary_ = true;
    if (name.size() < sizeof g_partialPath) {
      std::memcpy(g_partialPath, name.c_str(), name.size() + 1);
      g_havePartial = 1;
      for (int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, RemovePartialAndStop);
    }
    return true;
  }

  const std::string& Path() const { return path_; }
  bool Temporary() const { return temporary_; }

  // Why writing failed: the system's answer to the failed write when it gave one, else what the
  // file system says now.
  std::string Reason(int writeErrno) const {
    if (temporary_) {
      struct stat st {};
      if (::fstat(fd_, &st) == 0) {
        const int e = ::posix_fallocate(fd_, st.st_size, 1 << 20);
        if (e != 0 && e != EOPNOTSUPP && e != EINVAL) return std::strerror(e);
      }
      struct statvfs vfs {};
      if (::fstatvfs(fd_, &vfs) == 0 && vfs.f_bavail == 0) return std::strerror(ENOSPC);
    }
    return writeErrno != 0 ? std::strerror(writeErrno) : "the data was not accepted";
  }

  // Gives the finished file its name; false with a complaint when that fails.
  bool Keep() {
    if (!temporary_) return true;
    // mkstemp made it private; a finished export is an ordinary file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
    if (::rename(path_.c_str(), out_.c_str()) != 0) {
      Complain("cannot create " + out_ + ": " + std::strerror(errno));
      return false;
    }
    temporary_ = false;
    g_havePartial = 0;
    Close();
    return true;
  }

  void Discard() {
    g_havePartial = 0;
    if (temporary_) ::unlink(path_.c_str());
    temporary_ = false;
    Close();
  }

 private:
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  std::string out_, path_;
  int fd_ = -1;
  bool temporary_ = false;
};

std::string OpenFailure(int status) {
  switch (status) {
    case avi::AviStatus::kFileOpenFailed:
      return "the file cannot be opened for writing";
    case avi::AviStatus::kCompressorFailed:
    case avi::AviStatus::kNoCompressor:
      return "the compressor cannot be set up";
    case avi::AviStatus::kFormatRefused:
      return "the compressor refused the picture format";
    case avi::AviStatus::kBadSize:
      return "the picture size does not fit an AVI file";
    default:
      return "the AVI file cannot be started (status " + std::to_string(status) + ")";
  }
}

int RunExport(const std::vector<std::string>& argv) {
  std::vector<std::string> valued = kSourceValued;
  valued.insert(valued.end(), {"channel", "out", "codec"});
  valued.insert(valued.end(), kRangeValued.begin(), kRangeValued.end());
  const Args args(argv, valued, kSourceFlags);
  const SourceOptions options = ParseSourceOptions(args);
  const TimeRange range = ParseTimeRange(args);
  if (!args.Has("channel")) throw UsageError{"--channel N is needed"};
  const int channel = static_cast<int>(args.GetInt("channel", 0, 0, 15));
  const auto out = args.Get("out");
  if (!out || out->empty()) throw UsageError{"--out OUT.avi is needed"};
  const std::string codecName = args.Get("codec").value_or("uncompressed");
  if (!avi::FindCompressor(codecName)) {
    std::string names;
    for (const auto& c : avi::AvailableCompressors()) names += (names.empty() ? "" : ", ") + c.name;
    throw UsageError{"unknown --codec " + codecName + " (this build offers " + names + ")"};
  }
  const bool terminal = isatty(STDERR_FILENO) != 0;

  // First pass: when the channel's pictures are due.
  ChannelPlan plan;
  {
    PlaybackWalk walk(options, range, false);
    if (!walk.Open()) return kExitUsage;
    walk.Run(
        [&](int shown, const uint8_t*, int w, int h, uint64_t dueMs) {
          if (shown != channel) return true;
          if (plan.dueMs.empty()) {
            plan.width = w;
            plan.height = h;
            plan.playerRate = avi::PlayerExportRate(walk.Source().GetChannelMask(), h, options.format, walk.Source().GetGap());
          }
          plan.dueMs.push_back(dueMs);
          return true;
        },
        [](const uint8_t*, uint32_t) { return true; }, terminal ? "reading" : nullptr);
    plan.durationMs = walk.NowMs();
  }
  if (terminal) std::fprintf(stderr, "\r\033[K");
  if (plan.dueMs.empty()) {
    Complain("channel " + std::to_string(channel) + " has no picture in " + options.path + "; nothing written");
    return kExitFailure;
  }
  avi::ExportTimeline timeline(avi::ChooseExportRate(plan.dueMs, plan.playerRate));

  bool usage = false;
  OutputFile output;
  if (!output.Prepare(*out, options.path, &usage)) return usage ? kExitUsage : kExitFailure;

  // Opened before the writer's messages are collected: opening a source reports through the
  // same channel.
  PlaybackWalk walk(options, range, true);
  if (!walk.Open()) return kExitUsage;

  CollectMessages messages;
  platform::SetMessageSink(&messages);
  struct Restore {
    ~Restore() { platform::SetMessageSink(nullptr); }
  } restore;

  auto writer = std::make_unique<avi::AviWriter>();
  avi::NamedCompressorChooser chooser(codecName);
  writer->SetCompressorChooser(&chooser);
  writer->SetAudioConfiguration(avi::kAudioALaw, 16000);
  const int width = plan.width, height = plan.height;
  avi::BitmapInfoHeader format;
  format.biSize = 40;
  format.biWidth = width;
  format.biHeight = 2 * height;
  format.biPlanes = 1;
  format.biBitCount = 24;
  format.biCompression = 0;
  format.biSizeImage = static_cast<uint32_t>(3 * width * 2 * height);
  if (const int status = writer->Open(output.Path(), 24, width, 2 * height, &format, timeline.Rate());
      status != avi::AviStatus::kDone) {
    Complain("cannot write " + *out + ": " + OpenFailure(status) + (messages.last.empty() ? "" : " (" + messages.last + ")"));
    return kExitFailure;
  }

  // Second pass: the frames. Until the first picture is due the frame is black; after that
  // each frame shows the latest picture.
  std::unique_ptr<uint8_t[]> aviFrame(new uint8_t[format.biSizeImage]());
  std::unique_ptr<uint8_t[]> scratch(new uint8_t[3 * 640 * 288]);
  uint64_t written = 0, pictures = 0, stretched = 0, audioBytes = 0;
  int writeErrno = 0;
  std::string failure;
  auto writeFrames = [&](uint64_t until) {
    while (written < until) {
      errno = 0;
      if (writer->WriteVideo(aviFrame.get(), 1) != avi::AviStatus::kDone) {
        writeErrno = errno;
        failure = "writing a video frame failed";
        return false;
      }
      ++written;
    }
    return true;
  };
  walk.Run(
      [&](int shown, const uint8_t* pic, int w, int h, uint64_t dueMs) {
        if (shown != channel) return true;
        if (!writeFrames(timeline.Place(dueMs))) return false;
        if (w == width && h == height) {
          codec::MakeAviFrame(aviFrame.get(), pic, w, h);
        } else {
          codec::MakeStretchedAviFrame(aviFrame.get(), width, height, pic, w, h, scratch.get());
          ++stretched;
        }
        ++pictures;
        return writeFrames(written + 1);
      },
      [&](const uint8_t* data, uint32_t n) {
        errno = 0;
        if (writer->WriteAudio(data, n) != avi::AviStatus::kDone) {
          writeErrno = errno;
          failure = "writing the sound failed";
          return false;
        }
        audioBytes += n;
        return true;
      },
      terminal ? "writing" : nullptr);
  if (terminal) std::fprintf(stderr, "\r\033[K");
  // The last picture stays until the recording's playback ends.
  if (failure.empty()) writeFrames(std::max(timeline.FramesFor(walk.NowMs()), written));
  messages.last.clear();
  errno = 0;
  writer->Close();
  if (failure.empty() && (!messages.last.empty() || writer->GetWriteErrors() != 0)) {
    writeErrno = errno;
    failure = "finishing the file failed";
  }
  if (!failure.empty()) {
    Complain("cannot write " + *out + ": " + failure + " (" + output.Reason(writeErrno) + ")" +
             (output.Temporary() ? "; nothing kept" : ""));
    output.Discard();
    return kExitFailure;
  }
  if (!output.Keep()) {
    output.Discard();
    return kExitFailure;
  }
  std::printf("%s\tchannel %d\t%dx%d\t%llu frames\t%d fps\t%llu pictures\t%llu stretched\t%llu audio bytes\n",
              out->c_str(), channel, width, 2 * height, static_cast<unsigned long long>(written), timeline.Rate(),
              static_cast<unsigned long long>(pictures), static_cast<unsigned long long>(stretched),
              static_cast<unsigned long long>(audioBytes));
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    Complain(std::string("cannot write the summary to standard output: ") + std::strerror(errno));
    return kExitFailure;
  }
  return kExitOk;
}

const RegisterCommand kRegister("export",
                                std::string("export FILE --channel N --out OUT.avi [--codec NAME] [--format N] [--disk] ") +
                                    kRangeUsage,
                                RunExport);

}  // namespace
}  // namespace qrf
