// The choice of the video compressor of an AVI file. The writer asks a chooser each time it opens
// a file: the viewer's chooser is a dialog, tools and tests name the compressor. The choice
// offered last is handed to the chooser again, so a dialog can start from the user's last pick.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace orvane::avi {

// Names of the compressors this program knows. Whether one is offered depends on the encoders
// of the FFmpeg build in use (H.264 needs libx264 or OpenH264).
inline constexpr const char* kCompressorUncompressed = "uncompressed";  // full 24-bit frames
inline constexpr const char* kCompressorMjpeg = "mjpeg";
inline constexpr const char* kCompressorMpeg4 = "mpeg4";
inline constexpr const char* kCompressorH264 = "h264";
inline constexpr const char* kCompressorFfv1 = "ffv1";

struct CompressorInfo {
  std::string name;         // one of the names above
  std::string description;  // what a dialog shows
  bool lossless = false;    // the frames come back bit for bit
};

// The compressors this build can offer, uncompressed first.
std::vector<CompressorInfo> AvailableCompressors();
// The entry for `name` when this build offers it; false otherwise.
bool FindCompressor(const std::string& name, CompressorInfo* info = nullptr);

// What the user picked. The key-frame and data-rate settings are what a compressor dialog
// offers beside the compressor itself; 0 (or -1 for quality) leaves the encoder's default.
struct CompressorChoice {
  std::string name = kCompressorUncompressed;
  int quality = -1;                 // 0 (smallest) .. 100 (best), -1 = the compressor's default
  int keyFrameEvery = 0;            // a key frame at least every N frames; 0 = default
  int dataRateKBytesPerSecond = 0;  // target data rate; 0 = no target
};

// What the writer is about to open, for a dialog that wants to show or filter by it.
struct CompressorRequest {
  int width = 0;
  int height = 0;
  int bitCount = 0;
  int rate = 0;  // frames per second
};

class VideoCompressorChooser {
 public:
  virtual ~VideoCompressorChooser() = default;
  // Fills `choice` (it holds the previous choice on entry). Returns false when the user
  // cancelled; the writer then gives up the file.
  virtual bool Choose(const CompressorRequest& request, CompressorChoice& choice) = 0;
};

// A chooser that always picks the same compressor, by name: the command-line tools' `--codec`.
// A name this build does not offer makes the writer's open fail as a compressor that cannot be
// made.
class NamedCompressorChooser final : public VideoCompressorChooser {
 public:
  explicit NamedCompressorChooser(CompressorChoice choice) : choice_(std::move(choice)) {}
  explicit NamedCompressorChooser(const std::string& name) { choice_.name = name; }
  bool Choose(const CompressorRequest&, CompressorChoice& choice) override {
    choice = choice_;
    return true;
  }

 private:
  CompressorChoice choice_;
};

// A chooser whose user always cancels.
class CancellingCompressorChooser final : public VideoCompressorChooser {
 public:
  bool Choose(const CompressorRequest&, CompressorChoice&) override { return false; }
};

}  // namespace orvane::avi
