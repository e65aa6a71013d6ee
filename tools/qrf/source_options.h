// Opening the recording named on the command line, shared by the reading commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "command.h"
#include "stream/frame_time.h"
#include "stream/recording_source.h"

namespace qrf {

struct SourceOptions {
  std::string path;
  int format = 5;
  bool disk = false;
};

// The options every reading command takes besides its own: FILE, --format N, --disk.
inline const std::vector<std::string> kSourceValued = {"format"};
inline const std::vector<std::string> kSourceFlags = {"disk"};

SourceOptions ParseSourceOptions(const Args& args);

// Opens the source; on failure prints one line naming the reason and returns false.
bool OpenSource(const SourceOptions& options, orvane::stream::RecordingSource& source);

// "YYYY-MM-DD HH:MM:SS".
std::string FormatFrameTime(const orvane::stream::FrameTime& t);

// A time given on the command line in the form frame times are printed, as a block time; a
// usage error when it is not in that form.
uint32_t ParseTimeOption(const Args& args, const std::string& name);

// --from TIME and --to TIME of the commands that read forward.
inline const std::vector<std::string> kRangeValued = {"from", "to"};
inline constexpr const char* kRangeUsage = "[--from TIME] [--to TIME]";

struct TimeRange {
  std::optional<uint32_t> from, to;  // block times
};
TimeRange ParseTimeRange(const Args& args);

// Reads forward as the commands do: from position 0, or with --from from the block `qrf seek`
// finds, as after a seek (the first frame is the first whole video frame there); with --to it
// ends before the first frame whose time is past it, and with --from before one earlier than it.
class ForwardReader {
 public:
  ForwardReader(orvane::stream::RecordingSource& source, const TimeRange& range) : source_(source), range_(range) {}
  // One read into `buffer` (kMaxFrameSize bytes), its length in `length` (0 when it delivered
  // nothing); false once the data or the range has ended.
  bool Next(uint8_t* buffer, uint32_t* length);

 private:
  bool Within();
  orvane::stream::RecordingSource& source_;
  TimeRange range_;
  bool started_ = false, ended_ = false;
};

}  // namespace qrf
