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
