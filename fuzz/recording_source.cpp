// Random recordings read both ways with random seeks and direction changes.
//
// The input's first bytes steer the reads; the rest becomes the recording, read from memory
// through the same positioned reads a file gets.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <vector>

#include "stream/block_header.h"
#include "stream/recording_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12) return 0;
  const uint8_t* steer = data;
  const size_t steerSize = 12;
  const uint8_t* body = data + steerSize;
  const size_t bodySize = size - steerSize;

  // The body is repeated to fill a few blocks, sometimes with a partial block at the end.
  if (bodySize == 0) return 0;
  // Few blocks: every read may scan to the end of random data, and three blocks already have
  // every kind of block boundary.
  const size_t total = (1 + steer[0] % 3) * orvane::stream::kBlockSize + (steer[0] >> 5) * 500;
  static std::vector<uint8_t> file;
  file.resize(total);
  // Whole copies, not a byte loop: the fuzzer's compare tracing would make that loop cost
  // more than the reads themselves.
  for (size_t at = 0; at < total; at += bodySize) std::memcpy(&file[at], body, std::min(bodySize, total - at));
  // Random bytes almost never carry a good header checksum; mend most headers so that the
  // scanner gets past them, and leave some bad.
  const bool disk = (steer[1] & 1) != 0;
  const bool bigEndian = steer[2] % 7 == 6;
  for (size_t b = 0; (b + 1) * orvane::stream::kBlockSize <= file.size(); ++b) {
    if ((steer[1] >> (1 + b % 7)) & 1) continue;
    uint8_t* block = file.data() + b * orvane::stream::kBlockSize;
    if (disk) orvane::stream::SwapWords(block, 8);
    const auto h = orvane::stream::ParseBlockHeader(block, bigEndian);
    orvane::stream::WriteBlockHeader(block, h.time, h.channelMask, block[6], bigEndian);
    if (disk) orvane::stream::SwapWords(block, 8);
  }
  static std::unique_ptr<uint8_t[]> buffer(new uint8_t[orvane::stream::kMaxFrameSize]);
  // One source for all inputs, as the viewer keeps one across files; opening starts it afresh,
  // so each input still runs from the same state.
  static orvane::stream::RecordingSource source;
  if (!source.OpenMemory(file.data(), file.size(), disk ? 1 : 0)) std::abort();
  source.SetVideoFormat(steer[2] % 7);
  const uint64_t fileSize = source.GetSize();
  for (size_t i = 3; i < steerSize; ++i) {
    const uint8_t op = steer[i];
    const int count = 1 + ((op >> 3) & 3);
    switch (op & 7) {
      case 0:
      case 1:
      case 2:
        for (int k = 0; k < count; ++k) source.ReadNext(buffer.get());
        break;
      case 3:
      case 4:
        for (int k = 0; k < count; ++k) source.ReadPrevious(buffer.get());
        break;
      case 5:
        source.SetPosition(fileSize == 0 ? 0 : (uint64_t{op} * 7919u * count) % fileSize);
        break;
      case 6:
        if (source.SetSeekTarget(fileSize == 0 ? 0 : (uint64_t{op} * 104729u) % fileSize))
          source.ReadAtSeekTarget(buffer.get());
        break;
      case 7: {
        orvane::stream::FrameTime t;
        source.GetFrameTime(&t);
        break;
      }
    }
  }
  return 0;
}
