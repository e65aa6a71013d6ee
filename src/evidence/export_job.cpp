/*
 * Exports a span of a recording as video files, with an optional native block copy and a hash
 * manifest. Job::Run calls Plan, which walks the source once to learn each channel's picture
 * sizes, times and due times. SetUpOutputs then checks the codec and the paths, and opens one
 * writer per channel or one for a mosaic, each on a temporary file. Decode walks the source again
 * and copies each picture into a pooled Buffer that it queues on its output; worker threads drain
 * those queues under mutex_ and encode them. Run finally hashes what was written into the manifest
 * and renames everything through Temporaries, which removes the partial files on any failure or
 * cancel.
 */
#include "evidence/export_job.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "avi/export_rate.h"
#include "avi/export_timeline.h"
#include "avi/video_compressor.h"
#include "evidence/digest.h"
#include "platform/file.h"
#include "stream/block_header.h"
#include "stream/frame_time.h"
#include "stream/time_seek.h"
#include "stream/video_format.h"

namespace evidence {

using namespace orvane;
namespace fs = std::filesystem;

namespace {

// Reading forward from a span's start ends at the disk's last byte. On a disk that wrapped
// around, the recorder went on writing at its first block: when that block is later than every
// exported picture and still inside the span, the span goes on there.
std::string WrappedRest(const SourceSpec& spec, const std::vector<ExportedOutput>& outputs) {
  // Only a disk source with an end time can continue at its start. A missing or unreadable first
  // block, a bad checksum, or a block time outside [from, to] means it does not continue, and the
  // result is an empty string.
  if (!spec.disk || !spec.to) return "";
  stream::SingleBlockReader reader;
  if (!reader.Open(spec.path, true)) return "";
  const uint8_t* block = reader.ReadBlock(0);
  if (block == nullptr) return "";
  const stream::BlockHeader h = stream::ParseBlockHeader(block, spec.format == stream::kKqc);
  if (!h.checksumOk || h.time > *spec.to || (spec.from && h.time < *spec.from)) return "";
  stream::FrameTime t;
  stream::BlockTimeToFrameTime(h.time, &t);
  const std::string first = FrameTimeText(t);
  for (const auto& o : outputs)
    if (o.kind == "video" && o.lastTime >= first) return "";  // the same format sorts by time
  return first;
}


constexpr int kMaxChannels = 16;
// The largest picture Decode accepts is 720x576 planar 4:2:0, at 1.5 bytes a pixel: 622080 bytes.
constexpr size_t kMaxPictureBytes = 720 * 576 * 3 / 2;

// What the planning pass learns about one channel.
struct ChannelPlan {
  // The due time of each shown picture in playback milliseconds, in the order shown. An empty list
  // marks a channel with no picture in the span.
  std::vector<uint64_t> dueMs;
  int width = 0, height = 0;
  int playerRate = 0;
  stream::FrameTime first, last;
};

// Buffers handed from the reading thread to the workers; reused, never freed while the export
// runs. A sound packet goes to every output and is released by the last.
struct Buffer {
  std::vector<uint8_t> bytes;
  uint32_t length = 0;
  // How many outputs still have to handle the buffer. Release puts the buffer back on its free
  // list only when this count reaches zero.
  int refs = 0;
  bool sound = false;
};

struct Task {
  // A Task built by default is kEnd, which tells the worker to finish its output.
  enum Kind { kPicture, kAudio, kEnd } kind = kEnd;
  Buffer* buffer = nullptr;
  int channel = 0, width = 0, height = 0;
  uint64_t dueMs = 0;
  uint64_t frameIndex = 0;
  stream::FrameTime time;
};

// The temporary files and folders of an export: removed unless the export completes.
class Temporaries {
 public:
  ~Temporaries() { Discard(); }
  // A fresh temporary file beside `final`; false with the reason.
  bool Make(const std::string& final, std::string* temp, std::string* error) {
    // mkstemp replaces the six X's with a unique suffix and creates the file, so two exports to
    // the same name do not collide.
    std::string name = final + ".partial-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
      *error = "cannot create " + final + ": " + std::strerror(errno);
      return false;
    }
    ::close(fd);
    files_.push_back({name, final});
    *temp = name;
    return true;
  }
  void MadeFolder(const std::string& folder) { folders_.push_back(folder); }
  // Gives every file its name; false with the reason (what was renamed stays: it is complete).
  bool Keep(std::string* error) {
    // The umask can only be read by setting it, so it is set to 0 and restored at once. The chmod
    // then gives each file the mode an ordinary create would, instead of the owner-only mode
    // mkstemp uses.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    for (auto& f : files_) {
      ::chmod(f.first.c_str(), 0666 & ~mask);
      if (::rename(f.first.c_str(), f.second.c_str()) != 0) {
        *error = "cannot create " + f.second + ": " + std::strerror(errno);
        return false;
      }
      // Clearing the temporary name marks the file as renamed, so a later Discard does not unlink
      // a file that is already complete.
      f.first.clear();
    }
    files_.clear();
    folders_.clear();
    return true;
  }
  void Discard() {
    for (const auto& f : files_)
      if (!f.first.empty()) ::unlink(f.first.c_str());
    files_.clear();
    // Deepest first, as they were noted.
    for (const auto& f : folders_) ::rmdir(f.c_str());
    folders_.clear();
  }

 private:
  std::vector<std::pair<std::string, std::string>> files_;  // temporary, final
  std::vector<std::string> folders_;
};

// One video output and the worker state that fills it.
struct Output {
  std::string finalPath, tempPath;
  avi::MediaWriterConfig config;
  avi::MediaWriter writer;
  // A placeholder rate; SetUpOutputs replaces the timeline before anything is written.
  avi::ExportTimeline timeline{1};
  std::vector<int> channels;
  bool mosaic = false;
  bool burn = false;  // frames are composed: the label drawn, or the split view
  int split = 1;
  uint64_t durationMs = 0;
  // Worker state.
  std::deque<Task> queue;
  bool busy = false;
  bool done = false;
  uint64_t written = 0;
  // Per channel: the subtitle of the picture shown last, written once the next one is placed.
  int64_t subtitleFrame = -1;
  std::string subtitleText;
  // Composition: the latest picture of each channel.
  std::array<std::vector<uint8_t>, kMaxChannels> latest;
  std::array<int, kMaxChannels> latestW{}, latestH{};
  std::array<stream::FrameTime, kMaxChannels> latestTime{};
  std::vector<uint8_t> rgb;
  // Set when a mosaic picture has arrived since the last composed frame. PlaceFrames then composes
  // a new frame instead of repeating the previous one.
  bool dirty = false;
  bool direct = false;           // written straight into a device or pipe that was named
  Digest md5{DigestKind::kMd5};  // of each picture, for the manifest
  ExportedOutput record;
  OutputStats stats;
};

// Compares to the second, year first. Two times within the same second are not later than each
// other.
bool LaterTime(const stream::FrameTime& a, const stream::FrameTime& b) {
  return std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second) >
         std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second);
}

std::string IsoNow() {
  // The manifest's creation time, in UTC and to the second.
  const time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char s[40];
  std::strftime(s, sizeof s, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return s;
}

// The export's shared state between the reading thread and the workers.
class Job {
 public:
  Job(const ExportRequest& r, ExportComposer* composer, const std::atomic<bool>* cancel)
      : request_(r), composer_(composer), cancel_(cancel) {}

  ExportResult Run(const std::function<void(const ExportProgress&)>& progress);

 private:
  bool Plan(ExportResult* result);
  bool SetUpOutputs(ExportResult* result);
  bool Decode(const std::function<void(const ExportProgress&)>& progress, ExportResult* result);
  bool WriteNative(std::string* error);
  void Worker();
  bool Process(Output& o, const Task& t);
  bool Finish(Output& o);
  bool PlaceFrames(Output& o, uint64_t until);
  bool EmitFrame(Output& o);
  void Release(Buffer* b);
  // A picture buffer, waiting while all are in use (that holds the reader back); a sound
  // buffer, made when none is free: sound waits on every output and must not hold back the
  // pictures the other outputs could be encoding.
  Buffer* Acquire(bool sound = false);
  // cancel_ may be null, and then the export is never cancelled.
  bool Cancelled() const { return cancel_ != nullptr && cancel_->load(std::memory_order_relaxed); }
  // Only the first reason is kept. The notify wakes the workers and a reader blocked in Acquire so
  // that they see aborted_.
  void Abort(const std::string& why) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (error_.empty()) error_ = why;
    aborted_ = true;
    cv_.notify_all();
  }

  ExportRequest request_;
  ExportComposer* composer_;
  const std::atomic<bool>* cancel_;
  std::array<ChannelPlan, kMaxChannels> plans_;
  std::vector<int> channels_;
  uint64_t durationMs_ = 0;
  uint64_t firstBlock_ = 0, lastEnd_ = 0, sourceSize_ = 0;
  std::vector<std::unique_ptr<Output>> outputs_;
  Temporaries temps_;
  std::string nativeFinal_, nativeTemp_, manifestFinal_, manifestTemp_;
  ExportedOutput nativeRecord_;
  // Shared with the workers.
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::unique_ptr<Buffer>> buffers_;
  std::vector<Buffer*> free_, freeSound_;
  bool aborted_ = false;
  std::string error_;
};

bool Job::Plan(ExportResult* result) {
  // The planning walk only records sizes and times; its sound callback accepts each packet and
  // ignores it.
  PlaybackWalk walk(request_.source, false);
  std::string error;
  if (!walk.Open(&error)) {
    result->error = error;
    result->usage = true;
    return false;
  }
  sourceSize_ = walk.Source().GetSize();
  walk.Run(
      [&](const ShownPicture& p) {
        // A picture of a channel outside 0 to 15 is passed over without stopping the walk.
        if (p.channel < 0 || p.channel >= kMaxChannels) return true;
        ChannelPlan& c = plans_[static_cast<size_t>(p.channel)];
        // A channel's first picture fixes its size, its player rate and its first time. Later
        // pictures only move last and add a due time.
        if (c.dueMs.empty()) {
          c.width = p.width;
          c.height = p.height;
          c.playerRate = avi::PlayerExportRate(walk.Source().GetChannelMask(), p.height,
                                               request_.source.format, walk.Source().GetGap());
          c.first = p.time;
        }
        c.last = p.time;
        c.dueMs.push_back(p.dueMs);
        return !Cancelled();
      },
      [](const uint8_t*, uint32_t) { return true; });
  if (Cancelled()) return false;
  // The span's length in playback milliseconds; each output's Finish pads its file to this length.
  durationMs_ = walk.NowMs();
  firstBlock_ = walk.FirstBlock();
  lastEnd_ = walk.LastFrameEnd();

  // With all channels, every channel that has a picture is taken, in number order. Otherwise the
  // requested channels are taken in the order asked: those out of range or repeated are dropped,
  // and those without a picture are listed in emptyChannels.
  if (request_.allChannels) {
    for (int c = 0; c < kMaxChannels; ++c)
      if (!plans_[static_cast<size_t>(c)].dueMs.empty()) channels_.push_back(c);
  } else {
    for (int c : request_.channels) {
      if (c < 0 || c >= kMaxChannels) continue;
      if (std::find(channels_.begin(), channels_.end(), c) != channels_.end()) continue;
      if (plans_[static_cast<size_t>(c)].dueMs.empty())
        result->emptyChannels.push_back(c);
      else
        channels_.push_back(c);
    }
  }
  if (channels_.empty()) {
    std::string which;
    if (!request_.allChannels)
      for (int c : request_.channels) which += (which.empty() ? "" : ",") + std::to_string(c);
    // For example, requested channels 2 and 5 that are both empty give "channel 2,5 has no picture
    // in …; nothing written".
    result->error = (request_.allChannels ? std::string("no channel") : "channel " + which) +
                    " has no picture in " + request_.source.path +
                    (request_.source.from || request_.source.to ? " within the span" : "") +
                    "; nothing written";
    return false;
  }
  return true;
}

bool Job::SetUpOutputs(ExportResult* result) {
  const std::string codec = request_.codec.empty() ? avi::DefaultExportCodec() : request_.codec;
  if (!avi::FindCompressor(codec)) {
    result->error = "this build has no " + codec + " encoder";
    result->usage = true;
    return false;
  }
  // A mosaic or a single channel goes into one file; several separate channels go into a folder
  // with one file per channel.
  const bool oneFile = request_.mosaic || channels_.size() == 1;
  std::string out = request_.out;
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  if (out.empty()) {
    result->error = "no output named";
    result->usage = true;
    return false;
  }
  // Never over the source itself.
  struct stat o {
  }, i{};
  // Comparing device and inode also catches another path to the source, such as a link. It only
  // applies when the output already exists.
  auto sameAsSource = [&](const std::string& path) {
    return ::stat(path.c_str(), &o) == 0 && ::stat(request_.source.path.c_str(), &i) == 0 &&
           o.st_dev == i.st_dev && o.st_ino == i.st_ino;
  };
  avi::Container container = request_.folderContainer;
  std::string folder;
  if (oneFile) {
    struct stat st {};
    // Anything that exists but is neither a regular file nor a folder counts as a device or a
    // pipe.
    const bool device = ::stat(out.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
    // A device or a pipe has no extension to go by: it gets the container asked for.
    if (!avi::ContainerForPath(out, &container) && !device) {
      result->error = out + ": name the file .mkv, .mp4 or .avi";
      result->usage = true;
      return false;
    }
    folder = fs::path(out).parent_path().string();
    if (sameAsSource(out)) {
      result->error = out + ": is the recording being exported; choose another output";
      result->usage = true;
      return false;
    }
  } else {
    folder = out;
    std::error_code ec;
    if (!fs::exists(out, ec)) {
      // Made here, and removed again if the export does not complete.
      std::vector<std::string> made;
      // The missing ancestors are noted from the deepest up, so Discard later removes the deepest
      // first.
      for (fs::path p = out; !p.empty() && !fs::exists(p, ec); p = p.parent_path())
        made.push_back(p.string());
      fs::create_directories(out, ec);
      if (ec) {
        result->error = "cannot create the folder " + out + ": " + ec.message();
        return false;
      }
      for (const auto& m : made) temps_.MadeFolder(m);
    } else if (!fs::is_directory(out, ec)) {
      result->error = out + ": several channels go into a folder, and this is a file";
      result->usage = true;
      return false;
    }
  }
  // A bare file name has an empty parent, which means the current folder.
  if (folder.empty()) folder = ".";

  auto add = [&](std::vector<int> channels, const std::string& path) -> Output* {
    auto o = std::make_unique<Output>();
    o->finalPath = path;
    o->channels = std::move(channels);
    o->config.container = container;
    o->config.codec = codec;
    o->durationMs = durationMs_;
    o->record.path = path;
    o->record.kind = "video";
    o->record.channels = o->channels;
    outputs_.push_back(std::move(o));
    return outputs_.back().get();
  };

  if (request_.mosaic) {
    Output* o = add(channels_, out);
    o->mosaic = true;
    // The cell grid is the smallest of 1, 4, 9 or 16 cells that holds every chosen channel.
    o->split = MosaicSplit(static_cast<int>(channels_.size()));
    int w = 0, h = 0;
    for (int c : channels_) {
      const ChannelPlan& p = plans_[static_cast<size_t>(c)];
      // A half of a dual picture is shown in a cell as a whole picture is.
      w = std::max(w, p.width >= 640 ? p.width : p.width * 2);
      h = std::max(h, p.height);
    }
    o->config.width = w;
    // As for a single channel, the frame is twice the picture's height; Process compares against
    // this doubled height when it counts stretched pictures.
    o->config.height = 2 * h;
    // A mosaic whose tallest picture has 272 lines runs at 25 frames a second; any other height
    // gives 30.
    o->timeline = avi::ExportTimeline(h == 272 ? 25 : 30);
    o->record.firstTime = "";
  } else {
    for (int c : channels_) {
      const ChannelPlan& p = plans_[static_cast<size_t>(c)];
      const std::string path =
          oneFile ? out : (fs::path(out) / ChannelFileName(c, p.first, container)).string();
      Output* o = add({c}, path);
      o->config.width = p.width;
      o->config.height = 2 * p.height;
      // Each single-channel output gets a rate chosen from its channel's due times and the
      // player's rate.
      o->timeline = avi::ExportTimeline(avi::ChooseExportRate(p.dueMs, p.playerRate));
    }
  }
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  for (auto& o : outputs_) {
    stream::FrameTime first{};
    bool have = false;
    for (int c : o->channels) {
      const ChannelPlan& p = plans_[static_cast<size_t>(c)];
      // Keeps the earliest first time of the output's channels; it becomes the file's creation and
      // local time.
      if (!have || LaterTime(first, p.first)) first = p.first;
      have = true;
    }
    o->config.rate = o->timeline.Rate();
    o->config.creationTime = stream::FrameTimeToBlockTime(first);
    o->config.localTime = FrameTimeText(first);
    // Encoders use the processors the workers leave them: with one output, all of them.
    o->config.encoderThreads =
        outputs_.size() == 1 ? static_cast<int>(request_.threads > 0 ? request_.threads : cores) : 1;
    // Burning is set when a time label or a mosaic is asked for; both need a composer.
    if ((o->burn = request_.burnTime || o->mosaic) && composer_ == nullptr) {
      result->error = "drawing the split view or the time needs the viewer's drawing, which this build lacks";
      result->usage = true;
      return false;
    }
    if (sameAsSource(o->finalPath)) {
      result->error = o->finalPath + ": is the recording being exported; choose another output";
      result->usage = true;
      return false;
    }
    std::string error;
    struct stat st {};
    // An existing path that is not a regular file is written in place. It gets no temporary file,
    // so Discard never unlinks it.
    if (::stat(o->finalPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      // A device or a pipe named as the output is written as it is: nothing to rename.
      o->direct = true;
      o->tempPath = o->finalPath;
    } else if (!temps_.Make(o->finalPath, &o->tempPath, &error)) {
      result->error = error;
      return false;
    }
    o->stats.width = o->config.width;
    o->stats.height = o->config.height;
    if (!o->writer.Open(o->tempPath, o->config, &error)) {
      result->error = "cannot write " + o->finalPath + ": " + error;
      return false;
    }
    // Burned frames are composed as 32-bit RGB, 4 bytes a pixel.
    if (o->burn) o->rgb.resize(static_cast<size_t>(o->config.width) * o->config.height * 4);
  }

  // For one file, the stem drops the extension: "out/cam.mkv" gives "out/cam", and the native copy
  // becomes "out/cam.QRF".
  const std::string stem = oneFile ? (fs::path(out).parent_path() / fs::path(out).stem()).string() : out;
  if (request_.native) {
    stream::FrameTime first = plans_[static_cast<size_t>(channels_[0])].first;
    for (int c : channels_)
      if (LaterTime(first, plans_[static_cast<size_t>(c)].first))
        first = plans_[static_cast<size_t>(c)].first;
    std::string when = FrameTimeText(first);
    // Spaces become underscores and colons become dashes so that the time text can form part of a
    // file name.
    std::replace(when.begin(), when.end(), ' ', '_');
    std::replace(when.begin(), when.end(), ':', '-');
    nativeFinal_ = oneFile ? stem + ".QRF" : (fs::path(out) / ("span_" + when + ".QRF")).string();
    if (sameAsSource(nativeFinal_)) {
      result->error = nativeFinal_ + ": is the recording being exported; choose another output";
      result->usage = true;
      return false;
    }
    std::string error;
    if (!temps_.Make(nativeFinal_, &nativeTemp_, &error)) {
      result->error = error;
      return false;
    }
  }
  bool direct = false;
  for (auto& o : outputs_) direct = direct || o->direct;
  if (direct) {
    // What cannot be read back cannot be hashed: no manifest for a device or a pipe.
    if (!request_.manifest.empty() || request_.native) {
      result->error = "a manifest or a native copy needs outputs that are files";
      result->usage = true;
      return false;
    }
    return true;
  }
  // Without a named manifest, one is placed beside the output; see DefaultManifestPath.
  manifestFinal_ = request_.manifest.empty() ? DefaultManifestPath(out) : request_.manifest;
  std::string error;
  if (!temps_.Make(manifestFinal_, &manifestTemp_, &error)) {
    result->error = error;
    return false;
  }
  return true;
}

// Picture buffers come from a fixed pool made in Decode. When the pool runs dry, the reader waits
// here, which throttles reading to the speed of the encoders.
Buffer* Job::Acquire(bool sound) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (sound) {
    if (freeSound_.empty()) {
      buffers_.push_back(std::make_unique<Buffer>());
      buffers_.back()->sound = true;
      return buffers_.back().get();
    }
    Buffer* b = freeSound_.back();
    freeSound_.pop_back();
    return b;
  }
  // The wait ends on a free buffer, an abort or a cancel. Only the first case yields a buffer; the
  // others return null, which stops the walk.
  cv_.wait(lock, [&] { return !free_.empty() || aborted_ || Cancelled(); });
  if (free_.empty()) return nullptr;
  Buffer* b = free_.back();
  free_.pop_back();
  return b;
}

void Job::Release(Buffer* b) {
  if (b == nullptr) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (--b->refs == 0) {
    (b->sound ? freeSound_ : free_).push_back(b);
    // Only picture buffers can have a waiter, because sound buffers are made on demand.
    if (!b->sound) cv_.notify_all();
  }
}

// Advances the output to frame `until`. In a mosaic, a pending change is composed once; every
// other frame, including the rest of a mosaic's, repeats the previous frame.
bool Job::PlaceFrames(Output& o, uint64_t until) {
  while (o.written < until) {
    if (o.mosaic && o.dirty) {
      if (!EmitFrame(o)) return false;
      continue;
    }
    if (!o.writer.RepeatFrame()) return false;
    ++o.written;
  }
  return true;
}

// A composed frame of the split view as it stands.
bool Job::EmitFrame(Output& o) {
  // A channel with no picture yet gets a null cell, for the composer to draw empty.
  std::vector<ExportComposer::Cell> cells;
  stream::FrameTime newest{};
  for (int c : o.channels) {
    const size_t i = static_cast<size_t>(c);
    cells.push_back(
        {c, o.latest[i].empty() ? nullptr : o.latest[i].data(), o.latestW[i], o.latestH[i], o.latestTime[i]});
    if (!o.latest[i].empty() && LaterTime(o.latestTime[i], newest)) newest = o.latestTime[i];
  }
  if (!composer_->Compose(cells, o.split, true, o.rgb.data(), o.config.width * 4, o.config.width,
                          o.config.height))
    return o.writer.Error().empty() ? (Abort("the split view could not be drawn"), false) : false;
  if (!o.writer.WriteRgb32(o.rgb.data(), o.config.width * 4)) return false;
  o.dirty = false;
  // The subtitle shows the newest recorded time on screen.
  const std::string text = FrameTimeText(newest);
  // A subtitle changes only when the newest time's text changes. The finished one covers the
  // frames from its start up to this frame.
  if (text != o.subtitleText) {
    if (o.subtitleFrame >= 0 &&
        !o.writer.WriteSubtitle(o.subtitleFrame, static_cast<int64_t>(o.written) - o.subtitleFrame,
                                o.subtitleText))
      return false;
    o.subtitleFrame = static_cast<int64_t>(o.written);
    o.subtitleText = text;
  }
  ++o.written;
  return true;
}

bool Job::Process(Output& o, const Task& t) {
  // Sound goes straight to the writer and only adds to the byte count.
  if (t.kind == Task::kAudio) {
    o.stats.audioBytes += t.buffer->length;
    return o.writer.WriteAudio(t.buffer->bytes.data(), t.buffer->length);
  }
  if (t.kind == Task::kEnd) return Finish(o);
  const uint8_t* data = t.buffer->bytes.data();
  char line[128];
  // Each picture's MD5 covers its planar 4:2:0 bytes: a 704x288 picture hashes 304128 bytes. The
  // reset after each picture keeps the hashes independent of one another.
  o.md5.Update(data, static_cast<size_t>(t.width) * t.height * 3 / 2);
  const std::string md5 = o.md5.FinishHex();
  o.md5.Reset();
  // One manifest line per picture: frame index, channel, size and hash, separated by tabs.
  std::snprintf(line, sizeof line, "%llu\t%d\t%dx%d\t%s", static_cast<unsigned long long>(t.frameIndex),
                t.channel, t.width, t.height, md5.c_str());
  o.record.pictureMd5.push_back(line);
  ++o.record.pictures;
  if (o.record.firstTime.empty()) o.record.firstTime = FrameTimeText(t.time);
  o.record.lastTime = FrameTimeText(t.time);

  if (o.mosaic) {
    // Frames due before this picture show the view as it was.
    const uint64_t frame = t.dueMs * static_cast<uint64_t>(o.timeline.Rate()) / 1000;
    if (!PlaceFrames(o, frame)) return false;
    const size_t i = static_cast<size_t>(t.channel);
    const size_t n = static_cast<size_t>(t.width) * t.height * 3 / 2;
    o.latest[i].assign(data, data + n);
    o.latestW[i] = t.width;
    o.latestH[i] = t.height;
    o.latestTime[i] = t.time;
    o.dirty = true;
    return true;
  }
  // The timeline decides which frame the picture lands on; the frames before it repeat the
  // previous picture.
  const uint64_t frame = o.timeline.Place(t.dueMs);
  if (!PlaceFrames(o, frame)) return false;
  const std::string text = FrameTimeText(t.time);
  // The previous picture's subtitle ends where this picture begins.
  if (o.subtitleFrame >= 0 &&
      !o.writer.WriteSubtitle(o.subtitleFrame, static_cast<int64_t>(frame) - o.subtitleFrame, o.subtitleText))
    return false;
  o.subtitleFrame = static_cast<int64_t>(frame);
  o.subtitleText = text;
  bool ok;
  if (o.burn) {
    const ExportComposer::Cell cell{t.channel, data, t.width, t.height, t.time};
    if (!composer_->Compose({cell}, 1, true, o.rgb.data(), o.config.width * 4, o.config.width,
                            o.config.height)) {
      Abort("the time could not be drawn on the pictures");
      return false;
    }
    ok = o.writer.WriteRgb32(o.rgb.data(), o.config.width * 4);
  } else {
    ok = o.writer.WritePicture(data, t.width, t.height);
  }
  // A picture whose size is not the output's frame size, with the height counted doubled, is
  // stretched by the writer; only the count is kept.
  if (t.width != o.config.width || 2 * t.height != o.config.height) ++o.stats.stretched;
  if (!ok) return false;
  ++o.written;
  return true;
}

bool Job::Finish(Output& o) {
  // The last picture stays until the span's playback ends.
  const uint64_t end =
      std::max(o.timeline.FramesFor(o.durationMs), o.written + (o.mosaic && o.dirty ? 1 : 0));
  if (!PlaceFrames(o, end)) return false;
  // The last subtitle runs to the end of the file.
  if (o.subtitleFrame >= 0 && static_cast<int64_t>(o.written) > o.subtitleFrame &&
      !o.writer.WriteSubtitle(o.subtitleFrame, static_cast<int64_t>(o.written) - o.subtitleFrame,
                              o.subtitleText))
    return false;
  // The record takes the final frame count and rate for the manifest.
  o.record.frames = o.written;
  o.record.rate = o.timeline.Rate();
  return o.writer.Close();
}

// Each worker takes whole queues of work from the outputs and returns once every output is done or
// the export has aborted.
void Job::Worker() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Output* pick = nullptr;
    cv_.wait(lock, [&] {
      if (aborted_) return true;
      pick = nullptr;
      bool allDone = true;
      // The output furthest behind first: it holds the most buffers the reader waits for.
      for (auto& o : outputs_) {
        if (!o->done) allDone = false;
        if (!o->busy && !o->queue.empty() && (pick == nullptr || o->queue.size() > pick->queue.size()))
          pick = o.get();
      }
      // If there is nothing to pick and every output is done, the worker ends.
      return pick != nullptr || allDone;
    });
    if (pick == nullptr) return;  // finished, or given up
    pick->busy = true;
    // The whole queue is taken as one batch and the lock is dropped, so the reader can keep
    // queuing while this worker encodes. The busy flag keeps other workers off this output, which
    // keeps its tasks in order.
    std::vector<Task> batch(pick->queue.begin(), pick->queue.end());
    pick->queue.clear();
    cv_.notify_all();
    lock.unlock();
    bool failed = false;
    for (const Task& t : batch) {
      // After a failure, a cancel or an abort, the remaining tasks are skipped. Their buffers are
      // still released, so a reader waiting in Acquire is not starved.
      if (!failed && !Cancelled()) {
        bool aborted;
        {
          std::lock_guard<std::mutex> l(mutex_);
          aborted = aborted_;
        }
        if (!aborted && !Process(*pick, t)) {
          failed = true;
          Abort("cannot write " + pick->finalPath + ": " +
                (pick->writer.Error().empty() ? std::string("the data was not accepted")
                                              : pick->writer.Error()));
        }
      }
      if (t.buffer != nullptr) Release(t.buffer);
    }
    lock.lock();
    pick->busy = false;
    // An output counts as done only after its end task has been handled.
    if (!batch.empty() && batch.back().kind == Task::kEnd) pick->done = true;
    cv_.notify_all();
  }
}

bool Job::Decode(const std::function<void(const ExportProgress&)>& progress, ExportResult* result) {
  // Enough buffers that every worker has work while the reader runs ahead.
  const size_t count = 8 * outputs_.size() + 32;
  for (size_t i = 0; i < count; ++i) {
    buffers_.push_back(std::make_unique<Buffer>());
    free_.push_back(buffers_.back().get());
  }
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // There are never more workers than outputs, since only one worker at a time handles a given
  // output. At least one worker starts.
  const unsigned workers =
      std::min<unsigned>(request_.threads > 0 ? static_cast<unsigned>(request_.threads) : cores,
                         static_cast<unsigned>(outputs_.size()));
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < std::max(1u, workers); ++i) threads.emplace_back([this] { Worker(); });

  std::map<int, Output*> byChannel;
  for (auto& o : outputs_)
    for (int c : o->channels) byChannel[c] = o.get();
  auto push = [&](Output* o, const Task& t) {
    std::lock_guard<std::mutex> lock(mutex_);
    o->queue.push_back(t);
    cv_.notify_all();
  };

  PlaybackWalk walk(request_.source, true);
  std::string error;
  bool ok = walk.Open(&error);
  const auto start = std::chrono::steady_clock::now();
  auto lastReport = start;
  uint64_t pictures = 0;
  // Making spanEnd at least one byte past spanStart keeps the division below from ever dividing by
  // zero.
  const uint64_t spanStart = firstBlock_, spanEnd = std::max(lastEnd_, firstBlock_ + 1);
  if (ok) {
    ok = walk.Run(
        [&](const ShownPicture& p) {
          auto it = byChannel.find(p.channel);
          if (it == byChannel.end()) return !Cancelled();
          Buffer* b = Acquire();
          if (b == nullptr) return false;
          const size_t n = static_cast<size_t>(p.width) * p.height * 3 / 2;
          if (n > kMaxPictureBytes) return Release(b), true;
          // Each buffer is sized for the largest picture, so reusing it never reallocates.
          b->bytes.resize(kMaxPictureBytes);
          std::memcpy(b->bytes.data(), p.data, n);
          b->length = static_cast<uint32_t>(n);
          b->refs = 1;
          Task t;
          t.kind = Task::kPicture;
          t.buffer = b;
          t.channel = p.channel;
          t.width = p.width;
          t.height = p.height;
          t.dueMs = p.dueMs;
          t.frameIndex = p.frameIndex;
          t.time = p.time;
          push(it->second, t);
          ++pictures;
          const auto now = std::chrono::steady_clock::now();
          if (progress && now - lastReport > std::chrono::milliseconds(250)) {
            lastReport = now;
            ExportProgress e;
            const uint64_t pos = walk.Source().GetPosition();
            // The fraction follows the read position within the span: if the span covers bytes
            // 1000 to 5000 and the reader is at 3000, the fraction is 0.5.
            e.fraction = pos <= spanStart ? 0
                                          : std::min(1.0, static_cast<double>(pos - spanStart) /
                                                              static_cast<double>(spanEnd - spanStart));
            e.pictures = pictures;
            const double seconds = std::chrono::duration<double>(now - start).count();
            e.picturesPerSecond = seconds > 0 ? static_cast<double>(pictures) / seconds : 0;
            // The estimate scales the time spent so far: after 20 s at a fraction of 0.25, 60 s
            // remain. Below 1% no estimate is given.
            if (e.fraction > 0.01) e.secondsLeft = seconds * (1 - e.fraction) / e.fraction;
            progress(e);
          }
          return !Cancelled();
        },
        [&](const uint8_t* data, uint32_t n) {
          Buffer* b = Acquire(true);
          if (b == nullptr) return false;
          b->bytes.resize(std::max<size_t>(b->bytes.size(), n));
          std::memcpy(b->bytes.data(), data, n);
          b->length = n;
          // Every output gets the same sound buffer, and each output's worker releases it once.
          b->refs = static_cast<int>(outputs_.size());
          Task t;
          t.kind = Task::kAudio;
          t.buffer = b;
          for (auto& o : outputs_) push(o.get(), t);
          return !Cancelled();
        });
  }
  // Each output gets its end task even after a failed or stopped walk, so the workers' wait can
  // end.
  for (auto& o : outputs_) push(o.get(), Task{});
  for (auto& t : threads) t.join();
  // Reasons are reported in order: failing to open the source, then a cancel, then a worker's
  // abort, then a walk that stopped for any other reason.
  if (!error.empty()) {
    result->error = error;
    return false;
  }
  if (Cancelled()) return false;
  if (!error_.empty()) {
    result->error = error_;
    return false;
  }
  if (!ok) {
    result->error = "the export stopped";
    return false;
  }
  result->pictures = pictures;
  for (auto& o : outputs_) result->stretched += o->stats.stretched;
  if (progress) {
    ExportProgress e;
    e.fraction = 1;
    e.pictures = pictures;
    e.secondsLeft = 0;
    progress(e);
  }
  return true;
}

bool Job::WriteNative(std::string* error) {
  // The span's whole blocks as they lie in the source; a disk's blocks in reading order and
  // word-swapped back to a file's byte order.
  platform::ReadOnlyFile in;
  std::string why;
  if (!in.Open(request_.source.path, &why)) {
    *error = request_.source.path + ": " + why;
    return false;
  }
  const uint64_t bs = stream::kBlockSize;
  // The copy covers whole blocks: the span's start and its last byte are rounded down to block
  // starts. lastEnd_ is one past the last byte, hence the minus one.
  const uint64_t first = firstBlock_ / bs * bs;
  // A lastEnd_ of 0 means the copy takes only the first block.
  const uint64_t last = lastEnd_ == 0 ? first : (lastEnd_ - 1) / bs * bs;
  const uint64_t total = sourceSize_ / bs * bs;
  std::ofstream out(nativeTemp_, std::ios::binary | std::ios::trunc);
  std::vector<uint8_t> block(bs);
  uint64_t blocks = 0;
  auto copy = [&](uint64_t from, uint64_t to) {  // [from, to] inclusive
    for (uint64_t p = from; p <= to && p + bs <= std::max(total, to + bs); p += bs) {
      if (Cancelled()) return false;
      if (in.ReadAt(p, block.data(), bs) != static_cast<int64_t>(bs)) {
        *error = "cannot read " + request_.source.path + " at byte " + std::to_string(p);
        return false;
      }
      if (request_.source.disk)
        for (size_t i = 0; i + 1 < bs; i += 2) std::swap(block[i], block[i + 1]);
      out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(bs));
      ++blocks;
    }
    return true;
  };
  // A last block before the first means the disk wrapped around. The copy then runs from the first
  // block to the disk's last whole block, and then from byte 0 to the last block.
  bool ok = last >= first ? copy(first, last) : (copy(first, total - bs) && copy(0, last));
  out.close();
  if (ok && !out) {
    *error = "cannot write " + nativeFinal_ + ": " + std::strerror(errno);
    ok = false;
  }
  if (!ok) return false;
  ExportedOutput r;
  r.path = nativeFinal_;
  r.kind = "native";
  r.channels = channels_;
  r.frames = blocks;
  SourceSpec copySpec;
  copySpec.path = nativeTemp_;
  copySpec.format = request_.source.format;
  // The copy's picture hashes are computed from the copy itself, read back from the temporary
  // file.
  if (!PictureDigestLines(copySpec, &r.pictureMd5, error)) return false;
  for (const auto& line : r.pictureMd5) {
    // Lines marked rejected stay in the list but are not counted as pictures.
    if (line.find("rejected") != std::string::npos) continue;
    ++r.pictures;
  }
  r.firstTime = outputs_.empty() ? "" : FrameTimeText(plans_[static_cast<size_t>(channels_[0])].first);
  for (int c : channels_) {
    const ChannelPlan& p = plans_[static_cast<size_t>(c)];
    // The time text is compared as a string, which orders the times because of the format
    // FrameTimeText uses.
    if (FrameTimeText(p.first) < r.firstTime) r.firstTime = FrameTimeText(p.first);
    if (FrameTimeText(p.last) > r.lastTime) r.lastTime = FrameTimeText(p.last);
  }
  nativeRecord_ = std::move(r);
  return true;
}

ExportResult Job::Run(const std::function<void(const ExportProgress&)>& progress) {
  ExportResult result;
  // Discards every temporary file and folder and reports that nothing was kept.
  auto cancelled = [&] {
    result.cancelled = true;
    result.error = "cancelled; nothing kept";
    temps_.Discard();
    return result;
  };
  // A failed Plan has made no temporary file yet, so there is nothing to discard.
  if (!Plan(&result)) return Cancelled() ? cancelled() : result;
  if (!SetUpOutputs(&result)) {
    outputs_.clear();
    temps_.Discard();
    return result;
  }
  if (!Decode(progress, &result)) {
    outputs_.clear();
    if (Cancelled()) return cancelled();
    temps_.Discard();
    return result;
  }
  if (request_.native && !WriteNative(&result.error)) {
    if (Cancelled()) return cancelled();
    temps_.Discard();
    return result;
  }
  for (auto& o : outputs_) {
    result.stats.push_back(o->stats);
    // A device or pipe output is listed without size or hash, since it cannot be read back.
    if (o->direct) {
      ExportedOutput r = o->record;
      r.path = o->finalPath;
      result.outputs.push_back(r);
    }
  }
  // manifestTemp_ is empty only when some output is direct. The files are then renamed without a
  // manifest.
  if (manifestTemp_.empty()) {
    if (!temps_.Keep(&result.error)) return temps_.Discard(), result;
    result.ok = true;
    return result;
  }
  // The hashes of what was written, read back from the disk.
  Manifest m;
  m.version = request_.toolVersion;
  m.commandLine = request_.commandLine;
  // The source is recorded with an absolute path, so the manifest does not depend on the working
  // folder.
  m.sourcePath = fs::absolute(request_.source.path).lexically_normal().string();
  m.sourceSize = sourceSize_;
  if (request_.source.from) {
    stream::FrameTime t;
    stream::BlockTimeToFrameTime(*request_.source.from, &t);
    m.from = FrameTimeText(t);
  }
  if (request_.source.to) {
    stream::FrameTime t;
    stream::BlockTimeToFrameTime(*request_.source.to, &t);
    m.to = FrameTimeText(t);
  }
  m.created = IsoNow();
  const fs::path manifestDir = fs::absolute(manifestFinal_).parent_path().lexically_normal();
  // Hashes the temporary file before it is renamed. The manifest gives the path relative to the
  // manifest's folder unless that path would climb out of it: with the manifest in /x, /x/a/b.mkv
  // becomes "a/b.mkv" while /y/c.mkv stays absolute. The result always keeps the absolute path.
  auto entry = [&](ExportedOutput r, const std::string& temp) {
    const FileDigests d = HashFile(temp);
    if (!d.ok) {
      result.error = "cannot read back " + r.path + ": " + d.error;
      return false;
    }
    r.size = d.bytes;
    r.sha256 = d.sha256;
    const fs::path abs = fs::absolute(r.path).lexically_normal();
    const fs::path rel = abs.lexically_relative(manifestDir);
    r.path = !rel.empty() && rel.begin()->string() != ".." ? rel.string() : abs.string();
    result.outputs.push_back(r);
    result.outputs.back().path = abs.string();
    m.outputs.push_back(std::move(r));
    return true;
  };
  for (auto& o : outputs_)
    if (!entry(o->record, o->tempPath)) return temps_.Discard(), result;
  if (request_.native && !entry(nativeRecord_, nativeTemp_)) return temps_.Discard(), result;
  {
    std::ofstream out(manifestTemp_, std::ios::binary | std::ios::trunc);
    out << ManifestToJson(m);
    out.close();
    if (!out) {
      result.error = "cannot write " + manifestFinal_ + ": " + std::strerror(errno);
      temps_.Discard();
      return result;
    }
  }
  // A late cancel still discards everything, even the fully written files.
  if (Cancelled()) return cancelled();
  // The manifest is the last to get its name: its presence says the outputs are whole.
  if (!temps_.Keep(&result.error)) {
    temps_.Discard();
    return result;
  }
  result.manifestPath = fs::absolute(manifestFinal_).lexically_normal().string();
  // Tells the caller whether the span goes on at the disk's first block, giving that block's time,
  // or an empty string if it does not.
  result.continuesAtStart = WrappedRest(request_.source, result.outputs);
  result.ok = true;
  return result;
}

}  // namespace

// Channels are numbered from 1 in the name, so channel 0 becomes ch01. The time uses dashes and an
// underscore, so the name has no colons or spaces.
std::string ChannelFileName(int channel, const stream::FrameTime& t, avi::Container container) {
  char name[80];
  std::snprintf(name, sizeof name, "ch%02d_%04u-%02u-%02u_%02u-%02u-%02u.%s", channel + 1, t.year, t.month,
                t.day, t.hour, t.minute, t.second, avi::ContainerExtension(container));
  return name;
}

// "out.mkv" gives "out.manifest.json"; a folder named "exports/" gives "exports.manifest.json".
std::string DefaultManifestPath(const std::string& out) {
  std::string o = out;
  while (o.size() > 1 && o.back() == '/') o.pop_back();
  fs::path p(o);
  avi::Container c;
  if (avi::ContainerForPath(o, &c)) p.replace_extension();
  return p.string() + ".manifest.json";
}

// For example, 5 channels give 9. Any count above 16 also gives 16.
int MosaicSplit(int count) {
  for (int split : {1, 4, 9, 16})
    if (count <= split) return split;
  return 16;
}

// Runs a whole export on the calling thread and returns once the workers have finished and the
// files are kept or removed.
ExportResult RunExport(const ExportRequest& request, ExportComposer* composer,
                       const std::atomic<bool>* cancel,
                       const std::function<void(const ExportProgress&)>& progress) {
  Job job(request, composer, cancel);
  return job.Run(progress);
}

}  // namespace evidence
