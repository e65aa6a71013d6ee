// A text label drawn straight over whatever lies beneath it (the window frame), in its own text
// colour (white unless set). Qt composes child widgets over their parent, so no copy of the
// background is needed: setText() repaints the label over the parent's current picture.
#pragma once

#include <QColor>
#include <QLabel>

namespace orvane::skin {

class TransparentLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TransparentLabel(QWidget* parent = nullptr);
  // Colours as 0x00BBGGRR, like the rest of the skin's settings.
  void SetTextColour(uint32_t bgr);
  void SetTextColour(const QColor& colour);
  QColor textColour() const;
};

}  // namespace orvane::skin
