// Reading a recording forward as playback at speed 1 does, for exports and their proofs: the
// span between two recorded times, every shown picture with the time playback shows it, and
// every sound packet that goes with them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "codec/video_decoder.h"
#include "stream/frame_time.h"
#include "stream/recording_source.h"

namespace evidence {

struct SourceSpec {
  std::string path;
  int format = 5;
  bool disk = false;
  std::optional<uint32_t> from, to;  // block times (seconds since 1970 UTC)
};

// "YYYY-MM-DD HH:MM:SS".
std::string FrameTimeText(const orvane::stream::FrameTime& t);

// Reads from position 0, or from the block a time search finds for `from` (its first whole
// video frame, as after a seek); ends before the first frame whose time is past `to`, or
// before `from` (the clock went back).
class SpanReader {
 public:
  SpanReader(orvane::stream::RecordingSource& source, const SourceSpec& spec)
      : source_(source), spec_(spec) {}
  // One read into `buffer` (kMaxFrameSize bytes); its length in `length` (0: nothing
  // delivered). False once the data or the span has ended.
  bool Next(uint8_t* buffer, uint32_t* length);
  // The first block of the span (a multiple of the block size), once the first read is done.
  uint64_t FirstBlock() const { return firstBlock_; }

 private:
  bool Within();
  orvane::stream::RecordingSource& source_;
  SourceSpec spec_;
  bool started_ = false, ended_ = false;
  uint64_t firstBlock_ = 0;
};

// One shown picture: its channel, the planar 4:2:0 bytes, its size, when playback shows it
// (milliseconds from the span's start), its recorded time and the index `qrf decode
// --framemd5` gives its frame.
struct ShownPicture {
  int channel;
  const uint8_t* data;
  int width, height;
  uint64_t dueMs;
  orvane::stream::FrameTime time;
  uint64_t frameIndex;
};

class PlaybackWalk {
 public:
  // `decode` false only parses the pictures (a planning pass): `data` is then null.
  PlaybackWalk(const SourceSpec& spec, bool decode);
  ~PlaybackWalk();

  // False with the reason when the source cannot be opened.
  bool Open(std::string* error);
  orvane::stream::RecordingSource& Source() { return *source_; }
  uint64_t NowMs() const { return nowMs_; }
  // Position of the end of the last frame delivered within the span.
  uint64_t LastFrameEnd() const { return lastEnd_; }
  uint64_t FirstBlock() const { return reader_ ? reader_->FirstBlock() : 0; }

  // Calls picture() for each shown picture and audio(data, length) for each sound packet that
  // goes with the video (audio kind 0 only for format 6), until the span ends or a call returns
  // false (then Run returns false). `rejected(index)` hears of a video frame that was refused.
  bool Run(const std::function<bool(const ShownPicture&)>& picture,
           const std::function<bool(const uint8_t*, uint32_t)>& audio,
           const std::function<void(uint64_t)>& rejected = nullptr);

 private:
  uint64_t Step() const;

  SourceSpec spec_;
  bool decode_;
  std::unique_ptr<orvane::stream::RecordingSource> source_;
  std::unique_ptr<SpanReader> reader_;
  std::unique_ptr<orvane::codec::VideoDecoder> decoder_;
  std::unique_ptr<uint8_t[]> frame_, picture_, halfA_, halfB_;
  int interval_;
  uint64_t nowMs_ = 0, pendingMs_ = 0, lastEnd_ = 0;
};

// The lines `qrf decode --framemd5` prints for the span: "index\tchannel\tWxH\tmd5" for each
// shown picture, "index\t-\t-\trejected" for a refused frame. False with the reason when the
// source cannot be opened.
bool PictureDigestLines(const SourceSpec& spec, std::vector<std::string>* lines, std::string* error);

}  // namespace evidence
