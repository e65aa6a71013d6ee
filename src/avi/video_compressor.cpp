/*
 * Maps the known compressor names to a static table of descriptions, candidate FFmpeg encoders,
 * input pixel formats and losslessness. It answers which entries the linked FFmpeg can encode, and
 * lookups return pointers into that table.
 */
#include "avi/video_compressor.h"

#include <cstring>
#include <iterator>

#include "avi/compressor_table.h"

namespace orvane::avi {
namespace {

// Motion JPEG is fed full-range 4:2:0, as JPEG defines its samples; FFV1 keeps RGB so that it is
// lossless on our frames; the others take the usual limited-range 4:2:0.
const CompressorEntry kCompressors[] = {
    {kCompressorUncompressed, "Full Frames (Uncompressed)", {}, AV_PIX_FMT_NONE, true},
    {kCompressorMjpeg, "Motion JPEG", {"mjpeg"}, AV_PIX_FMT_YUVJ420P, false},
    {kCompressorMpeg4, "MPEG-4 Part 2", {"mpeg4"}, AV_PIX_FMT_YUV420P, false},
    {kCompressorH264, "H.264", {"libx264", "libopenh264"}, AV_PIX_FMT_YUV420P, false},
    {kCompressorFfv1, "FFV1 (Lossless)", {"ffv1"}, AV_PIX_FMT_BGR0, true},
};

}  // namespace

// Exact, case-sensitive match on the short name; a null or unknown name gives null.
const CompressorEntry* FindCompressorEntry(const char* name) {
  if (name == nullptr) return nullptr;
  for (const auto& e : kCompressors)
    if (std::strcmp(e.name, name) == 0) return &e;
  return nullptr;
}

const AVCodec* FindCompressorEncoder(const CompressorEntry& entry) {
  // Candidates are tried in table order, so libx264 wins over libopenh264 when both exist; a null
  // slot ends the list.
  for (const char* encoder : entry.encoders) {
    if (encoder == nullptr) break;
    if (const AVCodec* codec = avcodec_find_encoder_by_name(encoder)) return codec;
  }
  return nullptr;
}

bool CompressorAvailable(const CompressorEntry& entry) {
  // An entry with no encoders, the uncompressed one, needs nothing from FFmpeg and is always
  // available.
  return entry.encoders[0] == nullptr || FindCompressorEncoder(entry) != nullptr;
}

std::vector<CompressorInfo> AvailableCompressors() {
  std::vector<CompressorInfo> list;
  // Table order is kept, so uncompressed comes first.
  for (const auto& e : kCompressors)
    if (CompressorAvailable(e)) list.push_back({e.name, e.description, e.lossless});
  return list;
}

bool FindCompressor(const std::string& name, CompressorInfo* info) {
  const CompressorEntry* e = FindCompressorEntry(name.c_str());
  // An unknown name and one this build lacks both give false, and `info` is left untouched.
  if (e == nullptr || !CompressorAvailable(*e)) return false;
  if (info != nullptr) *info = {e->name, e->description, e->lossless};
  return true;
}

}  // namespace orvane::avi
