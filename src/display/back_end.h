// What the video window asks of a presentation back end: a picture converted once, stretched into
// cells of the back surface (what the window shows) and of the export frame, colour fills and
// labels. The raster back end draws into images in memory; the OpenGL back end into textures and
// framebuffers. The window holds its lock around every call and runs one drawing loop for both;
// what differs between them is behind this interface.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <cstdint>

#include "engine/display_geometry.h"

class QPainter;

namespace orvane::display {

enum class Target { Back, Export };

struct LabelStyle {
  QFont font;
  QColor outline;
  QColor text;
};

// Writes `text` with its top-left corner at (x, y): eight times in the outline colour at the
// eight neighbouring positions, then once in the text colour.
void PaintLabel(QPainter& painter, int x, int y, const QString& text, const LabelStyle& style);

// The largest font, from `font`'s own size down to 10 pixels, in which `text` is at most `room`
// pixels wide; `font` itself where it fits or where even 10 pixels is too wide.
QFont FitLabelFont(const QFont& font, const QString& text, int room);

class PresentationBackEnd {
 public:
  virtual ~PresentationBackEnd() = default;
  // Brackets a run of calls below. False: the back end cannot draw now (a lost context).
  virtual bool Begin() { return true; }
  virtual void End() {}
  // Converts a planar 4:2:0 picture of width x height into the back end's picture store.
  virtual bool LoadPicture(const uint8_t* picture, int width, int height) = 0;
  // Stretches the loaded picture onto `cell` of the target, nearest neighbour.
  virtual bool StretchPicture(Target target, const engine::Rect& cell) = 0;
  virtual void Fill(Target target, const engine::Rect& area, QColor colour) = 0;
  // Draws a cell's label at (x, y), kept inside `cell`: a long label never spills into a
  // neighbour that would keep it until its own next picture.
  virtual void DrawLabel(Target target, const engine::Rect& cell, int x, int y, const QString& text,
                         const LabelStyle& style) = 0;
  // Makes the export frame width x height (kept while the size stays). False: not available.
  virtual bool EnsureExportFrame(int width, int height) = 0;
  // The export frame as 24-bit blue, green, red rows, bottom-up (width x height x 3 bytes).
  virtual bool ReadExportFrame(uint8_t* bottomUp) = 0;
  virtual bool HasExportFrame() const = 0;
  virtual int ExportWidth() const = 0;
  virtual int ExportHeight() const = 0;
};

}  // namespace orvane::display
