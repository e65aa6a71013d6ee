/*
 * Draws the skin's icons as filled or stroked shapes whose coordinates are fractions of a unit
 * box, which At maps into the caller's box, so one shape serves any size. The helpers FillPolygon,
 * FillRect and Stroke set the painter's pen and brush themselves, so each icon leaves its last pen
 * and brush (and Channel its font) on the painter, and callers that need them back save and
 * restore. Smoothing is not switched on here; icons follow whatever render hints the caller set.
 * Most icons ignore State, while Grid, Channel, Speaker and Link take their variant as a count, a
 * text or a flag.
 */
#include "icons.h"

#include <QFont>
#include <QPolygonF>
#include <cmath>

namespace skinart::icons {

namespace {

// Points in a 0..1 box mapped into `box`.
QPointF At(const QRectF& box, double x, double y) { return {box.left() + x * box.width(), box.top() + y * box.height()}; }

// Each pair is a unit-box point; with no pen the filled edge lies exactly on the given points.
void FillPolygon(QPainter& p, const QRectF& box, const QColor& c, std::initializer_list<std::pair<double, double>> pts) {
  QPolygonF poly;
  for (const auto& [x, y] : pts) poly << At(box, x, y);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawPolygon(poly);
}

// Corner radius r is a fraction of the box, scaled separately on each axis. Example for a 16-pixel
// box at 0: x 0.2 gives 3.2, rounded to 3, and x + w 0.4 gives 6.4, rounded to 6, so the bar is 3
// pixels wide.
void FillRect(QPainter& p, const QRectF& box, const QColor& c, double x, double y, double w, double h, double r = 0) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  // Straight edges on whole pixels stay sharp; only slanted and round edges are smoothed.
  const QPointF a = At(box, x, y), b = At(box, x + w, y + h);
  const QRectF rect(QPointF(std::round(a.x()), std::round(a.y())), QPointF(std::round(b.x()), std::round(b.y())));
  if (r > 0)
    p.drawRoundedRect(rect, r * box.width(), r * box.height());
  else
    p.drawRect(rect);
}

// Width is a fraction of the box width with a floor of one pixel: 0.08 of a 12-pixel box is 0.96,
// drawn as 1.0. Round caps reach half the width past each end point.
QPen Stroke(const QRectF& box, const QColor& c, double width) {
  QPen pen(c, std::max(1.0, width * box.width()));
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

}  // namespace

void Play(QPainter& p, const QRectF& b, const QColor& c, State) {
  FillPolygon(p, b, c, {{0.24, 0.12}, {0.86, 0.5}, {0.24, 0.88}});
}

// The play triangle mirrored about x = 0.5 (0.24 becomes 0.76, 0.86 becomes 0.14).
void PlayReverse(QPainter& p, const QRectF& b, const QColor& c, State) {
  FillPolygon(p, b, c, {{0.76, 0.12}, {0.14, 0.5}, {0.76, 0.88}});
}

void Pause(QPainter& p, const QRectF& b, const QColor& c, State) {
  // Two bars 0.2 wide with a 0.2 gap between them, centred on 0.5.
  FillRect(p, b, c, 0.2, 0.14, 0.2, 0.72, 0.04);
  FillRect(p, b, c, 0.6, 0.14, 0.2, 0.72, 0.04);
}

// A 0.64 square centred in the box (0.18 + 0.64 = 0.82).
void Stop(QPainter& p, const QRectF& b, const QColor& c, State) { FillRect(p, b, c, 0.18, 0.18, 0.64, 0.64, 0.08); }

void Record(QPainter& p, const QRectF& b, const QColor& c, State) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawEllipse(QRectF(At(b, 0.16, 0.16), At(b, 0.84, 0.84)));
}

void FastForward(QPainter& p, const QRectF& b, const QColor& c, State) {
  // The first triangle's tip and the second's base share x = 0.5, so the pair reads as one joined
  // shape.
  FillPolygon(p, b, c, {{0.06, 0.18}, {0.5, 0.5}, {0.06, 0.82}});
  FillPolygon(p, b, c, {{0.5, 0.18}, {0.94, 0.5}, {0.5, 0.82}});
}

void FastRewind(QPainter& p, const QRectF& b, const QColor& c, State) {
  FillPolygon(p, b, c, {{0.94, 0.18}, {0.5, 0.5}, {0.94, 0.82}});
  FillPolygon(p, b, c, {{0.5, 0.18}, {0.06, 0.5}, {0.5, 0.82}});
}

void NextFrame(QPainter& p, const QRectF& b, const QColor& c, State) {
  FillPolygon(p, b, c, {{0.14, 0.16}, {0.66, 0.5}, {0.14, 0.84}});
  // The bar starts 0.04 past the triangle's tip.
  FillRect(p, b, c, 0.7, 0.16, 0.16, 0.68, 0.03);
}

void PreviousFrame(QPainter& p, const QRectF& b, const QColor& c, State) {
  FillRect(p, b, c, 0.14, 0.16, 0.16, 0.68, 0.03);
  FillPolygon(p, b, c, {{0.86, 0.16}, {0.34, 0.5}, {0.86, 0.84}});
}

void Camera(QPainter& p, const QRectF& b, const QColor& c, State) {
  QPainterPath body;
  body.addRoundedRect(QRectF(At(b, 0.04, 0.28), At(b, 0.96, 0.86)), 0.1 * b.width(), 0.1 * b.height());
  body.addRect(QRectF(At(b, 0.32, 0.16), At(b, 0.68, 0.3)));
  QPainterPath lens;
  lens.addEllipse(QRectF(At(b, 0.3, 0.36), At(b, 0.7, 0.76)));
  QPainterPath inner;
  inner.addEllipse(QRectF(At(b, 0.4, 0.46), At(b, 0.6, 0.66)));
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  // Body and hump overlap in rows 0.28 to 0.3; uniting the body with itself merges them into one
  // outline, so the overlap is not left as a hole by the path's fill rule. Removing the lens and
  // adding the inner disc back leaves a ring of background round a solid centre.
  p.drawPath(body.united(body).subtracted(lens).united(inner));
}

void Folder(QPainter& p, const QRectF& b, const QColor& c, State) {
  QPainterPath back;
  back.moveTo(At(b, 0.06, 0.2));
  back.lineTo(At(b, 0.38, 0.2));
  back.lineTo(At(b, 0.48, 0.3));
  back.lineTo(At(b, 0.94, 0.3));
  back.lineTo(At(b, 0.94, 0.84));
  back.lineTo(At(b, 0.06, 0.84));
  back.closeSubpath();
  p.setPen(Qt::NoPen);
  QColor dim = c;
  // The back is drawn at 55% of the colour's own alpha, so the full-strength front flap, which
  // slants out to x = 1.0, stands in front of it.
  dim.setAlphaF(c.alphaF() * 0.55);
  p.setBrush(dim);
  p.drawPath(back);
  FillPolygon(p, b, c, {{0.06, 0.84}, {0.18, 0.42}, {1.0, 0.42}, {0.88, 0.84}});
}

void Grid(QPainter& p, const QRectF& b, const QColor& c, int cells) {
  // Whole-pixel cells and gaps, so every tile of the grid is the same size and sharp.
  const int gap = cells >= 4 ? 1 : 2;
  // Grid example for a 16-pixel box: 2 cells gives gap 2, total 15, cell (15 - 2) / 2 = 6, used
  // 14; 4 cells gives gap 1, cell 3, used 15. The leftover is split evenly and rounded, so the
  // tiles start on whole pixels.
  const int total = static_cast<int>(b.width() * 0.94);
  const int cell = (total - gap * (cells - 1)) / cells;
  const int used = cell * cells + gap * (cells - 1);
  const double x0 = std::round(b.left() + (b.width() - used) / 2.0), y0 = std::round(b.top() + (b.height() - used) / 2.0);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  for (int row = 0; row < cells; ++row)
    for (int col = 0; col < cells; ++col) {
      const QRectF tile(x0 + col * (cell + gap), y0 + row * (cell + gap), cell, cell);
      if (cells == 1) {
        // One picture: a screen's outline, so it never reads as the stop square.
        p.setPen(QPen(c, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(tile.adjusted(1, 1, -1, -1), 1.5, 1.5);
      } else {
        p.drawRect(tile);
      }
    }
}

void Plug(QPainter& p, const QRectF& b, const QColor& c, State) {
  // A mains plug seen from the side: prongs up, body, cable down.
  FillRect(p, b, c, 0.3, 0.06, 0.1, 0.26);
  FillRect(p, b, c, 0.6, 0.06, 0.1, 0.26);
  FillRect(p, b, c, 0.18, 0.3, 0.64, 0.3, 0.08);
  FillPolygon(p, b, c, {{0.26, 0.58}, {0.74, 0.58}, {0.58, 0.74}, {0.42, 0.74}});
  p.setPen(Stroke(b, c, 0.1));
  // The cable starts at 0.72, inside the trapezoid that ends at 0.74, so no gap shows between
  // them.
  p.drawLine(At(b, 0.5, 0.72), At(b, 0.5, 0.96));
}

void Unplug(QPainter& p, const QRectF& b, const QColor& c, State s) {
  // The plug pulled out: the plug shifted down with a gap and a strike across.
  p.save();
  // Save and restore keep the shift, and the pen Plug sets, from reaching the strike, which is
  // drawn across the box in unshifted coordinates.
  p.translate(0, 0.06 * b.height());
  Plug(p, b, c, s);
  p.restore();
  QPen pen = Stroke(b, c, 0.1);
  p.setPen(pen);
  p.drawLine(At(b, 0.08, 0.1), At(b, 0.92, 0.9));
}

void Channel(QPainter& p, const QRectF& b, const QColor& c, const QString& digit) {
  p.setPen(Stroke(b, c, 0.08));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(At(b, 0.08, 0.1), At(b, 0.92, 0.9)), 0.14 * b.width(), 0.14 * b.height());
  QFont font(QStringLiteral("Liberation Sans"));
  // Text height is 62% of the box, at least 6 pixels: a 16-pixel box gives lround(9.92) = 10. The
  // digit is centred in the whole box, not in the inset frame.
  font.setPixelSize(std::max(6, static_cast<int>(std::lround(0.62 * b.height()))));
  font.setBold(true);
  p.setFont(font);
  p.setPen(c);
  p.drawText(b, Qt::AlignCenter, digit);
}

void Menu(QPainter& p, const QRectF& b, const QColor& c, State) {
  for (double y : {0.2, 0.44, 0.68}) FillRect(p, b, c, 0.12, y, 0.76, 0.13, 0.04);
}

void ChevronUp(QPainter& p, const QRectF& b, const QColor& c, State) {
  p.setPen(Stroke(b, c, 0.16));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(QPolygonF{At(b, 0.16, 0.7), At(b, 0.5, 0.32), At(b, 0.84, 0.7)});
}

void ChevronDown(QPainter& p, const QRectF& b, const QColor& c, State) {
  p.setPen(Stroke(b, c, 0.16));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(QPolygonF{At(b, 0.16, 0.32), At(b, 0.5, 0.7), At(b, 0.84, 0.32)});
}

void Select(QPainter& p, const QRectF& b, const QColor& c, State) {
  // The return key's arrow: down, then left, with a head.
  p.setPen(Stroke(b, c, 0.12));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(QPolygonF{At(b, 0.82, 0.14), At(b, 0.82, 0.62), At(b, 0.3, 0.62)});
  FillPolygon(p, b, c, {{0.06, 0.62}, {0.36, 0.36}, {0.36, 0.88}});
}

void Speaker(QPainter& p, const QRectF& b, const QColor& c, bool muted) {
  FillPolygon(p, b, c, {{0.06, 0.36}, {0.24, 0.36}, {0.5, 0.12}, {0.5, 0.88}, {0.24, 0.64}, {0.06, 0.64}});
  p.setBrush(Qt::NoBrush);
  p.setPen(Stroke(b, c, 0.09));
  if (muted) {
    p.drawLine(At(b, 0.64, 0.34), At(b, 0.94, 0.66));
    p.drawLine(At(b, 0.64, 0.66), At(b, 0.94, 0.34));
    return;
  }
  // Angles are in sixteenths of a degree: each arc runs from -50 to +50 degrees around the
  // right-hand side.
  p.drawArc(QRectF(At(b, 0.42, 0.3), At(b, 0.72, 0.7)), -50 * 16, 100 * 16);
  p.drawArc(QRectF(At(b, 0.4, 0.12), At(b, 0.94, 0.88)), -50 * 16, 100 * 16);
}

void Search(QPainter& p, const QRectF& b, const QColor& c, State) {
  p.setPen(Stroke(b, c, 0.12));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRectF(At(b, 0.1, 0.1), At(b, 0.62, 0.62)));
  p.drawLine(At(b, 0.58, 0.58), At(b, 0.9, 0.9));
}

void Link(QPainter& p, const QRectF& b, const QColor& c, bool joined) {
  // Two chain links; apart when not joined.
  p.setPen(Stroke(b, c, 0.1));
  p.setBrush(Qt::NoBrush);
  // Joined, the links overlap from 0.44 to 0.56; apart, each moves 0.06 outward, so they only meet
  // at 0.5 and their outer ends reach just past the box. Both radii come from the height, so the
  // ends stay round in a wide box.
  const double shift = joined ? 0.0 : 0.06;
  p.drawRoundedRect(QRectF(At(b, 0.04 - shift, 0.3), At(b, 0.56 - shift, 0.7)), 0.2 * b.height(), 0.2 * b.height());
  p.drawRoundedRect(QRectF(At(b, 0.44 + shift, 0.3), At(b, 0.96 + shift, 0.7)), 0.2 * b.height(), 0.2 * b.height());
}

void Minimise(QPainter& p, const QRectF& b, const QColor& c, State) {
  p.setPen(Stroke(b, c, 0.12));
  p.drawLine(At(b, 0.22, 0.66), At(b, 0.78, 0.66));
}

void Close(QPainter& p, const QRectF& b, const QColor& c, State) {
  p.setPen(Stroke(b, c, 0.12));
  p.drawLine(At(b, 0.24, 0.24), At(b, 0.76, 0.76));
  p.drawLine(At(b, 0.76, 0.24), At(b, 0.24, 0.76));
}

}  // namespace skinart::icons
