#include "evidence/export_walk.h"

#include <cstdio>

#include "codec/dual_picture.h"
#include "engine/playback_engine.h"
#include "net/md5.h"
#include "platform/file.h"
#include "platform/message_box.h"
#include "stream/time_seek.h"
#include "stream/video_format.h"

namespace evidence {

using namespace orvane;

namespace {

constexpr uint32_t kPictureBufferSize = 414720;
// The playback thread's frame interval before it has decoded a picture.
constexpr int kFirstFrameInterval = 33333;

// Keeps the core's message for a one-line reason instead of a box.
class KeepMessage final : public platform::MessageSink {
 public:
  void ShowMessage(std::string_view text) override { text_ = std::string(text); }
  std::string text_;
};

}  // namespace

std::string FrameTimeText(const stream::FrameTime& t) {
  char s[40];
  std::snprintf(s, sizeof s, "%04u-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return s;
}

bool SpanReader::Next(uint8_t* buffer, uint32_t* length) {
  *length = 0;
  if (ended_) return false;
  if (!started_ && spec_.from) {
    started_ = true;
    stream::TimeSeekResult found;
    ended_ = !stream::FindBlockAtTime(source_, *spec_.from, &found) ||
             source_.SetSeekTarget(found.block.position) == 0 ||
             (*length = source_.ReadAtSeekTarget(buffer)) == 0;
    firstBlock_ = found.block.position / stream::kBlockSize * stream::kBlockSize;
    return !ended_ && Within();
  }
  started_ = true;
  ended_ = !stream::ReadOrEnd(source_, buffer, false, length);
  return !ended_ && Within();
}

bool SpanReader::Within() {
  // Past the span's end; or before its start, where the clock went back (the seam of a disk
  // that wrapped around, or a clock set back): what follows is not the span going on.
  stream::FrameTime t;
  if (source_.GetFrameTime(&t)) {
    const uint32_t time = stream::FrameTimeToBlockTime(t);
    if ((spec_.to && time > *spec_.to) || (spec_.from && time < *spec_.from)) ended_ = true;
  }
  return !ended_;
}

PlaybackWalk::PlaybackWalk(const SourceSpec& spec, bool decode)
    : spec_(spec),
      decode_(decode),
      source_(std::make_unique<stream::RecordingSource>()),
      decoder_(std::make_unique<codec::VideoDecoder>()),
      frame_(new uint8_t[stream::kMaxFrameSize]),
      picture_(new uint8_t[kPictureBufferSize]()),
      halfA_(new uint8_t[codec::kHalfPictureSize]()),
      halfB_(new uint8_t[codec::kHalfPictureSize]()),
      interval_(kFirstFrameInterval) {
  decoder_->Init(spec.format);
  // As qrf decode: the portable transform, so that an export is the same on every machine.
  decoder_->SetIdct(codec::IdctKind::Portable);
}

PlaybackWalk::~PlaybackWalk() = default;

bool PlaybackWalk::Open(std::string* error) {
  KeepMessage kept;
  platform::SetMessageSink(&kept);
  const int ok = source_->Open(spec_.path, spec_.disk ? 1 : 0);
  platform::SetMessageSink(nullptr);
  if (ok) {
    source_->SetVideoFormat(spec_.format);
    reader_ = std::make_unique<SpanReader>(*source_, spec_);
    return true;
  }
  std::string reason;
  platform::ReadOnlyFile probe;
  if (probe.Open(spec_.path, &reason)) reason.clear();
  std::string line = kept.text_;
  if (!reason.empty()) line += (line.empty() ? "" : ": ") + reason;
  *error = spec_.path + ": " + (line.empty() ? "cannot be opened" : line);
  return false;
}

uint64_t PlaybackWalk::Step() const {
  // As the playback thread computes it: a 32-bit product of microseconds, in whole milliseconds.
  return static_cast<uint32_t>(source_->GetGap() + 1) * static_cast<uint32_t>(interval_) / 1000;
}

bool PlaybackWalk::Run(const std::function<bool(const ShownPicture&)>& picture,
                       const std::function<bool(const uint8_t*, uint32_t)>& audio,
                       const std::function<void(uint64_t)>& rejected) {
  uint64_t index = 0;
  for (;;) {
    uint32_t n = 0;
    if (!reader_->Next(frame_.get(), &n)) return true;
    if (n == 0) {
      // Counted once more data follows: reads that run into the end are where playback stops.
      pendingMs_ += Step();
      continue;
    }
    nowMs_ += pendingMs_;
    pendingMs_ = 0;
    lastEnd_ = source_->GetPosition();
    if (source_->LastFrameIsAudio()) {
      if (spec_.format == stream::kKqc && source_->LastAudioKind() != 0) continue;
      if (!audio(frame_.get(), n)) return false;
      continue;
    }
    const uint64_t frameIndex = index++;
    bool ok = true;
    // Decoded as forward playback decodes, whichever channel it shows: non-key pictures build
    // on the picture buffer.
    if (decoder_->ParseFrame(frame_.get(), n) != 0 && codec::ShowsAPicture(*decoder_) &&
        (!decode_ || decoder_->DecodeFrame(frame_.get(), n, picture_.get()) != 0)) {
      interval_ = engine::FrameIntervalFor(decoder_->GetHeight(), decoder_->format);
      stream::FrameTime t = source_->CurrentFrameTime();
      if (!decode_) {
        const int w = decoder_->GetWidth(), h = decoder_->GetHeight();
        auto one = [&](int channel, int pw) {
          if (ok) ok = picture(ShownPicture{channel, nullptr, pw, h, nowMs_, t, frameIndex});
        };
        if (decoder_->dualChannel == 0) {
          one(decoder_->GetChannel(), w);
        } else {
          if (decoder_->channelAAbsent == 0) one(decoder_->channelA, w / 2);
          if (decoder_->channelBAbsent == 0) one(decoder_->channelB, w / 2);
        }
      } else {
        codec::ForEachShownPicture(*decoder_, picture_.get(), halfA_.get(), halfB_.get(),
                                   [&](int channel, const uint8_t* data, int w, int h) {
                                     if (ok)
                                       ok = picture(ShownPicture{channel, data, w, h, nowMs_, t, frameIndex});
                                   });
      }
    } else if (rejected) {
      rejected(frameIndex);
    }
    if (!ok) return false;
    nowMs_ += Step();
  }
}

bool PictureDigestLines(const SourceSpec& spec, std::vector<std::string>* lines, std::string* error) {
  PlaybackWalk walk(spec, true);
  if (!walk.Open(error)) return false;
  char line[128];
  walk.Run(
      [&](const ShownPicture& p) {
        std::snprintf(line, sizeof line, "%llu\t%d\t%dx%d\t%s", static_cast<unsigned long long>(p.frameIndex),
                      p.channel, p.width, p.height,
                      net::Md5::HexDigest(p.data, static_cast<size_t>(p.width) * p.height * 3 / 2).c_str());
        lines->push_back(line);
        return true;
      },
      [](const uint8_t*, uint32_t) { return true; },
      [&](uint64_t index) {
        std::snprintf(line, sizeof line, "%llu\t-\t-\trejected", static_cast<unsigned long long>(index));
        lines->push_back(line);
      });
  return true;
}

}  // namespace evidence
