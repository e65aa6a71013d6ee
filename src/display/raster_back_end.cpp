/*
 * Keeps three buffers for the raster path: one converted picture, a 32-bit back image of the
 * window's size and a 24-bit export frame. LoadPicture converts a picture into the shared buffer,
 * and StretchPicture then draws that last loaded picture into whichever image the target names, so
 * each stretch must follow its load. Fill and DrawLabel paint either image with a QPainter.
 * ReadExportFrame copies the export image out bottom-up for the writer.
 */
#include "display/raster_back_end.h"

#include <QPainter>
#include <cstring>

#include "codec/colour_convert.h"
#include "display/stretch.h"

namespace orvane::display {

namespace {
// Sizes the one RGB buffer at 640 x 272 x 3 = 522,240 bytes; LoadPicture refuses anything larger,
// so the conversion never writes past it.
constexpr int kMaxPictureWidth = 640, kMaxPictureHeight = 272;

// Right and bottom are exclusive: {left 10, top 20, right 30, bottom 50} becomes a 20 x 30 QRect
// at (10, 20).
QRect ToQRect(const engine::Rect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }
}  // namespace

RasterBackEnd::RasterBackEnd() : rgbBuffer_(new uint8_t[kMaxPictureWidth * kMaxPictureHeight * 3]()) {}

void RasterBackEnd::Resize(int width, int height) {
  // An unchanged size keeps the drawn content; only a real change starts again from black.
  if (back_.width() == width && back_.height() == height) return;
  // A negative size gives a 0 x 0 null image, on which every draw returns early.
  back_ = QImage(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
  back_.fill(Qt::black);
}

bool RasterBackEnd::LoadPicture(const uint8_t* picture, int width, int height) {
  if (width <= 0 || height <= 0 || width > kMaxPictureWidth || height > kMaxPictureHeight) return false;
  codec::YuvToBgr24BottomUp(rgbBuffer_.get(), picture, width, height);
  pictureWidth_ = width;
  pictureHeight_ = height;
  return true;
}

bool RasterBackEnd::StretchPicture(Target target, const engine::Rect& cell) {
  QImage& image = Image(target);
  // The picture width stays 0 until the first successful LoadPicture, so there is nothing to
  // stretch before then.
  if (image.isNull() || pictureWidth_ == 0) return false;
  const BottomUpBgr24 source{rgbBuffer_.get(), pictureWidth_, pictureHeight_};
  const DestinationImage destination{image.bits(), image.width(), image.height(),
                                     static_cast<int>(image.bytesPerLine())};
  // The back image is RGB32, four bytes a pixel, while the export image is BGR888, three bytes a
  // pixel.
  if (target == Target::Back)
    StretchToXrgb32(source, destination, cell);
  else
    StretchToBgr24(source, destination, cell);
  return true;
}

void RasterBackEnd::Fill(Target target, const engine::Rect& area, QColor colour) {
  QImage& image = Image(target);
  if (image.isNull()) return;
  QPainter painter(&image);
  painter.fillRect(ToQRect(area), colour);
}

void RasterBackEnd::DrawLabel(Target target, int x, int y, const QString& text, const LabelStyle& style) {
  QImage& image = Image(target);
  if (image.isNull()) return;
  QPainter painter(&image);
  PaintLabel(painter, x, y, text, style);
}

bool RasterBackEnd::EnsureExportFrame(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  if (export_.width() != width || export_.height() != height) {
    export_ = QImage(width, height, QImage::Format_BGR888);
    if (export_.isNull()) return false;
    export_.fill(Qt::black);
  }
  return true;
}

void RasterBackEnd::ClearExportFrame() {
  if (!export_.isNull()) export_.fill(Qt::black);
}

bool RasterBackEnd::ReadExportFrame(uint8_t* bottomUp) {
  if (export_.isNull()) return false;
  // Destination rows are packed at width x 3 bytes, but QImage scanlines are padded to 4 bytes: a
  // width of 350 copies 1050 bytes from each 1052-byte line.
  const size_t row = static_cast<size_t>(export_.width()) * 3;
  const int h = export_.height();
  // The writer's frames are bottom-up: the image's last row first.
  for (int y = 0; y < h; ++y) std::memcpy(bottomUp + static_cast<size_t>(h - 1 - y) * row, export_.constScanLine(y), row);
  return true;
}

}  // namespace orvane::display
