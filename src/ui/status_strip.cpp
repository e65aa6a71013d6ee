#include "ui/status_strip.h"

#include <QFont>
#include <QPainter>

#include "ui/skin/status_strip_bitmap.h"

namespace orvane::ui {
namespace {

namespace strip = skin::strip;

constexpr int kConnectedState = 3;

QRect ToQRect(const skin::PixelRect& r) { return QRect(r.x, r.y, r.width, r.height); }

// The play-state icon for each play state: stopped shows stop, forward and stepping forward
// show play, reverse and stepping back show reverse play.
int PlayIconRow(int playState) {
  switch (playState) {
    case 0:
    case 1:
      return strip::kStop;
    case 2:
    case 4:
      return strip::kPlay;
    case 3:
    case 5:
      return strip::kReversePlay;
    case 6:
      return strip::kPause;
    case 7:
      return strip::kSearch;
    default:
      return strip::kDimPlay;
  }
}

}  // namespace

std::vector<StripPiece> StatusStripPieces(int displayMode, int playState, int networkState) {
  std::vector<StripPiece> out;
  if (displayMode == 2) {
    // States above "connected" have no label of their own: nothing is drawn for them.
    if (networkState >= 0 && networkState <= kConnectedState) {
      out.push_back({ToQRect(strip::ConnectionLabel(networkState)), QPoint(0, 0)});
    }
    // Lit only while connected.
    const bool lit = networkState == kConnectedState;
    for (int i = 0; i < 9; ++i) {
      out.push_back({ToQRect(strip::ChannelIcon(i, lit ? strip::kChannelReady : strip::kChannelDim)),
                     QPoint(112 + 24 * i, 0)});
    }
    out.push_back({ToQRect(strip::LinkIcon(lit ? strip::kLinkReady : strip::kLinkDim)), QPoint(340, 0)});
  } else if (displayMode == 1) {
    out.push_back({ToQRect(strip::PlayIcon(PlayIconRow(playState))), QPoint(4, 0)});
  }
  return out;
}

StatusStrip::StatusStrip(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  QFont f("Arial");
  f.setPixelSize(16);  // a cell height of 18 pixels
  f.setWeight(QFont::DemiBold);  // weight 600
  setFont(f);
}

void StatusStrip::SetBitmap(const QImage& bitmap) {
  bitmap_ = bitmap;
  update();
}

void StatusStrip::SetTexts(const QString& stateText, const QString& timeText) {
  stateText_ = stateText;
  timeText_ = timeText;
}

void StatusStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  for (const StripPiece& piece : StatusStripPieces(displayMode_, playState_, networkState_)) {
    p.drawImage(piece.target, bitmap_, piece.source);
  }
  if (displayMode_ != 1) return;
  p.setPen(QColor(0x00, 0xFF, 0x00));
  const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
  p.drawText(QRect(32, 0, 200, height()), flags, stateText_);
  p.drawText(QRect(252, 0, width() - 252, height()), flags, timeText_);
}

}  // namespace orvane::ui
