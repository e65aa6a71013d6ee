/*
 * Loads skin pictures from the program's resources and turns a colour key or a mask frame into
 * ARGB32 alpha that is either fully transparent or fully opaque per pixel.
 */
#include "ui/skin/skin_bitmaps.h"

#include <QFile>

#include "ui/skin/button_model.h"
#include "ui/skin/skin_bitmap_table.h"

namespace orvane::skin {

QString SkinBitmapPath(int id) { return QStringLiteral(":/skin/%1.png").arg(id); }

QImage SkinBitmap(int id) {
  QImage image(SkinBitmapPath(id));
  return image;
}

QImage ColourKeyed(const QImage& image, uint32_t keyColour, int keyX, int keyY) {
  if (image.isNull()) return image;
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  QRgb key;
  if (keyColour == kKeyFromPixel) {
    // A key pixel outside the image leaves the picture unkeyed, though still converted.
    if (!out.rect().contains(keyX, keyY)) return out;
    // Alpha is dropped so that only the RGB part is compared.
    key = out.pixel(keyX, keyY) & 0xFFFFFFu;
  } else {
    // 0x00BBGGRR -> 0xRRGGBB
    key = ((keyColour & 0xFFu) << 16) | (keyColour & 0xFF00u) | ((keyColour >> 16) & 0xFFu);
  }
  // Matching pixels become 0, which is transparent black; the rest get alpha 0xFF, discarding any
  // partial transparency in the source.
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      line[x] = (line[x] & 0xFFFFFFu) == key ? 0u : (line[x] | 0xFF000000u);
  }
  return out;
}

QImage StripFrame(const QImage& strip, int frame, bool masked) {
  const FrameSize size = StripFrameSize(strip.width(), strip.height(), masked);
  // A strip that is too narrow, such as 3 pixels for 5 frames, has no frame to give.
  if (size.width <= 0) return {};
  QImage out = strip.copy(frame * size.width, 0, size.width, size.height).convertToFormat(QImage::Format_ARGB32);
  if (!masked) return out;
  // The mask is frame 4, read as RGB32 so that qGray sees only colour.
  const QImage mask = strip.copy(kFrameMask * size.width, 0, size.width, size.height).convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    const auto* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    // Mid-grey decides like a one-bit mask would: bright is see-through.
    for (int x = 0; x < out.width(); ++x)
      line[x] = qGray(m[x]) >= 128 ? 0u : (line[x] | 0xFF000000u);
  }
  return out;
}

QIcon ApplicationIcon() {
  QIcon icon;
  for (int size : kApplicationIconSizes) {
    const QString path = QStringLiteral(":/skin/icon-%1.png").arg(size);
    // Sizes without a resource are skipped; if none exist, the icon stays empty.
    if (QFile::exists(path)) icon.addFile(path, QSize(size, size));
  }
  return icon;
}

}  // namespace orvane::skin
