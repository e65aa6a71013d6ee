// Writes an exported channel (or a composed split view) into a file any player opens: Matroska,
// MP4 or AVI through FFmpeg's libraries, with the recorder's sound, and, where the container
// can carry one, a subtitle track that shows the recorder's clock. The file's creation time is
// the recorded time of its first picture.
//
// Frames come in as the decoder's planar 4:2:0 pictures (stretched to the file's picture size
// and line-doubled as an AVI export doubles them) or as composed 32-bit pictures already of the
// file's size. One writer belongs to one thread at a time; several writers may run at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace orvane::avi {

enum class Container { kMkv, kMp4, kAvi };

// The container a file name asks for by its extension (case-insensitive); false for others.
bool ContainerForPath(const std::string& path, Container* container);
// "mkv", "mp4", "avi"; and back (false for other names).
const char* ContainerExtension(Container container);
bool ContainerFromName(const std::string& name, Container* container);

// The compressor an export uses when none is named: H.264 where this build has it, else
// Motion JPEG.
std::string DefaultExportCodec();

// Keeps the media libraries to their errors on standard error: a command-line export prints
// its own summary, not the encoder's statistics.
void QuietMediaLibraries();

struct MediaWriterConfig {
  Container container = Container::kMkv;
  std::string codec;  // a compressor name of video_compressor.h
  int width = 0;      // of the file's frames: W
  int height = 0;     // 2H: every picture line is doubled
  int rate = 25;      // frames per second
  int encoderThreads = 1;
  bool audio = true;  // A-law at `sampleRate`, mono, as the recorder sends it
  int sampleRate = 16000;
  bool subtitles = true;  // the recorded time as text; AVI has no such track
  // Seconds since 1970 (UTC) of the first picture; negative for none. `localTime` is the same
  // instant as the recorder's clock showed it, for containers that keep a text date.
  int64_t creationTime = -1;
  std::string localTime;
};

class MediaWriter {
 public:
  MediaWriter();
  ~MediaWriter();
  MediaWriter(const MediaWriter&) = delete;
  MediaWriter& operator=(const MediaWriter&) = delete;

  // Creates `path` (it must not be the final name of an export: the caller renames it when the
  // file is complete). False with the reason in `error`.
  bool Open(const std::string& path, const MediaWriterConfig& config, std::string* error);

  // Appends one frame made from a planar 4:2:0 picture of pw x ph (stretched nearest-neighbour
  // to W x H/2 when it is another size, then line-doubled).
  bool WritePicture(const uint8_t* picture, int pw, int ph);
  // Appends one frame of W x 2H pixels of 32 bits (bytes blue, green, red, unused), top line
  // first, `stride` bytes apart.
  bool WriteRgb32(const uint8_t* pixels, int stride);
  // Appends the previous frame again (black before the first).
  bool RepeatFrame();
  // Appends A-law sound bytes as recorded (AAC in MP4, decoded from them).
  bool WriteAudio(const uint8_t* alaw, uint32_t length);
  // A subtitle from frame `firstFrame` for `frames` frames.
  bool WriteSubtitle(int64_t firstFrame, int64_t frames, const std::string& text);

  int64_t FramesWritten() const { return frames_; }
  const std::string& Error() const { return error_; }

  // Finishes the file; false with the reason in Error() when the end did not reach the disk.
  bool Close();

 private:
  struct State;
  bool Fail(const std::string& why);
  bool EncodeCurrent();
  bool Drain(int streamIndex, void* codecContext);
  bool EncodeAudioFrames(bool flush);

  std::unique_ptr<State> s_;
  MediaWriterConfig config_;
  int64_t frames_ = 0;
  std::string error_;
};

}  // namespace orvane::avi
