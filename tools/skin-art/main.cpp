// skin-art OUTDIR [--sheet FILE]
//
// Draws every bitmap of the skin table as OUTDIR/<id>.png at its exact size and frame layout,
// and the application icon as OUTDIR/icon-<size>.png at each size the desktop wants. With
// --sheet it also writes one contact sheet of everything, enlarged, for people to look at.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <map>

#include "icons.h"
#include "skin_painter.h"
#include "ui/skin/skin_bitmap_table.h"

using namespace skinart;
using orvane::skin::kApplicationIconSizes;
using orvane::skin::kSkinBitmaps;

namespace {

// Ignores the colour the strip passes and recolours from base by state through IconColour; a base
// other than colour::kIcon, such as colour::kRecord, is lightened when pressed or hovered instead
// of being swapped for the accent colour.
IconDrawer Simple(void (*draw)(QPainter&, const QRectF&, const QColor&, State), QColor base = colour::kIcon) {
  return [draw, base](QPainter& p, const QRectF& box, const QColor&, State s) { draw(p, box, IconColour(s, base), s); };
}

// Draws in the colour the strip chooses (the flat title buttons pick their own per state).
IconDrawer Direct(void (*draw)(QPainter&, const QRectF&, const QColor&, State)) {
  // TitleButtonStrip works out the per-state colour (white on hover, for one) before calling the
  // drawer, so this wrapper passes it through unchanged.
  return [draw](QPainter& p, const QRectF& box, const QColor& c, State s) { draw(p, box, c, s); };
}

IconDrawer GridOf(int cells) {
  return [cells](QPainter& p, const QRectF& box, const QColor&, State s) { icons::Grid(p, box, IconColour(s, colour::kIcon), cells); };
}

IconDrawer ChannelOf(const char* digit) {
  // The drawer keeps the pointer, not a copy of the text; every caller in the table passes a
  // string literal, which outlives the drawer.
  return [digit](QPainter& p, const QRectF& box, const QColor&, State s) {
    icons::Channel(p, box, IconColour(s, colour::kIcon), QString::fromLatin1(digit));
  };
}

// A small icon followed by a word, for the wide buttons.
IconDrawer Labelled(void (*draw)(QPainter&, const QRectF&, const QColor&, State), const char* word,
                    QColor iconBase = colour::kIcon) {
  // The icon, the gap and the text are centred as one group. Example: a face 60 wide with text 30
  // wide gives x = left + (60 - 10 - 4 - 30) / 2 = left + 8. The icon follows iconBase, while the
  // word is always coloured from colour::kIcon.
  return [=](QPainter& p, const QRectF& face, const QColor&, State s) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    font.setBold(true);
    const QString text = QString::fromLatin1(word);
    const double textW = QFontMetricsF(font).horizontalAdvance(text);
    const double iconSize = 10, gap = 4;
    const double x = face.left() + (face.width() - iconSize - gap - textW) / 2;
    draw(p, QRectF(x, face.center().y() - iconSize / 2, iconSize, iconSize), IconColour(s, iconBase), s);
    p.setFont(font);
    p.setPen(IconColour(s, colour::kIcon));
    p.drawText(QRectF(x + iconSize + gap, face.top(), textW + 2, face.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
  };
}

// Joined links and the muted speaker appear only in the Pressed frame.
void ClientIcon(QPainter& p, const QRectF& b, const QColor& c, State s) { icons::Link(p, b, c, s == State::Pressed); }

void Speaker(QPainter& p, const QRectF& b, const QColor& c, State s) { icons::Speaker(p, b, c, s == State::Pressed); }

const std::map<int, IconDrawer>& ButtonIcons() {
  // Keyed by skin bitmap id and built once, on the first call; Draw turns to it only for ids its
  // switch does not handle.
  static const std::map<int, IconDrawer> table{
      {200, Simple(icons::Play)},          {227, Simple(icons::Pause)},
      {230, Simple(icons::FastRewind)},    {231, Simple(icons::FastForward)},
      {236, Simple(icons::NextFrame)},     {237, Simple(icons::PreviousFrame)},
      {242, Simple(icons::Camera)},        {245, GridOf(2)},
      {248, GridOf(3)},                    {251, GridOf(4)},
      {281, Simple(icons::Folder)},        {282, Simple(icons::PlayReverse)},
      {300, GridOf(1)},                    {306, Simple(icons::Plug)},
      {308, ChannelOf("1")},               {312, Simple(icons::Menu)},
      {313, Simple(icons::ChevronUp)},     {314, Simple(icons::ChevronDown)},
      {315, Simple(icons::Select)},        {316, Simple(icons::Record, colour::kRecord)},
      {326, Simple(icons::Stop)},          {333, Simple(icons::Unplug)},
      {368, ChannelOf("9")},               {371, Simple(Speaker)},
      {359, Labelled(icons::Play, "Player")},
      {360, Labelled(ClientIcon, "Client")},
      {374, Labelled(icons::Record, "AVI", colour::kRecord)},
      {376, Labelled(icons::Stop, "AVI", colour::kRecord)},
  };
  return table;
}

// Window icon button: the application icon, 16 x 16, in four states.
QImage WindowIconStrip() {
  // Five 16-pixel frames: frame i holds State i, and the mask sits at x 64.
  QImage strip(80, 16, QImage::Format_RGB32);
  strip.fill(colour::kTitleTop);
  QPainter p(&strip);
  const QImage icon = ApplicationIcon(16);
  for (int i = 0; i < 4; ++i) {
    // The copy shares pixels with icon until it is painted on, so tinting one frame leaves icon
    // unchanged for the later frames and for the mask.
    QImage frame = icon;
    if (i == static_cast<int>(State::Pressed)) {
      QPainter f(&frame);
      // SourceAtop tints only pixels that already have paint, so the transparent surround stays
      // clear.
      f.setCompositionMode(QPainter::CompositionMode_SourceAtop);
      f.fillRect(frame.rect(), QColor(0, 0, 0, 90));
    } else if (i == static_cast<int>(State::Hover)) {
      QPainter f(&frame);
      f.setCompositionMode(QPainter::CompositionMode_SourceAtop);
      f.fillRect(frame.rect(), QColor(255, 255, 255, 50));
    } else if (i == static_cast<int>(State::Disabled)) {
      frame = frame.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_ARGB32);
    }
    // The strip is opaque and filled with the title colour, so the icon's transparent parts show
    // that colour.
    p.drawImage(16 * i, 0, frame);
  }
  // Mask: black where the icon has paint.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) strip.setPixel(64 + x, y, qAlpha(icon.pixel(x, y)) >= 128 ? 0xFF000000u : 0xFFFFFFFFu);
  return strip;
}

QImage PositionTrack(bool played) {
  QImage img(55, 14, QImage::Format_RGB32);
  QPainter p(&img);
  // The slider lies 23 rows into the control panel.
  for (int y = 0; y < 14; ++y) {
    p.setPen(QColor::fromRgbF(0, 0, 0));
    // The rows are shaded like the panel at rows 23 to 36. Example: y = 0 gives 23 * 18 / 73 = 5
    // in integer division, so darker(105); y = 13 gives darker(108).
    p.setPen(colour::kPanelTop.darker(100 + (23 + y) * 18 / 73));
    p.drawLine(0, y, 54, y);
  }
  // The groove fills rows 5 to 8, and the two following fills recolour its top and bottom rows as
  // edge lines.
  p.fillRect(0, 5, 55, 4, played ? colour::kAccent : QColor(0x34, 0x3b, 0x47));
  p.fillRect(0, 5, 55, 1, played ? colour::kAccent.lighter(125) : QColor(0x12, 0x15, 0x1a));
  p.fillRect(0, 8, 55, 1, played ? colour::kAccentDeep : QColor(0x2a, 0x30, 0x3a));
  return img;
}

QImage PositionThumb(bool pressed) {
  // KeyedPicture turns nearly transparent pixels into the magenta key and blends the rest over the
  // panel colour.
  return KeyedPicture(15, 14, colour::kPanel, [pressed](QPainter& p) {
    p.setPen(QPen(pressed ? QColor(Qt::white) : colour::kAccentDeep, 1.2));
    p.setBrush(pressed ? colour::kAccent : QColor(0xe2, 0xe8, 0xef));
    p.drawEllipse(QRectF(1.5, 1.0, 12, 12));
  });
}

QImage VolumeTrack(bool set) {
  return KeyedPicture(62, 9, colour::kPanel, [set](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(set ? colour::kAccent : QColor(0x3a, 0x41, 0x4d));
    p.drawPolygon(QPolygonF{QPointF(4, 7.5), QPointF(58, 1.5), QPointF(58, 7.5)});
  });
}

QImage VolumeThumb(bool pressed) {
  return KeyedPicture(10, 9, colour::kPanel, [pressed](QPainter& p) {
    p.setPen(QPen(pressed ? QColor(Qt::white) : colour::kAccentDeep, 1));
    p.setBrush(pressed ? colour::kAccent : QColor(0xe2, 0xe8, 0xef));
    p.drawRoundedRect(QRectF(2.5, 0.5, 5, 7), 2, 2);
  });
}

QImage Draw(int id, int w, int h) {
  switch (id) {
    // Title buttons have four frames, so each frame is w / 4 wide.
    case 261: return TitleButtonStrip(w / 4, h, false, Direct(icons::Minimise));
    case 264: return TitleButtonStrip(w / 4, h, true, Direct(icons::Close));
    case 285: return WindowIconStrip();
    case 215: return PositionTrack(false);
    case 216: return PositionTrack(true);
    case 218: return PositionThumb(false);
    case 217: return PositionThumb(true);
    case 277: return VolumeTrack(false);
    case 276: return VolumeTrack(true);
    case 275: return VolumeThumb(false);
    case 278: return VolumeThumb(true);
    case 290: return WindowFrame(w, h);
    case 320: return StatusStripPictures(w, h);
    case orvane::skin::kApplicationIconId: return ApplicationIcon(w);
    default: break;
  }
  const auto it = ButtonIcons().find(id);
  // An id neither in the switch nor in the table gives a null image, which main reports as a
  // failure.
  if (it == ButtonIcons().end()) return {};
  // Button strips carry four state frames and a mask, hence w / 5.
  const int fw = w / 5;
  // Square buttons get a 16-pixel icon; the wide ones lay out their own label.
  return ButtonStrip(fw, h, true, fw == h || fw + 1 == h ? 16 : 0, it->second);
}

QImage ContactSheet(const std::vector<std::pair<int, QImage>>& pictures) {
  const int scale = 3, pad = 12, columnWidth = 1200;
  // Pictures run left to right at three times their size and wrap when the next would pass 1200
  // pixels. Each slot reserves 16 rows for its id label, which is drawn 3 pixels above the
  // picture.
  int x = pad, y = pad + 16, rowH = 0;
  std::vector<QPoint> places;
  for (const auto& [id, img] : pictures) {
    const int w = img.width() * scale, h = img.height() * scale + 16;
    if (x + w > columnWidth) { x = pad; y += rowH + pad; rowH = 0; }
    places.emplace_back(x, y);
    x += w + pad;
    rowH = std::max(rowH, h);
  }
  QImage sheet(columnWidth, y + rowH + pad, QImage::Format_RGB32);
  sheet.fill(QColor(0x3c, 0x3f, 0x44));
  QPainter p(&sheet);
  p.setPen(Qt::white);
  for (size_t i = 0; i < pictures.size(); ++i) {
    const auto& [id, img] = pictures[i];
    p.drawText(places[i] + QPoint(0, -3), QString::number(id));
    p.drawImage(QRect(places[i], img.size() * scale), img);
  }
  return sheet;
}

}  // namespace

int main(int argc, char** argv) {
  // Constructed before any drawing, since the drawers render text with fonts.
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: skin-art OUTDIR [--sheet FILE]\n");
    return 2;
  }
  const QString outDir = QString::fromLocal8Bit(argv[1]);
  QString sheetPath;
  // The sheet option is recognised only as the second argument with a value after it; any other
  // arguments are ignored.
  if (argc >= 4 && QByteArray(argv[2]) == "--sheet") sheetPath = QString::fromLocal8Bit(argv[3]);
  if (!QDir().mkpath(outDir)) {
    std::fprintf(stderr, "skin-art: cannot create %s\n", argv[1]);
    return 1;
  }
  std::vector<std::pair<int, QImage>> drawn;
  for (const auto& info : kSkinBitmaps) {
    const QImage img = Draw(info.id, info.width, info.height);
    // A drawing that is null or not exactly the table's size stops the run with exit code 1; files
    // already written stay on disk.
    if (img.isNull() || img.width() != info.width || img.height() != info.height) {
      std::fprintf(stderr, "skin-art: bitmap %d came out wrong\n", info.id);
      return 1;
    }
    const QString path = QStringLiteral("%1/%2.png").arg(outDir).arg(info.id);
    if (!img.save(path, "PNG")) {
      std::fprintf(stderr, "skin-art: cannot write %s\n", qPrintable(path));
      return 1;
    }
    drawn.emplace_back(info.id, img);
  }
  // The desktop icon files are drawn directly and are left out of the contact sheet.
  for (int size : kApplicationIconSizes) {
    const QString path = QStringLiteral("%1/icon-%2.png").arg(outDir).arg(size);
    if (!ApplicationIcon(size).save(path, "PNG")) {
      std::fprintf(stderr, "skin-art: cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  if (!sheetPath.isEmpty() && !ContactSheet(drawn).save(sheetPath, "PNG")) {
    std::fprintf(stderr, "skin-art: cannot write %s\n", qPrintable(sheetPath));
    return 1;
  }
  return 0;
}
