// The MPEG DCT coefficient code (ISO/IEC 13818-2 Table B.14, the same code as ISO/IEC 11172-2
// Tables B.5c-B.5g) in its form for the coefficients after a block's DC value, the default
// intra quantiser matrix and the zig-zag scan, as the encoder needs them.
#pragma once

#include <cstdint>
#include <optional>

namespace orvane::codec::encode {

// The default intra matrix of ISO/IEC 13818-2, raster order.
extern const uint8_t kIntraMatrix[64];
// Scan position -> raster index.
extern const uint8_t kZigzag[64];

struct VlcCode {
  uint16_t bits = 0;  // the code without its sign bit, right-aligned
  uint8_t length = 0;
};

inline constexpr VlcCode kEndOfBlock{0x2, 2};  // "10"
inline constexpr VlcCode kEscape{0x1, 6};      // "000001"

// The code of (run, |level|), or nothing when the pair has no code of its own and goes
// through the escape.
std::optional<VlcCode> CoefficientCode(int run, int magnitude);

// One row of the code table, for tests that check the table as a whole.
struct CoefficientCodeEntry {
  uint8_t run;
  uint8_t level;
  VlcCode code;
};
const CoefficientCodeEntry* CoefficientCodeTable(int* count);

}  // namespace orvane::codec::encode
