/*
 * Composes one export frame in the caller's 32-bit buffer, which QImage wraps without copying. The
 * frame is cleared to black and laid out into cells. Each cell's 4:2:0 picture is converted to
 * bottom-up BGR24 and stretched straight into the buffer, and only then, when labels are wanted,
 * does a QPainter draw them. Returns false on bad arguments; with labels, the result of ending the
 * painter.
 */
#include "display/export_composer.h"

#include <QImage>
#include <QPainter>
#include <vector>

#include "codec/colour_convert.h"
#include "display/back_end.h"
#include "display/label_text.h"
#include "display/split_layout.h"
#include "display/stretch.h"

namespace orvane::display {

ExportComposer::ExportComposer() : timeFormat_("%Y/%m/%d %H:%M:%S") {}

bool ExportComposer::Compose(const std::vector<Cell>& cells, int split, bool labels, uint8_t* rgb32,
                             int stride, int width, int height) {
  if (rgb32 == nullptr || width <= 0 || height <= 0 || cells.empty()) return false;
  // The fill and the painter write into rgb32 itself, which StretchToXrgb32 also writes.
  QImage frame(rgb32, width, height, stride, QImage::Format_RGB32);
  frame.fill(Qt::black);
  // Built per call: workers compose on several threads at once, each with its own painter.
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(16);
  font.setWeight(static_cast<QFont::Weight>(500));
  const LabelStyle style{font, QColor(5, 5, 5), QColor(255, 255, 128)};

  CellRects rects{};
  CellFlags visible{};
  const int count = static_cast<int>(cells.size());
  // A single cell with split 0 or 1 takes the whole frame without going through the layout.
  if (count == 1 && split <= 1) {
    rects[0] = {0, 0, width, height};
    visible[0] = 1;
  } else {
    LayoutCells(width, height, count, split, 0, rects, visible);
  }
  std::vector<uint8_t> rgb;
  // Cells past kMaxChannels are ignored, which keeps the index inside rects and visible.
  for (int i = 0; i < count && i < kMaxChannels; ++i) {
    const Cell& c = cells[static_cast<size_t>(i)];
    // A visible cell without a picture stays black but still gets its label below.
    if (visible[static_cast<size_t>(i)] == 0 || c.picture == nullptr || c.width <= 0 || c.height <= 0)
      continue;
    // Converted and stretched as the raster path draws a cell: nearest neighbour, no smoothing.
    rgb.resize(static_cast<size_t>(c.width) * c.height * 3);
    codec::YuvToBgr24BottomUp(rgb.data(), c.picture, c.width, c.height);
    StretchToXrgb32(BottomUpBgr24{rgb.data(), c.width, c.height},
                    DestinationImage{rgb32, width, height, stride}, rects[static_cast<size_t>(i)]);
  }
  if (!labels) return true;
  QPainter painter(&frame);
  for (int i = 0; i < count && i < kMaxChannels; ++i) {
    if (visible[static_cast<size_t>(i)] == 0) continue;
    const Cell& c = cells[static_cast<size_t>(i)];
    const engine::Rect& r = rects[static_cast<size_t>(i)];
    const QRect target(r.left, r.top, r.right - r.left, r.bottom - r.top);
    // Whether the cell has a picture is passed on, so the label can show its absence.
    const std::string text = LabelText(c.channel, c.time, true, c.picture != nullptr, timeFormat_);
    painter.save();
    // A long label stays inside its cell, as the window keeps it.
    painter.setClipRect(target);
    PaintLabel(painter, target.left() + 4, target.top() + 2, QString::fromLocal8Bit(text.c_str()), style);
    painter.restore();
  }
  // painter.end() flushes the labels into rgb32 before the caller reads it.
  return painter.end();
}

}  // namespace orvane::display
