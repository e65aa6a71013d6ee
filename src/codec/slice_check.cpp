#include "codec/slice_check.h"

#include <array>

#include "codec/coefficient_tables.h"

namespace orvane::codec {
namespace {

// The walk table: for each 16-bit look-ahead, the whole codes that lie in it, taken together.
// Only where a block's scan position ends up matters (a run that leaves the block fails the
// block, and positions only grow), so the codes' runs are summed and their levels dropped.
//   bits 0-4   bits the codes take, sign bits included (0: no whole code fits: the slow step)
//   bits 5-11  scan positions they advance: run + 1 for each run/level code
//   bit 12     the last of them is the end of block
// An escape, a code that does not fit or twelve zeros stops the walk before it; at the top
// of the look-ahead they take the slow step, which reads one code as ReadCoefficients does.
constexpr int kWalkBits = 16;

constexpr uint16_t WalkEntry(uint32_t window) {
  unsigned used = 0, advance = 0;
  for (;;) {
    const unsigned left = kWalkBits - used;
    if (left < 2) break;
    // The code at `used`, with zeros after the window: a code is prefix-free, so one that
    // fits in what is left is the stream's code whatever follows.
    const uint32_t lookahead = ((window << used) << (16 - kWalkBits)) & 0xFFFF;
    const FastCode code = LookupFastCode(lookahead);
    if (code.kind == FastKind::EndOfBlock) {
      used += code.length;
      return static_cast<uint16_t>(used | (advance << 5) | (1u << 12));
    }
    if (code.kind != FastKind::RunLevel || code.length + 1u > left) break;
    used += code.length + 1u;
    advance += code.run + 1u;
  }
  return static_cast<uint16_t>(used | (advance << 5));
}

// Built once, on first use: 65,536 entries are more than compilers evaluate at compile time.
const uint16_t* WalkTable() {
  static const std::array<uint16_t, 1u << kWalkBits> table = [] {
    std::array<uint16_t, 1u << kWalkBits> t{};
    for (uint32_t i = 0; i < t.size(); ++i) t[i] = WalkEntry(i);
    return t;
  }();
  return table.data();
}

// One code read as ReadCoefficients reads it, from a cache holding at least 32 valid bits.
// Returns the bits it takes, 0 for the end of block, -1 for no code at all; *run is its run.
inline int SlowStep(uint64_t c, unsigned* run) {
  FastCode code = detail::kFirstFastTable[c >> 56];
  if (code.kind == FastKind::EndOfBlock) return 0;
  if (code.kind == FastKind::Escape) {
    *run = static_cast<unsigned>(c >> 52) & 63;
    const unsigned l = static_cast<unsigned>(c >> 44) & 255;
    return (l & 127) == 0 ? 28 : 20;
  }
  if (code.kind == FastKind::Long) {
    code = detail::kLongFastTable[static_cast<unsigned>(c >> 48) & 1023];
    if (code.kind == FastKind::Invalid) return -1;
  }
  *run = code.run;
  return code.length + 1;
}

// One 8 x 8 block: its DC, then its codes.
inline bool SkipBlock(BitReader& bits) {
  bits.Fill();
  if (((bits.Bits() >> 54) & 3) == 2) {  // the DC, then the end of block
    bits.Drop(10);
    return true;
  }
  bits.Drop(8);
  return SkipCoefficients(bits);
}

// The syntax SliceDecoder::DecodeSlice reads, step for step, failing where it fails; the two
// are held together by the check's tests, which compare their verdicts on damaged frames.
bool SkipSlice(const SliceFrame& frame, BitReader& bits) {
  if (bits.Read(24) != 0x000001) return false;
  const int row = static_cast<int>(bits.Read(5));
  const int columns = frame.width / 16;
  if (row >= frame.height / 16) return false;

  if (frame.allBlocksCoded) {
    for (int c = 0; c < columns; ++c)
      for (int b = 0; b < 6; ++b)
        if (!SkipBlock(bits)) return false;
    return true;
  }
  for (int c = 0; c < columns; ++c) {
    const int n = static_cast<int>(bits.Read(6));
    if (n == 0) return true;
    c += n - 1;
    if (c >= columns) return false;
    const unsigned pattern = bits.Read(4);
    for (int j = 0; j < 4; ++j)
      if ((pattern & (1u << j)) && !SkipBlock(bits)) return false;
    if (!SkipBlock(bits) || !SkipBlock(bits)) return false;
  }
  return true;
}

}  // namespace

bool SkipCoefficients(BitReader& bits) {
  static const uint16_t* const walk = WalkTable();
  BitReader r = bits;  // a local copy, which the compiler keeps in registers
  unsigned p = 1;
  for (;;) {
    r.Fill();
    // At least 32 bits are there: two table steps of up to 16 bits each, or one slow step.
    for (int step = 0; step < 2; ++step) {
      const uint64_t c = r.Bits();
      const unsigned e = walk[c >> (64 - kWalkBits)];
      const unsigned used = e & 31;
      if (used == 0) {
        if (step == 1) break;  // refill first: the slow step may need up to 28 bits
        unsigned run = 0;
        const int n = SlowStep(c, &run);
        if (n < 0) return false;
        if (n == 0) {
          r.Drop(2);
          bits = r;
          return true;
        }
        p += run + 1;
        r.Drop(n);
        if (p > 64) return false;
        break;
      }
      p += (e >> 5) & 127;
      r.Drop(static_cast<int>(used));
      // A code starting at 64 or beyond had a run that left the block; positions only grow,
      // so looking after the last of the codes catches every one of them.
      if (p > 64) return false;
      if (e & (1u << 12)) {
        bits = r;
        return true;
      }
    }
  }
}

bool SlicesDecode(const SliceFrame& frame, const uint8_t* data, uint32_t length) {
  // What DecodeFrame refuses before it decodes anything.
  if (!data || length < 5 || frame.quantiserScale == 0 || frame.width <= 0 || frame.height <= 0) return false;
  const int count = frame.sliceCount < kMaxSlices ? frame.sliceCount : kMaxSlices;
  const uint8_t* end = data + length;
  for (int i = 0; i < count; ++i) {
    const uint32_t offset = frame.sliceOffsets[i];
    BitReader bits(offset < length ? data + offset : end, end);
    if (!SkipSlice(frame, bits)) return false;
  }
  return true;
}

}  // namespace orvane::codec
