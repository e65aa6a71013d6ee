// Loading the skin's bitmaps from the program's resources, and the colour-key transparency of
// slider pictures.
#pragma once

#include <QIcon>
#include <QImage>
#include <QString>
#include <cstdint>

namespace orvane::skin {

// ":/skin/<id>.png"; the ids and layouts are listed in skin_bitmap_table.h.
QString SkinBitmapPath(int id);
// The bitmap, or a null image when there is no such resource.
QImage SkinBitmap(int id);

// The key colour given as 0x00BBGGRR, or 0xFF000000 to take the colour of the pixel at
// (keyX, keyY). Key-coloured pixels become fully transparent, every other pixel opaque: drawing
// the result shows the picture where it is not the key colour and leaves the rest alone.
inline constexpr uint32_t kKeyFromPixel = 0xFF000000u;
QImage ColourKeyed(const QImage& image, uint32_t keyColour, int keyX, int keyY);

// A masked button strip's frame with its mask applied: opaque where the mask frame is black,
// transparent where it is white. Unmasked strips give the frame as it is.
QImage StripFrame(const QImage& strip, int frame, bool masked);

// The application icon at every size drawn for it.
QIcon ApplicationIcon();

}  // namespace orvane::skin
