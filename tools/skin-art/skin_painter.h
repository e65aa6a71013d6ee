// The skin's look: one palette and the drawing of button frames, slider parts, the window frame
// and the status strip's pictures. Every picture is drawn with QPainter into a QImage.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace skinart {

// A dark, calm theme: slate greys with one cool blue accent; red only where it means recording.
namespace colour {
inline const QColor kPanelTop{0x26, 0x2b, 0x34};
inline const QColor kPanel{0x1d, 0x21, 0x28};
inline const QColor kTitleTop{0x2c, 0x32, 0x3c};
inline const QColor kTitleBottom{0x21, 0x26, 0x2e};
inline const QColor kBody{0x16, 0x19, 0x1e};
inline const QColor kOutline{0x4a, 0x53, 0x62};
inline const QColor kSeparator{0x38, 0x3f, 0x4c};
inline const QColor kAccent{0x4c, 0xb8, 0xf0};
inline const QColor kAccentDeep{0x1f, 0x6f, 0x9c};
inline const QColor kIcon{0xc8, 0xd0, 0xdb};
inline const QColor kIconHover{0xff, 0xff, 0xff};
inline const QColor kIconDisabled{0x50, 0x57, 0x62};
inline const QColor kRecord{0xe5, 0x48, 0x4d};
inline const QColor kGreen{0x3d, 0xdc, 0x84};
inline const QColor kAmber{0xff, 0xb8, 0x3f};
inline const QColor kMagenta{0xff, 0x00, 0xff};
}  // namespace colour

// The four button states, in the order of a strip's frames.
enum class State { Normal = 0, Pressed = 1, Hover = 2, Disabled = 3 };

// The colour an icon takes in a state: `base` is its resting colour (kIcon for most icons,
// kRecord for the record dot).
QColor IconColour(State state, const QColor& base);

// Draws an icon into the square `box` of the painter in one colour. The icon's size follows
// the box, so the same drawing serves buttons, the status strip and the icon.
using IconDrawer = std::function<void(QPainter&, const QRectF& box, const QColor& colour, State state)>;

// A strip of 4 state frames (+ a mask frame when masked), each frameW x frameH: a rounded
// button face with the icon drawn by `icon` in its centre box of iconSize.
QImage ButtonStrip(int frameW, int frameH, bool masked, double iconSize, const IconDrawer& icon);
// The minimise and close strips: flat on the title bar, 4 frames, no mask. `danger` turns the
// hover face red (close).
QImage TitleButtonStrip(int frameW, int frameH, bool danger, const IconDrawer& icon);

// A picture drawn antialiased over `background`, then everything the drawing left untouched
// made magenta, so that colour-key transparency shows the picture's own soft edge.
QImage KeyedPicture(int w, int h, const QColor& background, const std::function<void(QPainter&)>& draw);

QImage WindowFrame(int w, int h);
QImage StatusStripPictures(int w, int h);
QImage ApplicationIcon(int size);

// Sets up antialiased painting in pixel units.
void Smooth(QPainter& p);

}  // namespace skinart
