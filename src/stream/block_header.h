// The 4096-byte block and its 8-byte header.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvane::stream {

inline constexpr uint32_t kBlockSize = 4096;
inline constexpr uint32_t kBlockHeaderSize = 8;
inline constexpr uint32_t kBlockPayloadSize = kBlockSize - kBlockHeaderSize;

struct BlockHeader {
  uint32_t time = 0;         // seconds since 1970-01-01 00:00:00 UTC, host order
  uint16_t channelMask = 0;  // host order
  uint8_t gap = 0;           // byte 6 AND 0x7F
  uint8_t check = 0;         // byte 7 as stored
  bool checksumOk = false;   // byte 7 equals BlockCrc8 of bytes 0-6
};

// CRC-8 (polynomial 0x07) as the recorder computes it: c starts at 0xFF, each byte folds in
// as c ^= T[b ^ c], and the result is inverted.
uint8_t BlockCrc8(const uint8_t* data, uint16_t count);

// Reads a header. `bigEndian` is set for video format 6, whose time and mask are stored
// big-endian; the checksum is always over the bytes as stored.
BlockHeader ParseBlockHeader(const uint8_t* bytes, bool bigEndian);

// Writes a header with its checksum.
void WriteBlockHeader(uint8_t* bytes, uint32_t time, uint16_t channelMask, uint8_t gap, bool bigEndian);

// Exchanges the two bytes of every 16-bit word, as a recorder's disk stores its blocks.
void SwapWords(uint8_t* data, size_t count);

}  // namespace orvane::stream
