// Reading our AVI files back with FFmpeg's command-line tools, which nobody here wrote.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/find_program.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace orvane::test {

using Fields = std::map<std::string, std::string>;

// Lines of `key=value|key=value` as ffprobe's compact writer prints them.
inline std::vector<Fields> ParseCompact(const std::string& text) {
  std::vector<Fields> rows;
  for (const auto& line : Lines(text)) {
    if (line.empty()) continue;
    Fields row;
    std::stringstream ss(line);
    for (std::string item; std::getline(ss, item, '|');) {
      const auto eq = item.find('=');
      if (eq != std::string::npos) row[item.substr(0, eq)] = item.substr(eq + 1);
    }
    rows.push_back(row);
  }
  return rows;
}

class FfmpegTools {
 public:
  FfmpegTools() : ffprobe_(FindProgram("ffprobe")), ffmpeg_(FindProgram("ffmpeg")) {}
  bool Available() const { return !ffprobe_.empty() && !ffmpeg_.empty(); }

  // One row per stream, in file order.
  std::vector<Fields> Streams(const std::string& file) const {
    return ParseCompact(
        RunCommand({ffprobe_, "-v", "error", "-show_entries",
                    "stream=index,codec_type,codec_name,codec_tag,r_frame_rate,nb_frames,sample_rate,"
                    "channels,bits_per_sample",
                    "-of", "compact=p=0", file})
            .out);
  }

  // One row per packet of the video stream: pts, size, flags ("K_" for a key frame).
  std::vector<Fields> VideoPackets(const std::string& file) const {
    return ParseCompact(RunCommand({ffprobe_, "-v", "error", "-select_streams", "v", "-show_entries",
                                    "packet=pts,size,flags", "-of", "compact=p=0", file})
                            .out);
  }

  // Every decoded picture of the video stream as packed 24-bit blue-green-red lines, top line
  // first, one after the other; pictures are neither repeated nor dropped.
  std::string DecodeBgr24(const std::string& file) const {
    TempDir dir;
    const std::string out = dir.File("frames.bgr");
    RunCommand({ffmpeg_, "-v", "error", "-i", file, "-map", "0:v", "-fps_mode", "passthrough", "-f",
                "rawvideo", "-pix_fmt", "bgr24", out});
    return ReadAll(out);
  }

  // The audio stream's bytes exactly as stored.
  std::string AudioBytes(const std::string& file) const {
    TempDir dir;
    const std::string out = dir.File("audio.bin");
    RunCommand({ffmpeg_, "-v", "error", "-i", file, "-map", "0:a", "-c", "copy", "-f", "data", out});
    return ReadAll(out);
  }

 private:
  std::string ffprobe_;
  std::string ffmpeg_;
};

}  // namespace orvane::test
