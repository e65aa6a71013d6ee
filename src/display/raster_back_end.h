// The raster back end: the back surface is an image of the window's size in memory, drawn on any
// thread under the window's lock and shown by the window's paint event. A picture is converted
// once into a 24-bit bottom-up buffer and stretched nearest-neighbour into its cell.
#pragma once

#include <QImage>
#include <memory>

#include "display/back_end.h"

namespace orvane::display {

class RasterBackEnd : public PresentationBackEnd {
 public:
  RasterBackEnd();

  // Re-creates the back image at width x height, black.
  void Resize(int width, int height);
  const QImage& BackImage() const { return back_; }
  const QImage& ExportImage() const { return export_; }

  bool LoadPicture(const uint8_t* picture, int width, int height) override;
  bool StretchPicture(Target target, const engine::Rect& cell) override;
  void Fill(Target target, const engine::Rect& area, QColor colour) override;
  void DrawLabel(Target target, const engine::Rect& cell, int x, int y, const QString& text,
                 const LabelStyle& style) override;
  bool EnsureExportFrame(int width, int height) override;
  bool ReadExportFrame(uint8_t* bottomUp) override;
  bool HasExportFrame() const override { return !export_.isNull(); }
  int ExportWidth() const override { return export_.width(); }
  int ExportHeight() const override { return export_.height(); }
  // Blackens the export frame, when there is one.
  void ClearExportFrame();

 private:
  QImage& Image(Target target) { return target == Target::Back ? back_ : export_; }

  // One converted picture of at most 640 x 272, 24-bit bottom-up; allocated once.
  std::unique_ptr<uint8_t[]> rgbBuffer_;
  int pictureWidth_ = 0, pictureHeight_ = 0;
  QImage back_;    // 32-bit, the window's size
  QImage export_;  // 24-bit, the export frame's size
};

}  // namespace orvane::display
