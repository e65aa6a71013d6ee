/*
 * Draws outlined channel labels and shrinks fonts to fit. PaintLabel draws the text eight times in
 * the outline colour, each copy offset by one pixel in a different direction, then once in the
 * text colour on top; (x, y) is the top-left of the text. FitLabelFont returns the font unchanged
 * when the text fits, otherwise the first smaller pixel size that does.
 */
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

#include "display/back_end.h"

namespace orvane::display {

void PaintLabel(QPainter& painter, int x, int y, const QString& text, const LabelStyle& style) {
  painter.setFont(style.font);
  const int baseline = y + QFontMetrics(style.font).ascent();
  painter.setPen(style.outline);
  static constexpr int kAround[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
  for (const auto& d : kAround) painter.drawText(x + d[0], baseline + d[1], text);
  painter.setPen(style.text);
  painter.drawText(x, baseline, text);
}

}  // namespace orvane::display

namespace orvane::display {

QFont FitLabelFont(const QFont& font, const QString& text, int room) {
  if (QFontMetrics(font).horizontalAdvance(text) <= room) return font;
  constexpr int kSmallest = 10;
  const int size = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
  QFont smaller = font;
  // Steps down one pixel at a time to 10, so a 14-pixel font tries 13, 12, 11 and 10. If none
  // fits, the original font is returned rather than the smallest one.
  for (int px = size - 1; px >= kSmallest; --px) {
    smaller.setPixelSize(px);
    if (QFontMetrics(smaller).horizontalAdvance(text) <= room) return smaller;
  }
  return font;
}

}  // namespace orvane::display
