// Opening the recording named on the command line, shared by the reading commands.
#pragma once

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

}  // namespace qrf
