// The manifest of an export: what was exported from what, with the hashes that prove it. A
// small JSON document ("schema": 1) written beside the outputs and read back by `qrf verify`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace evidence {

inline constexpr int kManifestSchema = 1;

// One output file.
struct ManifestOutput {
  std::string path;           // relative to the manifest's folder when it lies below it
  std::string kind;           // "video" or "native"
  std::vector<int> channels;  // 0-based, as `qrf` prints channels
  uint64_t size = 0;
  std::string sha256;
  std::string firstTime, lastTime;  // recorded times of its first and last picture
  uint64_t pictures = 0;
  uint64_t frames = 0;  // video: frames in the file; native: blocks
  int rate = 0;         // video: frames per second
  // Each picture's MD5 as a `qrf decode --framemd5` line: "index\tchannel\tWxH\tmd5" (for a
  // native copy, the lines of decoding the copy itself).
  std::vector<std::string> pictureMd5;
};

struct Manifest {
  int schema = kManifestSchema;
  std::string tool = "qrf";
  std::string version;
  std::string commandLine;
  std::string sourcePath;
  uint64_t sourceSize = 0;
  std::string from, to;  // the span asked for ("" when open-ended)
  std::string created;   // when the export was made, UTC, ISO 8601
  std::vector<ManifestOutput> outputs;
};

std::string ManifestToJson(const Manifest& manifest);
// Parses a manifest; false with the reason when it is not one this program can read.
bool ManifestFromJson(const std::string& json, Manifest* manifest, std::string* error);
bool ReadManifest(const std::string& path, Manifest* manifest, std::string* error);

}  // namespace evidence
