/*
 * Scales a bottom-up BGR picture onto a clipped cell of a top-down image by nearest neighbour.
 * ForEachRow clips the cell to the image, picks each row's source row with NearestSource and flips
 * it, since the source is stored bottom-up. ColumnStep yields the same columns by incremental
 * integer stepping instead of a division per pixel. The two public functions differ only in how a
 * pixel is written.
 */
#include "display/stretch.h"

#include <algorithm>

namespace orvane::display {

namespace {

// Walks the destination pixels of the cell that lie inside the image and hands each row's
// source row to `writeRow`, which steps through the columns with ColumnStep.
template <typename WriteRow>
void ForEachRow(const BottomUpBgr24& source, const DestinationImage& destination, const engine::Rect& cell,
                WriteRow writeRow) {
  // Scaling is based on the whole cell, even when clipping leaves only part of it drawn.
  const int cw = cell.right - cell.left, ch = cell.bottom - cell.top;
  if (source.data == nullptr || destination.data == nullptr || cw <= 0 || ch <= 0 || source.width <= 0 ||
      source.height <= 0)
    return;
  const int x0 = std::max(cell.left, 0), x1 = std::min(cell.right, destination.width);
  const int y0 = std::max(cell.top, 0), y1 = std::min(cell.bottom, destination.height);
  if (x0 >= x1 || y0 >= y1) return;
  const size_t sourceStride = static_cast<size_t>(source.width) * 3;
  for (int y = y0; y < y1; ++y) {
    const int sy = NearestSource(y - cell.top, ch, source.height);
    const uint8_t* row = source.data + static_cast<size_t>(source.height - 1 - sy) * sourceStride;
    uint8_t* out = destination.data + static_cast<size_t>(y) * static_cast<size_t>(destination.stride);
    // d0 is the first drawn column's offset inside the cell, so a cell clipped on the left still
    // samples the matching source columns.
    writeRow(row, out, x0, x1, cw, x0 - cell.left);
  }
}

// Steps the source column of destination column d = d0, d0 + 1, ... by the centre rule:
// source = floor((2d + 1) * sw / (2 cw)).
struct ColumnStep {
  int column, remainder, whole, fraction, denominator;
  // With d0 = 0, cw = 4 and sw = 2: denominator 8, column 0, remainder 2, whole 0, fraction 4. The
  // steps then give columns 0, 0, 1, 1, as NearestSource does.
  ColumnStep(int d0, int cw, int sw) {
    denominator = 2 * cw;
    // The multiplication is done in 64 bits, so (2 d0 + 1) x sw cannot overflow.
    const int64_t numerator = static_cast<int64_t>(2 * d0 + 1) * sw;
    column = static_cast<int>(numerator / denominator);
    remainder = static_cast<int>(numerator % denominator);
    whole = (2 * sw) / denominator;
    fraction = (2 * sw) % denominator;
  }
  void Next() {
    column += whole;
    remainder += fraction;
    if (remainder >= denominator) {
      remainder -= denominator;
      ++column;
    }
  }
};

}  // namespace

void StretchToXrgb32(const BottomUpBgr24& source, const DestinationImage& destination, const engine::Rect& cell) {
  ForEachRow(source, destination, cell, [&](const uint8_t* row, uint8_t* out, int x0, int x1, int cw, int d0) {
    auto* pixels = reinterpret_cast<uint32_t*>(out);
    ColumnStep step(d0, cw, source.width);
    for (int x = x0; x < x1; ++x, step.Next()) {
      const uint8_t* p = row + static_cast<size_t>(step.column) * 3;
      // Source bytes are blue, green, red; they are packed as 0xffRRGGBB with the alpha byte set.
      pixels[x] = 0xff000000u | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
    }
  });
}

void StretchToBgr24(const BottomUpBgr24& source, const DestinationImage& destination, const engine::Rect& cell) {
  ForEachRow(source, destination, cell, [&](const uint8_t* row, uint8_t* out, int x0, int x1, int cw, int d0) {
    ColumnStep step(d0, cw, source.width);
    for (int x = x0; x < x1; ++x, step.Next()) {
      const uint8_t* p = row + static_cast<size_t>(step.column) * 3;
      // x is an absolute destination column, three bytes a pixel.
      uint8_t* o = out + static_cast<size_t>(x) * 3;
      o[0] = p[0];
      o[1] = p[1];
      o[2] = p[2];
    }
  });
}

}  // namespace orvane::display
