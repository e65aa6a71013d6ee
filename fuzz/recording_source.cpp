// Random recordings read both ways with random seeks and direction changes.
//
// The input's first bytes steer the reads; the rest becomes the file. A file is needed
// because the source reads through positioned reads of a real descriptor.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "stream/block_header.h"
#include "scratch_file.h"
#include "stream/recording_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 16) return 0;
  const uint8_t* steer = data;
  const size_t steerSize = 16;
  const uint8_t* body = data + steerSize;
  const size_t bodySize = size - steerSize;

  // The body is repeated to fill a few blocks, sometimes with a partial block at the end.
  if (bodySize == 0) return 0;
  const size_t total = (1 + steer[0] % 8) * orvane::stream::kBlockSize + (steer[0] >> 5) * 1000;
  std::vector<uint8_t> file(total);
  for (size_t i = 0; i < total; ++i) file[i] = body[i % bodySize];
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
  const std::string path = orvane::fuzz::ScratchPath();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);

  static std::unique_ptr<uint8_t[]> buffer(new uint8_t[orvane::stream::kMaxFrameSize]);
  orvane::stream::RecordingSource source;
  if (!source.Open(path, disk ? 1 : 0)) return 0;
  source.SetVideoFormat(steer[2] % 7);
  const uint64_t fileSize = source.GetSize();
  for (size_t i = 3; i < steerSize; ++i) {
    const uint8_t op = steer[i];
    const int count = 1 + (op >> 3);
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
