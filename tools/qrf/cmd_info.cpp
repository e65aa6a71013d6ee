// qrf info: a summary of a recording, for people.
#include <cstdio>
#include <map>
#include <memory>
#include <set>

#include "command.h"
#include "source_options.h"
#include "codec/video_decoder.h"
#include "stream/block_header.h"
#include "stream/video_format.h"

namespace qrf {
namespace {

using namespace orvane::stream;

// Makes two passes. The first reads every whole block straight from the file, for checksums,
// times, channel masks and gaps. The second reads frames through the source as playback does and
// only parses the video headers. The summary is printed after both passes.
int RunInfo(const std::vector<std::string>& argv) {
  const Args args(argv, kSourceValued, kSourceFlags);
  const SourceOptions options = ParseSourceOptions(args);
  auto source = std::make_unique<RecordingSource>();
  if (!OpenSource(options, *source)) return kExitUsage;

  // Blocks, read directly: good and bad headers, times, channel masks.
  orvane::platform::ReadOnlyFile file;
  std::string error;
  if (!file.Open(options.path, &error)) {
    Complain(options.path + ": " + error);
    return kExitUsage;
  }
  // Only whole blocks are scanned; a partial block at the end is reported but never read.
  const uint64_t size = source->GetSize();
  uint64_t good = 0, bad = 0;
  bool haveTime = false;
  uint32_t firstTime = 0, lastTime = 0;
  uint16_t masks = 0;
  std::map<unsigned, uint64_t> gaps;
  uint8_t block[kBlockSize];
  for (uint64_t off = 0; off + kBlockSize <= size; off += kBlockSize) {
    // A short read ends the scan, so the blocks after it are counted neither good nor bad.
    if (file.ReadAt(off, block, kBlockSize) != kBlockSize) break;
    // Disk images have their words swapped back before the header is parsed.
    if (options.disk) SwapWords(block, kBlockSize);
    const BlockHeader h = ParseBlockHeader(block, options.format == kKqc);
    // A block that fails its checksum adds nothing to the times, the mask or the gaps.
    if (!h.checksumOk) {
      ++bad;
      continue;
    }
    ++good;
    // The first and last times come from the first and last good blocks in file order, not from
    // the earliest and latest times.
    if (!haveTime) firstTime = h.time;
    lastTime = h.time;
    haveTime = true;
    masks |= h.channelMask;
    ++gaps[h.gap];
  }

  // Frames, as playback sees them.
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[kMaxFrameSize]);
  uint64_t video = 0, key = 0, audio = 0, audioBytes = 0, videoBytes = 0;
  uint64_t audioKinds[4] = {};
  std::set<unsigned> channels;
  std::map<std::string, uint64_t> sizes;
  uint64_t dual = 0, rejected = 0;
  auto decoder = std::make_unique<orvane::codec::VideoDecoder>();
  decoder->Init(options.format);
  for (;;) {
    uint32_t n = 0;
    // false reads forward, the same direction in which frames drains the source before its
    // backward listing.
    if (!ReadOrEnd(*source, buffer.get(), false, &n)) break;
    if (n == 0) continue;
    if (source->LastFrameIsAudio()) {
      ++audio;
      audioBytes += n;
      // Masking with 3 keeps the index within the four counters.
      ++audioKinds[source->LastAudioKind() & 3];
    } else {
      ++video;
      videoBytes += n;
      // A key frame is counted from byte 3 alone, before parsing, so a frame can be counted as key
      // and also as rejected.
      if (buffer[3] == 0xF9) ++key;
      // Only the header is parsed; nothing is decoded.
      if (decoder->ParseFrame(buffer.get(), n) == 0) {
        ++rejected;
        continue;
      }
      // Sizes are keyed by their "WxH" text and so print in string order: "1280x720" comes before
      // "640x288".
      ++sizes[std::to_string(decoder->GetWidth()) + "x" + std::to_string(decoder->GetHeight())];
      // A dual frame counts once in `dual` and adds each of its two channels unless that channel
      // is marked absent.
      if (decoder->dualChannel != 0) {
        ++dual;
        if (decoder->channelAAbsent == 0) channels.insert(static_cast<unsigned>(decoder->channelA));
        if (decoder->channelBAbsent == 0) channels.insert(static_cast<unsigned>(decoder->channelB));
      } else {
        channels.insert(static_cast<unsigned>(decoder->GetChannel()));
      }
    }
  }

  FrameTime t;
  std::printf("file: %s\n", options.path.c_str());
  // kVideoFormatTags is indexed by the format number.
  std::printf("format: %d (%s)%s\n", options.format, std::string(kVideoFormatTags[options.format]).c_str(),
              options.disk ? ", word-swapped disk" : "");
  std::printf("size: %llu bytes, %llu blocks", static_cast<unsigned long long>(size),
              static_cast<unsigned long long>(size / kBlockSize));
  // The partial block's length is size modulo the block size.
  if (size % kBlockSize != 0) std::printf(" and a partial block of %llu bytes", static_cast<unsigned long long>(size % kBlockSize));
  std::printf("\nblocks: %llu good, %llu bad\n", static_cast<unsigned long long>(good),
              static_cast<unsigned long long>(bad));
  if (haveTime) {
    BlockTimeToFrameTime(firstTime, &t);
    std::printf("first block time: %s\n", FormatFrameTime(t).c_str());
    BlockTimeToFrameTime(lastTime, &t);
    std::printf("last block time: %s\n", FormatFrameTime(t).c_str());
  } else {
    std::printf("first block time: -\nlast block time: -\n");
  }
  std::printf("channel mask: %04x\n", masks);
  std::printf("channels seen:");
  if (channels.empty()) std::printf(" -");
  for (unsigned c : channels) std::printf(" %u", c);
  // Non-key frames are all video frames minus those counted as key.
  std::printf("\nvideo frames: %llu (%llu key, %llu non-key), %llu bytes\n", static_cast<unsigned long long>(video),
              static_cast<unsigned long long>(key), static_cast<unsigned long long>(video - key),
              static_cast<unsigned long long>(videoBytes));
  std::printf("pictures:");
  if (sizes.empty()) std::printf(" -");
  for (const auto& [size, count] : sizes) std::printf(" %s(x%llu)", size.c_str(), static_cast<unsigned long long>(count));
  std::printf(", %llu dual, %llu rejected\n", static_cast<unsigned long long>(dual), static_cast<unsigned long long>(rejected));
  std::printf("audio frames: %llu (kinds 0-3: %llu %llu %llu %llu), %llu bytes\n", static_cast<unsigned long long>(audio),
              static_cast<unsigned long long>(audioKinds[0]), static_cast<unsigned long long>(audioKinds[1]),
              static_cast<unsigned long long>(audioKinds[2]), static_cast<unsigned long long>(audioKinds[3]),
              static_cast<unsigned long long>(audioBytes));
  std::printf("gaps:");
  if (gaps.empty()) std::printf(" -");
  // Gap values print in ascending order, each with the number of good blocks that had it.
  for (auto [g, count] : gaps) std::printf(" %u(x%llu)", g, static_cast<unsigned long long>(count));
  std::printf("\n");
  return kExitOk;
}

const RegisterCommand kRegister("info", "info FILE [--format N] [--disk]", RunInfo);

}  // namespace
}  // namespace qrf
