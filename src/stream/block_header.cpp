/*
 * Encodes and checks the 8-byte block header: four bytes of time, two of channel mask, a 7-bit gap
 * and a CRC-8 over the first seven bytes, in either byte order. The CRC table is built at compile
 * time. SwapWords exchanges the two bytes of each 16-bit word in place.
 */
#include "stream/block_header.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <cstring>
#include <utility>

namespace orvane::stream {
namespace {

constexpr std::array<uint8_t, 256> MakeCrc8Table() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    uint8_t c = static_cast<uint8_t>(i);
    // Each table entry shifts its byte left eight times, xoring in 0x07 whenever the top bit falls
    // out.
    for (int b = 0; b < 8; ++b) c = static_cast<uint8_t>((c & 0x80) ? (c << 1) ^ 0x07 : c << 1);
    t[static_cast<size_t>(i)] = c;
  }
  return t;
}

constexpr std::array<uint8_t, 256> kCrc8Table = MakeCrc8Table();

}  // namespace

uint8_t BlockCrc8(const uint8_t* data, uint16_t count) {
  uint8_t c = 0xFF;
  // With count 0 the loop does nothing and the result is ~0xFF, which is 0.
  for (uint16_t i = 0; i < count; ++i) c = static_cast<uint8_t>(c ^ kCrc8Table[data[i] ^ c]);
  return static_cast<uint8_t>(~c);
}

BlockHeader ParseBlockHeader(const uint8_t* b, bool bigEndian) {
  BlockHeader h;
  if (bigEndian) {
    // In big-endian order byte 0 is the most significant, so bytes 00 00 01 00 give time 256; in
    // the other order bytes 00 01 00 00 do.
    h.time = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
    h.channelMask = static_cast<uint16_t>((b[4] << 8) | b[5]);
  } else {
    h.time = (uint32_t{b[3]} << 24) | (uint32_t{b[2]} << 16) | (uint32_t{b[1]} << 8) | b[0];
    h.channelMask = static_cast<uint16_t>((b[5] << 8) | b[4]);
  }
  // The top bit of byte 6 is left out of gap but stays in the checksum, which covers the byte as
  // stored.
  h.gap = b[6] & 0x7F;
  h.check = b[7];
  h.checksumOk = BlockCrc8(b, 7) == b[7];
  return h;
}

void WriteBlockHeader(uint8_t* b, uint32_t time, uint16_t channelMask, uint8_t gap, bool bigEndian) {
  if (bigEndian) {
    b[0] = static_cast<uint8_t>(time >> 24);
    b[1] = static_cast<uint8_t>(time >> 16);
    b[2] = static_cast<uint8_t>(time >> 8);
    b[3] = static_cast<uint8_t>(time);
    b[4] = static_cast<uint8_t>(channelMask >> 8);
    b[5] = static_cast<uint8_t>(channelMask);
  } else {
    b[0] = static_cast<uint8_t>(time);
    b[1] = static_cast<uint8_t>(time >> 8);
    b[2] = static_cast<uint8_t>(time >> 16);
    b[3] = static_cast<uint8_t>(time >> 24);
    b[4] = static_cast<uint8_t>(channelMask);
    b[5] = static_cast<uint8_t>(channelMask >> 8);
  }
  b[6] = gap & 0x7F;
  // The checksum is computed after bytes 0-6 are written, so it matches what ParseBlockHeader
  // recomputes.
  b[7] = BlockCrc8(b, 7);
}

void SwapWords(uint8_t* data, size_t count) {
  // A whole disk window goes through here on every read-ahead: 64 bytes a step where the
  // processor has SSE2 (every x86-64 one), then four words at a time.
  size_t i = 0;
#if defined(__SSE2__)
  // Shifting each 16-bit lane left and right by 8 and or-ing the two swaps its bytes; unaligned
  // loads and stores let data start at any address.
  for (; i + 64 <= count; i += 64) {
    __m128i v[4];
    for (int k = 0; k < 4; ++k) v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 16 * k));
    for (int k = 0; k < 4; ++k) v[k] = _mm_or_si128(_mm_slli_epi16(v[k], 8), _mm_srli_epi16(v[k], 8));
    for (int k = 0; k < 4; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(data + i + 16 * k), v[k]);
  }
#endif
  for (; i + 8 <= count; i += 8) {
    uint64_t v;
    std::memcpy(&v, data + i, 8);
    // The masks select alternate bytes and move each one place up or down, so bytes 11 22 33 44
    // become 22 11 44 33.
    v = ((v & 0x00FF00FF00FF00FFull) << 8) | ((v >> 8) & 0x00FF00FF00FF00FFull);
    std::memcpy(data + i, &v, 8);
  }
  // Whatever whole words remain are swapped one at a time; with an odd count the last byte stays
  // where it is.
  for (; i + 1 < count; i += 2) std::swap(data[i], data[i + 1]);
}

}  // namespace orvane::stream
