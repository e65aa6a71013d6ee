// Recordings made to order for the reader tests: frames laid into blocks by the packer, with
// chosen blocks spoiled, word-swapped for disk images, or written at a far offset.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "stream/block_header.h"
#include "stream/block_packer.h"

namespace orvane::test {

struct TestFrame {
  uint8_t code = 0xF8;          // F8..FD
  std::vector<uint8_t> body;    // the bytes after the start code

  bool IsAudio() const { return code >= 0xFA; }
  // What a reader delivers for this frame: video whole, audio without the start code and the
  // two bytes after it.
  std::vector<uint8_t> Delivered() const {
    std::vector<uint8_t> out;
    if (!IsAudio()) {
      out = {0x00, 0x00, 0x01, code};
      out.insert(out.end(), body.begin(), body.end());
    } else if (body.size() > 2) {
      out.assign(body.begin() + 2, body.end());
    }
    return out;
  }
};

// Body bytes that never form or end a start code: 0x02..0xFF only.
inline std::vector<uint8_t> RandomBody(std::mt19937& rng, size_t size) {
  std::vector<uint8_t> b(size);
  std::uniform_int_distribution<int> d(2, 255);
  for (auto& x : b) x = static_cast<uint8_t>(d(rng));
  return b;
}

inline TestFrame Video(size_t size, std::mt19937& rng, uint8_t code = 0xF8) { return {code, RandomBody(rng, size)}; }
inline TestFrame Audio(size_t size, std::mt19937& rng, int kind = 0) {
  return {static_cast<uint8_t>(0xFA + kind), RandomBody(rng, size)};
}

// The payload stream of `frames`, start codes included.
inline std::vector<uint8_t> StreamOf(const std::vector<TestFrame>& frames) {
  std::vector<uint8_t> s;
  for (const auto& f : frames) {
    const uint8_t sc[4] = {0x00, 0x00, 0x01, f.code};
    s.insert(s.end(), sc, sc + 4);
    s.insert(s.end(), f.body.begin(), f.body.end());
  }
  return s;
}

// Offset in the file of payload byte k of the stream.
inline uint64_t FileOffsetOfPayload(uint64_t k) {
  return (k / stream::kBlockPayloadSize) * stream::kBlockSize + stream::kBlockHeaderSize + k % stream::kBlockPayloadSize;
}

struct RecordingOptions {
  uint32_t time = 0x4B145C80;   // 2009-12-01 00:00:00 UTC
  uint16_t mask = 1;
  uint8_t gap = 1;
  bool bigEndian = false;
  bool wordSwapped = false;
  uint8_t pad = 0xFF;
  std::vector<uint64_t> badBlocks;  // their checksum byte is spoiled
};

// Lays a payload stream into blocks. Each block's time is `time` plus its index.
inline std::vector<uint8_t> PackStream(const std::vector<uint8_t>& payload, const RecordingOptions& o = {}) {
  std::vector<uint8_t> file;
  stream::BlockPacker packer([&](const uint8_t* block) { file.insert(file.end(), block, block + stream::kBlockSize); },
                             o.bigEndian);
  for (size_t k = 0; k < payload.size();) {
    packer.SetHeader(o.time + static_cast<uint32_t>(file.size() / stream::kBlockSize), o.mask, o.gap);
    const size_t n = std::min<size_t>(stream::kBlockPayloadSize - packer.OpenBlockFill(), payload.size() - k);
    packer.Append(payload.data() + k, n);
    k += n;
  }
  packer.Flush(o.pad);
  for (uint64_t b : o.badBlocks)
    if ((b + 1) * stream::kBlockSize <= file.size()) file[b * stream::kBlockSize + 7] ^= 0x5A;
  if (o.wordSwapped) stream::SwapWords(file.data(), file.size());
  return file;
}

inline std::vector<uint8_t> PackFrames(const std::vector<TestFrame>& frames, const RecordingOptions& o = {}) {
  return PackStream(StreamOf(frames), o);
}

}  // namespace orvane::test
