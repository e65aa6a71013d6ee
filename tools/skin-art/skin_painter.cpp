#include "skin_painter.h"

#include <QFont>
#include <QLinearGradient>
#include <algorithm>
#include <cmath>

#include "icons.h"

namespace skinart {

namespace {

QColor Mix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                          static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                          static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

struct Face {
  QColor top, bottom, border;
};

Face FaceFor(State s) {
  switch (s) {
    case State::Normal: return {{0x31, 0x37, 0x42}, {0x26, 0x2b, 0x34}, {0x40, 0x47, 0x55}};
    case State::Pressed: return {{0x14, 0x18, 0x1e}, {0x1c, 0x23, 0x2c}, colour::kAccentDeep.lighter(125)};
    case State::Hover: return {{0x40, 0x48, 0x57}, {0x32, 0x39, 0x46}, {0x70, 0x7d, 0x92}};
    case State::Disabled: return {{0x22, 0x26, 0x2d}, {0x1f, 0x23, 0x29}, {0x2b, 0x30, 0x38}};
  }
  return {};
}

}  // namespace

void Smooth(QPainter& p) { p.setRenderHint(QPainter::Antialiasing, true); p.setRenderHint(QPainter::TextAntialiasing, true); }

QColor IconColour(State state, const QColor& base) {
  const bool plain = base == colour::kIcon;
  switch (state) {
    case State::Normal: return base;
    case State::Pressed: return plain ? colour::kAccent : base.lighter(130);
    case State::Hover: return plain ? colour::kIconHover : base.lighter(120);
    case State::Disabled: return colour::kIconDisabled;
  }
  return base;
}

// The title bar's colour at a window row (the bar is 25 rows high), shared by the frame and
// the flat title buttons that sit on it.
static QColor TitleColourAt(int row) { return Mix(colour::kTitleTop, colour::kTitleBottom, std::clamp(row, 0, 24) / 24.0); }
// The control panel's colour at a row counted from its top (74 rows high).
static QColor PanelColourAt(int row) { return Mix(colour::kPanelTop, colour::kPanel, std::clamp(row, 0, 73) / 73.0); }

QImage ButtonStrip(int fw, int fh, bool masked, double iconSize, const IconDrawer& icon) {
  const int frames = masked ? 5 : 4;
  QImage img(fw * frames, fh, QImage::Format_RGB32);
  img.fill(colour::kPanel);
  QPainter p(&img);
  Smooth(p);
  const QRectF face(0.5, 0.5, fw - 1.0, fh - 1.0);
  for (int i = 0; i < 4; ++i) {
    const State s = static_cast<State>(i);
    const Face f = FaceFor(s);
    p.save();
    p.translate(i * fw, 0);
    p.setClipRect(0, 0, fw, fh);
    QLinearGradient g(0, 0, 0, fh);
    g.setColorAt(0, f.top);
    g.setColorAt(1, f.bottom);
    p.setPen(QPen(f.border, 1));
    p.setBrush(g);
    p.drawRoundedRect(face, 4, 4);
    if (s == State::Normal || s == State::Hover) {
      // A faint top highlight gives the face its raised look.
      p.setPen(QPen(QColor(255, 255, 255, s == State::Hover ? 40 : 22), 1));
      p.drawLine(QPointF(3.5, 1.5), QPointF(fw - 3.5, 1.5));
    }
    // The icon box starts on a whole pixel; pressed, the icon sinks by one.
    QRectF box = iconSize > 0 ? QRectF(std::floor((fw - iconSize) / 2.0), std::floor((fh - iconSize) / 2.0), iconSize, iconSize) : face;
    if (s == State::Pressed) box.translate(0, 1);
    icon(p, box, colour::kIcon, s);
    p.restore();
  }
  if (masked) {
    p.save();
    p.translate(4 * fw, 0);
    p.fillRect(0, 0, fw, fh, Qt::white);
    // A mask is one bit deep: no soft edge.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(face.adjusted(-0.5, -0.5, 0.5, 0.5), 4.5, 4.5);
    p.restore();
  }
  return img;
}

QImage TitleButtonStrip(int fw, int fh, bool danger, const IconDrawer& icon) {
  QImage img(fw * 4, fh, QImage::Format_RGB32);
  QPainter p(&img);
  // The buttons sit two rows below the window's top edge.
  for (int y = 0; y < fh; ++y) {
    p.setPen(TitleColourAt(y + 2));
    p.drawLine(0, y, img.width() - 1, y);
  }
  Smooth(p);
  for (int i = 0; i < 4; ++i) {
    const State s = static_cast<State>(i);
    p.save();
    p.translate(i * fw, 0);
    const QRectF face(1.5, 1.5, fw - 3.0, fh - 3.0);
    QColor iconColour = IconColour(s, colour::kIcon);
    if (s == State::Hover) {
      p.setPen(Qt::NoPen);
      p.setBrush(danger ? colour::kRecord : QColor(0x45, 0x4e, 0x5e));
      p.drawRoundedRect(face, 3, 3);
      iconColour = Qt::white;
    } else if (s == State::Pressed) {
      p.setPen(Qt::NoPen);
      p.setBrush(danger ? colour::kRecord.darker(140) : QColor(0x18, 0x1c, 0x22));
      p.drawRoundedRect(face, 3, 3);
      iconColour = danger ? QColor(Qt::white) : colour::kAccent;
    }
    icon(p, QRectF((fw - 12) / 2.0, (fh - 12) / 2.0, 12, 12), iconColour, s);
    p.restore();
  }
  return img;
}

QImage KeyedPicture(int w, int h, const QColor& background, const std::function<void(QPainter&)>& draw) {
  QImage layer(w, h, QImage::Format_ARGB32);
  layer.fill(Qt::transparent);
  {
    QPainter p(&layer);
    Smooth(p);
    draw(p);
  }
  QImage out(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const QColor c = layer.pixelColor(x, y);
      if (c.alpha() < 24) {
        out.setPixelColor(x, y, colour::kMagenta);
      } else {
        out.setPixelColor(x, y, Mix(background, QColor(c.red(), c.green(), c.blue()), c.alphaF()));
      }
    }
  }
  return out;
}

QImage WindowFrame(int w, int h) {
  // Rows of the bitmap against the window: the top 25 are the title bar; the bottom half is
  // drawn 88 rows above the window's bottom edge, and the panel begins 75 rows above it, so at
  // bitmap row h - 74 (102 for 176). The rest lies under the video window.
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(colour::kBody);
  QPainter p(&img);
  for (int y = 0; y < 25; ++y) {
    p.setPen(TitleColourAt(y));
    p.drawLine(0, y, w - 1, y);
  }
  p.setPen(QColor(0x10, 0x12, 0x16));
  p.drawLine(0, 24, w - 1, 24);
  const int panelTop = h - 74;
  for (int y = panelTop; y < h; ++y) {
    p.setPen(PanelColourAt(y - panelTop));
    p.drawLine(0, y, w - 1, y);
  }
  p.setPen(colour::kSeparator);
  p.drawLine(2, panelTop, w - 3, panelTop);
  // The side borders beside the video window are stretched from rows 88..104, which also hold
  // the panel's first rows: they keep one colour from top to bottom so the stretch never shows
  // the panel's edge halfway up the window.
  p.setPen(colour::kPanel);
  p.drawLine(1, 25, 1, h - 1);
  p.drawLine(w - 2, 25, w - 2, h - 1);
  // The resize grip: the window's bottom-right 16 x 16 corner (the corner quarter is drawn one
  // pixel in from the window's edge).
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x55, 0x5f, 0x70));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j) p.drawRect(w - 5 - 4 * j, h - 13 + 4 * i - 0, 2, 2);
  Smooth(p);
  p.setPen(QPen(colour::kOutline, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(0.5, 0.5, w - 1.0, h - 1.0), 6, 6);
  return img;
}

namespace {

QFont StripFont(int px, bool bold) {
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPixelSize(px);
  font.setBold(bold);
  return font;
}

}  // namespace

QImage StatusStripPictures(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::black);
  QPainter p(&img);
  Smooth(p);
  const QColor dim(0x2f, 0x4a, 0x38);
  const QRectF icon(2, 2, 12, 12);
  auto row = [](int r) { return 16.0 * r; };
  // Play-state icons, one per row.
  icons::Play(p, icon.translated(0, row(0)), dim, State::Normal);
  icons::Play(p, icon.translated(0, row(1)), colour::kGreen, State::Normal);
  icons::PlayReverse(p, icon.translated(0, row(2)), colour::kGreen, State::Normal);
  icons::Pause(p, icon.translated(0, row(3)), colour::kAmber, State::Normal);
  icons::Stop(p, icon.translated(0, row(4)), QColor(0x9a, 0xa4, 0xb1), State::Normal);
  icons::FastForward(p, icon.translated(0, row(5)), colour::kAccent, State::Normal);
  // Connection labels, 102 x 16 from column 16: a status dot and the words.
  const struct { const char* text; QColor colour; } labels[] = {
      {"Not connected", QColor(0xd0, 0x5a, 0x5a)},
      {"Connecting...", colour::kAmber},
      {"Connecting...", colour::kAmber},
      {"Connected", colour::kGreen},
  };
  p.setFont(StripFont(11, true));
  for (int r = 0; r < 4; ++r) {
    p.setPen(Qt::NoPen);
    p.setBrush(labels[r].colour);
    p.drawEllipse(QRectF(19, row(r) + 4.5, 7, 7));
    p.setPen(labels[r].colour);
    p.drawText(QRectF(30, row(r), 86, 16), Qt::AlignVCenter | Qt::AlignLeft, QString::fromLatin1(labels[r].text));
  }
  // Channel icons "1".."9", 24 x 16 each from column 128, in six colourings.
  const QColor orange(0xff, 0x8c, 0x2e), blue(0x3f, 0x8c, 0xff), red(0xe5, 0x48, 0x4d);
  p.setFont(StripFont(11, true));
  for (int i = 0; i < 9; ++i) {
    for (int r = 0; r < 6; ++r) {
      const QRectF cell(128 + 24 * i + 2.5, row(r) + 1.5, 19, 13);
      QColor fill, text;
      switch (r) {
        case 0: fill = QColor(0x1c, 0x22, 0x1e); text = QColor(0x4a, 0x5a, 0x4e); break;
        case 1: fill = QColor(0x14, 0x5a, 0x32); text = QColor(0xd8, 0xff, 0xe6); break;
        case 2: fill = orange.darker(170); text = QColor(0xff, 0xe6, 0xcc); break;
        case 3: fill = blue.darker(170); text = QColor(0xdd, 0xe9, 0xff); break;
        case 4: fill = Qt::transparent; text = Qt::white; break;
        default: fill = red.darker(160); text = QColor(0xff, 0xdd, 0xdd); break;
      }
      if (r == 4) {
        // Half orange, half blue.
        p.save();
        p.setClipRect(QRectF(cell.left(), cell.top(), cell.width() / 2, cell.height()));
        p.setPen(Qt::NoPen);
        p.setBrush(orange.darker(170));
        p.drawRoundedRect(cell, 3, 3);
        p.setClipRect(QRectF(cell.center().x(), cell.top(), cell.width() / 2 + 1, cell.height()));
        p.setBrush(blue.darker(170));
        p.drawRoundedRect(cell, 3, 3);
        p.restore();
      } else {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(cell, 3, 3);
      }
      p.setPen(text);
      p.drawText(cell, Qt::AlignCenter, QString::number(i + 1));
    }
  }
  // The link icon, 21 x 16 from column 356: dim, ready, linked.
  icons::Link(p, QRectF(358, row(0) + 3, 17, 10), QColor(0x3a, 0x45, 0x3e), false);
  icons::Link(p, QRectF(358, row(1) + 3, 17, 10), colour::kGreen, false);
  icons::Link(p, QRectF(358, row(2) + 3, 17, 10), colour::kAccent, true);
  return img;
}

QImage ApplicationIcon(int size) {
  QImage img(size, size, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  Smooth(p);
  const double s = size;
  const QRectF tile(s * 0.04, s * 0.04, s * 0.92, s * 0.92);
  QLinearGradient g(0, 0, 0, s);
  g.setColorAt(0, QColor(0x34, 0x3c, 0x4a));
  g.setColorAt(1, QColor(0x15, 0x19, 0x1f));
  p.setPen(size >= 32 ? QPen(colour::kOutline, s / 64.0) : QPen(Qt::NoPen));
  p.setBrush(g);
  p.drawRoundedRect(tile, s * 0.2, s * 0.2);
  if (size >= 32) {
    // Four camera pictures in a split view, one of them playing.
    const double gap = s * 0.05, cell = (s * 0.62 - gap) / 2, x0 = s * 0.19, y0 = s * 0.19;
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) {
        const QRectF rc(x0 + c * (cell + gap), y0 + r * (cell + gap), cell, cell);
        p.setPen(Qt::NoPen);
        p.setBrush(r == 0 && c == 0 ? colour::kAccentDeep : QColor(0x48, 0x52, 0x62));
        p.drawRoundedRect(rc, s * 0.04, s * 0.04);
      }
    const QRectF big(x0 + cell * 0.35, y0 + cell * 0.35, cell + gap + cell * 0.3, cell + gap + cell * 0.3);
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawEllipse(big.adjusted(-s * 0.02, -s * 0.01, s * 0.02, s * 0.03));
    p.setBrush(colour::kAccent);
    p.drawEllipse(big);
    icons::Play(p, big.adjusted(big.width() * 0.3, big.height() * 0.26, -big.width() * 0.22, -big.height() * 0.26),
                Qt::white, State::Normal);
  } else {
    // Small sizes: the play disc alone stays readable.
    const QRectF disc(s * 0.16, s * 0.16, s * 0.68, s * 0.68);
    p.setPen(Qt::NoPen);
    p.setBrush(colour::kAccent);
    p.drawEllipse(disc);
    icons::Play(p, disc.adjusted(disc.width() * 0.3, disc.height() * 0.24, -disc.width() * 0.2, -disc.height() * 0.24),
                Qt::white, State::Normal);
  }
  return img;
}

}  // namespace skinart
