// Tables of the intra block coding: the MPEG DCT coefficient code (ISO/IEC 13818-2 Table B.14,
// the form for coefficients after the first), the zig-zag scan and the default intra matrix.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace orvane::codec {

// Scan position -> raster index (row-major, 8 x row + column).
inline constexpr std::array<uint8_t, 64> kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Default intra quantiser matrix, raster order.
inline constexpr std::array<uint8_t, 64> kDefaultIntraMatrix = {
    8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37, 19, 22, 26, 27, 29, 34,
    34, 38, 22, 22, 26, 27, 29, 34, 37, 40, 22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32,
    35, 40, 48, 58, 26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};

enum class CodeKind : uint8_t { Invalid = 0, RunLevel, EndOfBlock, Escape };

// One entry of the coefficient code. `length` excludes the sign bit that follows a run/level.
struct CoefficientCode {
  uint16_t bits = 0;
  uint8_t length = 0;
  CodeKind kind = CodeKind::Invalid;
  uint8_t run = 0;
  uint8_t level = 0;
};

namespace detail {

constexpr CoefficientCode RL(uint16_t bits, uint8_t length, uint8_t run, uint8_t level) {
  return {bits, length, CodeKind::RunLevel, run, level};
}

// The code as the standard lists it: bits, length, run, level.
inline constexpr CoefficientCode kCoefficientCodes[] = {
    {0b10, 2, CodeKind::EndOfBlock, 0, 0},
    {0b000001, 6, CodeKind::Escape, 0, 0},
    RL(0b11, 2, 0, 1),
    RL(0b011, 3, 1, 1),
    RL(0b0100, 4, 0, 2),
    RL(0b0101, 4, 2, 1),
    RL(0b00101, 5, 0, 3),
    RL(0b00111, 5, 3, 1),
    RL(0b00110, 5, 4, 1),
    RL(0b000110, 6, 1, 2),
    RL(0b000111, 6, 5, 1),
    RL(0b000101, 6, 6, 1),
    RL(0b000100, 6, 7, 1),
    RL(0b0000110, 7, 0, 4),
    RL(0b0000100, 7, 2, 2),
    RL(0b0000111, 7, 8, 1),
    RL(0b0000101, 7, 9, 1),
    RL(0b00100110, 8, 0, 5),
    RL(0b00100001, 8, 0, 6),
    RL(0b00100101, 8, 1, 3),
    RL(0b00100100, 8, 3, 2),
    RL(0b00100111, 8, 10, 1),
    RL(0b00100011, 8, 11, 1),
    RL(0b00100010, 8, 12, 1),
    RL(0b00100000, 8, 13, 1),
    RL(0b0000001010, 10, 0, 7),
    RL(0b0000001100, 10, 1, 4),
    RL(0b0000001011, 10, 2, 3),
    RL(0b0000001111, 10, 4, 2),
    RL(0b0000001001, 10, 5, 2),
    RL(0b0000001110, 10, 14, 1),
    RL(0b0000001101, 10, 15, 1),
    RL(0b0000001000, 10, 16, 1),
    RL(0b000000011101, 12, 0, 8),
    RL(0b000000011000, 12, 0, 9),
    RL(0b000000010011, 12, 0, 10),
    RL(0b000000010000, 12, 0, 11),
    RL(0b000000011011, 12, 1, 5),
    RL(0b000000010100, 12, 2, 4),
    RL(0b000000011100, 12, 3, 3),
    RL(0b000000010010, 12, 4, 3),
    RL(0b000000011110, 12, 6, 2),
    RL(0b000000010101, 12, 7, 2),
    RL(0b000000010001, 12, 8, 2),
    RL(0b000000011111, 12, 17, 1),
    RL(0b000000011010, 12, 18, 1),
    RL(0b000000011001, 12, 19, 1),
    RL(0b000000010111, 12, 20, 1),
    RL(0b000000010110, 12, 21, 1),
    RL(0b0000000011010, 13, 0, 12),
    RL(0b0000000011001, 13, 0, 13),
    RL(0b0000000011000, 13, 0, 14),
    RL(0b0000000010111, 13, 0, 15),
    RL(0b0000000010110, 13, 1, 6),
    RL(0b0000000010101, 13, 1, 7),
    RL(0b0000000010100, 13, 2, 5),
    RL(0b0000000010011, 13, 3, 4),
    RL(0b0000000010010, 13, 5, 3),
    RL(0b0000000010001, 13, 9, 2),
    RL(0b0000000010000, 13, 10, 2),
    RL(0b0000000011111, 13, 22, 1),
    RL(0b0000000011110, 13, 23, 1),
    RL(0b0000000011101, 13, 24, 1),
    RL(0b0000000011100, 13, 25, 1),
    RL(0b0000000011011, 13, 26, 1),
    RL(0b00000000011111, 14, 0, 16),
    RL(0b00000000011110, 14, 0, 17),
    RL(0b00000000011101, 14, 0, 18),
    RL(0b00000000011100, 14, 0, 19),
    RL(0b00000000011011, 14, 0, 20),
    RL(0b00000000011010, 14, 0, 21),
    RL(0b00000000011001, 14, 0, 22),
    RL(0b00000000011000, 14, 0, 23),
    RL(0b00000000010111, 14, 0, 24),
    RL(0b00000000010110, 14, 0, 25),
    RL(0b00000000010101, 14, 0, 26),
    RL(0b00000000010100, 14, 0, 27),
    RL(0b00000000010011, 14, 0, 28),
    RL(0b00000000010010, 14, 0, 29),
    RL(0b00000000010001, 14, 0, 30),
    RL(0b00000000010000, 14, 0, 31),
    RL(0b000000000011000, 15, 0, 32),
    RL(0b000000000010111, 15, 0, 33),
    RL(0b000000000010110, 15, 0, 34),
    RL(0b000000000010101, 15, 0, 35),
    RL(0b000000000010100, 15, 0, 36),
    RL(0b000000000010011, 15, 0, 37),
    RL(0b000000000010010, 15, 0, 38),
    RL(0b000000000010001, 15, 0, 39),
    RL(0b000000000010000, 15, 0, 40),
    RL(0b000000000011111, 15, 1, 8),
    RL(0b000000000011110, 15, 1, 9),
    RL(0b000000000011101, 15, 1, 10),
    RL(0b000000000011100, 15, 1, 11),
    RL(0b000000000011011, 15, 1, 12),
    RL(0b000000000011010, 15, 1, 13),
    RL(0b000000000011001, 15, 1, 14),
    RL(0b0000000000010011, 16, 1, 15),
    RL(0b0000000000010010, 16, 1, 16),
    RL(0b0000000000010001, 16, 1, 17),
    RL(0b0000000000010000, 16, 1, 18),
    RL(0b0000000000010100, 16, 6, 3),
    RL(0b0000000000011010, 16, 11, 2),
    RL(0b0000000000011001, 16, 12, 2),
    RL(0b0000000000011000, 16, 13, 2),
    RL(0b0000000000010111, 16, 14, 2),
    RL(0b0000000000010110, 16, 15, 2),
    RL(0b0000000000010101, 16, 16, 2),
    RL(0b0000000000011111, 16, 27, 1),
    RL(0b0000000000011110, 16, 28, 1),
    RL(0b0000000000011101, 16, 29, 1),
    RL(0b0000000000011100, 16, 30, 1),
    RL(0b0000000000011011, 16, 31, 1),
};

// The decoder classifies a 16-bit look-ahead by its leading zeros and indexes a small table
// per class: 0-1 zeros by the top 5 bits, 2-5 by the top 8, and 6..11 zeros each by the 4
// bits that end their (fixed-length) codes.
struct CodeClass {
  uint8_t offset;
  uint8_t shift;
  uint8_t mask;
};
inline constexpr CodeClass kCodeClasses[12] = {
    {0, 11, 31},  {0, 11, 31},  {32, 8, 63},   {32, 8, 63},   {32, 8, 63},   {32, 8, 63},
    {96, 6, 15},  {112, 4, 15}, {128, 3, 15},  {144, 2, 15},  {160, 1, 15},  {176, 0, 15}};

inline constexpr int kCodeTableSize = 192;

constexpr std::array<CoefficientCode, kCodeTableSize> BuildCodeTable() {
  std::array<CoefficientCode, kCodeTableSize> table{};
  for (const CoefficientCode& code : kCoefficientCodes) {
    const uint32_t first = static_cast<uint32_t>(code.bits) << (16 - code.length);
    const uint32_t last = first + (1u << (16 - code.length)) - 1;
    const CodeClass& c = kCodeClasses[std::countl_zero(static_cast<uint16_t>(first))];
    for (uint32_t i = (first >> c.shift) & c.mask; i <= ((last >> c.shift) & c.mask); ++i)
      table[c.offset + i] = code;
  }
  return table;
}

inline constexpr std::array<CoefficientCode, kCodeTableSize> kCodeTable = BuildCodeTable();

}  // namespace detail

// The code at the top of a 16-bit look-ahead, which must be at least 16 (fewer than twelve
// leading zeros; longer runs of zeros are not a code).
constexpr const CoefficientCode& LookupCoefficientCode(uint32_t lookahead) {
  const detail::CodeClass& c = detail::kCodeClasses[std::countl_zero(static_cast<uint16_t>(lookahead))];
  return detail::kCodeTable[c.offset + ((lookahead >> c.shift) & c.mask)];
}

// The slice decoder's own form of the code: two plain lookups instead of a count of leading
// zeros, a class and a table. The first table takes the top 8 bits of the look-ahead and
// resolves every code of up to 8 bits (the common ones: they carry most coefficients); the
// 000001 prefix is the escape. Every other code begins with six zeros and is resolved by the
// second table from the 10 bits that follow them, the last bits a code can use. Both are
// derived from LookupCoefficientCode, so they cannot disagree with it.
enum class FastKind : uint8_t { RunLevel = 0, EndOfBlock, Escape, Long, Invalid };

struct FastCode {
  FastKind kind = FastKind::Invalid;
  uint8_t length = 0;  // without the sign bit
  uint8_t run = 0;
  uint8_t level = 0;
};

namespace detail {

constexpr FastCode ToFast(const CoefficientCode& c) {
  switch (c.kind) {
    case CodeKind::RunLevel:
      return {FastKind::RunLevel, c.length, c.run, c.level};
    case CodeKind::EndOfBlock:
      return {FastKind::EndOfBlock, c.length, 0, 0};
    case CodeKind::Escape:
      return {FastKind::Escape, c.length, 0, 0};
    case CodeKind::Invalid:
      break;
  }
  return {};
}

constexpr std::array<FastCode, 256> BuildFirstFastTable() {
  std::array<FastCode, 256> table{};
  for (uint32_t i = 0; i < 256; ++i)
    table[i] = (i >> 2) == 0 ? FastCode{FastKind::Long, 0, 0, 0} : ToFast(LookupCoefficientCode(i << 8));
  return table;
}

constexpr std::array<FastCode, 1024> BuildLongFastTable() {
  std::array<FastCode, 1024> table{};
  for (uint32_t i = 16; i < 1024; ++i) table[i] = ToFast(LookupCoefficientCode(i));  // below 16: twelve zeros
  return table;
}

inline constexpr std::array<FastCode, 256> kFirstFastTable = BuildFirstFastTable();
inline constexpr std::array<FastCode, 1024> kLongFastTable = BuildLongFastTable();

}  // namespace detail

// The code at the top of a 16-bit look-ahead by the two tables; Invalid for twelve or more
// leading zeros. The decoder inlines the same two steps on its 64-bit cache.
constexpr FastCode LookupFastCode(uint32_t lookahead) {
  const FastCode& first = detail::kFirstFastTable[(lookahead >> 8) & 255];
  return first.kind == FastKind::Long ? detail::kLongFastTable[lookahead & 1023] : first;
}

// The slice decoder's table for runs of short codes: indexed by the next kPairBits bits of the
// stream, it resolves the run/level codes (sign bit included) that lie wholly within them, up
// to two, and an end of block right after them, so that one lookup often stands for two
// coefficients. `bits` is 0 where the first code is not such a run/level code (end of block,
// escape, or longer than kPairBits - 1 bits): those go through the FastCode tables.
inline constexpr int kPairBits = 11;

// A coefficient's level and sign as one slot, level x 2 + sign: the decoder keeps the
// dequantised value of every slot at every scan position in a table (kPairSlots a position).
struct PairCode {
  uint8_t bits = 0;    // the bits of every code resolved, sign bits included
  uint8_t flags = 0;   // kPairTwo: a second coefficient; kPairEnd: then the end of block
  uint8_t run1 = 0;
  uint8_t slot1 = 0;
  uint8_t run2 = 0;    // 0 without a second coefficient
  uint8_t slot2 = 0;   // 0 (level 0) without a second coefficient
  uint8_t unused[2] = {};
};
inline constexpr uint8_t kPairTwo = 1;
inline constexpr uint8_t kPairEnd = 2;
inline constexpr int kPairSlots = 16;

namespace detail {

// The code at the top of the `known` bits of `v` (the stream's next bits, top-aligned in 16),
// when it lies wholly within them; Invalid otherwise. A prefix code's code is fixed by its own
// bits, so the unknown bits below (zero here) cannot change one that fits.
constexpr FastCode CodeWithin(uint32_t v, int known) {
  const FastCode c = LookupFastCode(v & 0xFFFFu & ~((1u << (16 - known)) - 1));
  const int need = c.kind == FastKind::RunLevel ? c.length + 1 : c.length;
  return (c.kind == FastKind::RunLevel || c.kind == FastKind::EndOfBlock) && need <= known ? c : FastCode{};
}

constexpr std::array<PairCode, 1u << kPairBits> BuildPairTable() {
  std::array<PairCode, 1u << kPairBits> table{};
  for (uint32_t i = 0; i < (1u << kPairBits); ++i) {
    const uint32_t v = i << (16 - kPairBits);  // top-aligned in 16 bits
    const FastCode first = CodeWithin(v, kPairBits);
    if (first.kind != FastKind::RunLevel) continue;
    PairCode e;
    int used = first.length + 1;
    e.run1 = first.run;
    e.slot1 = static_cast<uint8_t>(first.level * 2 + ((v >> (15 - first.length)) & 1));
    const FastCode second = CodeWithin(v << used, kPairBits - used);
    if (second.kind == FastKind::RunLevel) {
      e.flags |= kPairTwo;
      e.run2 = second.run;
      e.slot2 = static_cast<uint8_t>(second.level * 2 + (((v << used) >> (15 - second.length)) & 1));
      used += second.length + 1;
      if (used < kPairBits && CodeWithin(v << used, kPairBits - used).kind == FastKind::EndOfBlock) {
        e.flags |= kPairEnd;
        used += 2;
      }
    } else if (second.kind == FastKind::EndOfBlock) {
      e.flags |= kPairEnd;
      used += 2;
    }
    e.bits = static_cast<uint8_t>(used);
    table[i] = e;
  }
  return table;
}

inline constexpr std::array<PairCode, 1u << kPairBits> kPairTable = BuildPairTable();

constexpr bool SlotsFit() {
  for (const PairCode& e : kPairTable)
    if (e.slot1 >= kPairSlots || e.slot2 >= kPairSlots) return false;
  return true;
}
static_assert(SlotsFit(), "a short code's level does not fit the decoder's value table");

}  // namespace detail

}  // namespace orvane::codec
