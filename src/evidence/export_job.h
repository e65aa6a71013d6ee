// An evidence export: a span of several channels of a recording, to video files any player
// opens (one per channel, or the split view in one), optionally a byte-for-byte copy of the
// span's blocks, and a manifest of hashes that shows what was exported from what.
//
// The recording is read twice: a planning pass learns when each picture is due and so each
// file's frame rate; the second pass decodes on the calling thread while worker threads place,
// compose and encode each output's frames. Everything is written under temporary names and
// renamed only once every output and the manifest are complete, so a failure or a cancel leaves
// nothing behind.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "avi/media_writer.h"
#include "evidence/export_walk.h"
#include "evidence/manifest.h"
#include "stream/frame_time.h"

namespace evidence {

// Draws what needs the viewer's drawing code: the channel label burnt into a picture, and the
// split view of several channels. The viewer and qrf give one made with Qt; without one, those
// two options are refused.
class ExportComposer {
 public:
  virtual ~ExportComposer() = default;
  struct Cell {
    int channel;
    const uint8_t* picture;  // planar 4:2:0, or null before the channel's first picture
    int width, height;
    orvane::stream::FrameTime time;
  };
  // Fills a W x 2H frame of 32-bit pixels (blue, green, red, unused; `stride` bytes a line):
  // with one cell, that channel's picture filling the frame; with several, the split view of
  // `split` cells holding them in order. `labels` draws each cell's label with its time.
  virtual bool Compose(const std::vector<Cell>& cells, int split, bool labels, uint8_t* rgb32, int stride,
                       int width, int height) = 0;
};

struct ExportRequest {
  SourceSpec source;
  std::vector<int> channels;  // 0-15; empty with allChannels
  bool allChannels = false;
  std::string out;  // a file for one channel or the mosaic, else a folder
  // The container of a folder's files, or of a device or pipe named as the output.
  orvane::avi::Container folderContainer = orvane::avi::Container::kMkv;
  std::string codec;  // empty: the default
  bool mosaic = false;
  bool burnTime = false;
  bool native = false;
  std::string manifest;     // empty: beside the output, named after it
  std::string commandLine;  // for the manifest
  std::string toolVersion;
  int threads = 0;  // 0: one per processor
};

struct ExportProgress {
  double fraction = 0;    // of the span read
  uint64_t pictures = 0;  // decoded so far
  double picturesPerSecond = 0;
  double secondsLeft = -1;  // -1 until known
};

using ExportedOutput = ManifestOutput;

// What the summary of a video output says besides its manifest entry.
struct OutputStats {
  int width = 0, height = 0;  // of the file's frames
  uint64_t stretched = 0;     // pictures of another size, stretched to the frame's
  uint64_t audioBytes = 0;    // recorded sound bytes that went in
};

struct ExportResult {
  bool ok = false;
  bool cancelled = false;
  bool usage = false;  // the request itself cannot be served (bad output, nothing to export)
  std::string error;
  std::vector<ExportedOutput> outputs;  // paths absolute
  std::vector<OutputStats> stats;       // for each video output, in the same order
  std::string manifestPath;             // empty when no manifest could be made (a device output)
  uint64_t pictures = 0;
  uint64_t stretched = 0;
  std::vector<int> emptyChannels;  // asked for but without a picture in the span
  // A disk that wrapped around holds later pictures of the span at its start, which reading
  // forward from the span's start never reaches: the time of its first block, to export them
  // with (empty otherwise).
  std::string continuesAtStart;
};

// The file name of a channel's output in a folder: chNN_YYYY-MM-DD_HH-MM-SS.EXT.
std::string ChannelFileName(int channel, const orvane::stream::FrameTime& first,
                            orvane::avi::Container container);
// The manifest's default path for an output path: its name with ".manifest.json".
std::string DefaultManifestPath(const std::string& out);
// The smallest split of 1, 4, 9, 16 that holds `count` channels.
int MosaicSplit(int count);

ExportResult RunExport(const ExportRequest& request, ExportComposer* composer,
                       const std::atomic<bool>* cancel,
                       const std::function<void(const ExportProgress&)>& progress);

}  // namespace evidence
