// The status strip under the video (control 1652): in Player mode a play-state icon, the state
// text ("Play x 8.0") and the frame time; in Client mode the connection label, the nine channel
// icons and the link icon. Every picture comes from the strip bitmap 320 (six rows of 16
// pixels; see the skin's status_strip_bitmap.h for its columns).
//
// The pieces to draw are worked out by StatusStripPieces() without a window, so tests check
// them directly; the widget only paints them.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <vector>

namespace orvane::ui {

struct StripPiece {
  QRect source;  // in bitmap 320
  QPoint target;  // in the strip
};

// What the strip draws from its bitmap for `displayMode` (1 Player, 2 Client).
std::vector<StripPiece> StatusStripPieces(int displayMode, int playState, int networkState);

class StatusStrip : public QWidget {
  Q_OBJECT

 public:
  explicit StatusStrip(QWidget* parent = nullptr);

  void SetBitmap(const QImage& bitmap);
  // A new mode shows other pictures: repaints.
  void SetDisplayMode(int mode) {
    displayMode_ = mode;
    update();
  }
  int displayMode() const { return displayMode_; }
  void SetPlayState(int state) { playState_ = state; }
  int playState() const { return playState_; }
  void SetNetworkState(int state) { networkState_ = state; }
  int networkState() const { return networkState_; }
  void SetTexts(const QString& stateText, const QString& timeText);
  const QString& stateText() const { return stateText_; }
  const QString& timeText() const { return timeText_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int displayMode_ = 2;
  int playState_ = 0;
  int networkState_ = 0;
  QString stateText_, timeText_;
  QImage bitmap_;
};

}  // namespace orvane::ui
