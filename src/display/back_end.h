// What the video window asks of a presentation back end: a picture converted once, stretched into
// cells of the back surface (what the window shows) and of the export frame, colour fills and
// labels. The raster back end draws into images in memory; the OpenGL back end into textures and
// framebuffers. The window holds its lock around every call.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <cstdint>

#include "engine/video_display.h"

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

class PresentationBackEnd {
 public:
  virtual ~PresentationBackEnd() = default;
  // Converts a planar 4:2:0 picture of width x height into the back end's picture store.
  virtual bool LoadPicture(const uint8_t* picture, int width, int height) = 0;
  // Stretches the loaded picture onto `cell` of the target, nearest neighbour.
  virtual bool StretchPicture(Target target, const engine::Rect& cell) = 0;
  virtual void Fill(Target target, const engine::Rect& area, QColor colour) = 0;
  virtual void DrawLabel(Target target, int x, int y, const QString& text, const LabelStyle& style) = 0;
  // Makes the export frame width x height (kept while the size stays). False: not available.
  virtual bool EnsureExportFrame(int width, int height) = 0;
  // The export frame as 24-bit blue, green, red rows, bottom-up (width x height x 3 bytes).
  virtual bool ReadExportFrame(uint8_t* bottomUp) = 0;
};

}  // namespace orvane::display
