/*
 * Sets up a QLabel that paints no background of its own and keeps its text colour in the palette
 * under both WindowText and Text, so either role draws in that colour.
 */
#include "ui/skin/transparent_label.h"

namespace orvane::skin {

TransparentLabel::TransparentLabel(QWidget* parent) : QLabel(parent) {
  setAutoFillBackground(false);
  setAttribute(Qt::WA_TranslucentBackground);
  SetTextColour(QColor(255, 255, 255));
}

void TransparentLabel::SetTextColour(uint32_t bgr) {
  // The red value is the low byte, so 0x000000FF gives QColor(255, 0, 0).
  SetTextColour(QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF));
}

void TransparentLabel::SetTextColour(const QColor& colour) {
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, colour);
  pal.setColor(QPalette::Text, colour);
  setPalette(pal);
}

QColor TransparentLabel::textColour() const { return palette().color(QPalette::WindowText); }

}  // namespace orvane::skin
