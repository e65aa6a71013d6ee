// Every bitmap of the skin: its resource number, size and frame layout. The artwork program
// draws each at exactly this size; the viewer loads them as ":/skin/<id>.png" (SkinBitmap()).
// No Qt here, so the artwork program can use the table before the skin library exists.
//
// Frames are laid side by side, left to right, each (width / frames) x height:
//   0 normal, 1 pressed or checked, 2 hovered, 3 disabled, and in a masked strip 4 the mask
//   (black = the frame is opaque there, white = transparent).
// Slider pictures are single images; those drawn with colour-key transparency use magenta
// (0xFF00FF) for the see-through pixels.
//
// Who uses what (main window):
//   200 play  227 pause  230 fast rewind  231 fast forward  236 next frame  237 previous frame
//   242 still capture  245/248/251 split 4/9/16  300 split 1  281 open  282 play reverse
//   306 connect  333 disconnect (shown while connected)  308 channel 1  368 channel 9
//   312 menu  313 up  314 down  315 select  316 record  326 stop  371 mute (check box: the
//   checked frame shows the muted speaker)
//   359 Player mode, 360 Client mode (check boxes with their names)
//   374 Save AVI, 376 Stop AVI (shown while capturing)
//   261 minimise, 264 close (4 frames, no mask)   285 window icon (16 x 16 frames, masked)
//   215 position track, right of the thumb; 216 the same, left of the thumb (played part);
//       both stretched in progress mode; 218 position thumb, 217 pressed
//   277 volume track, right of the thumb; 276 left of the thumb (the set volume);
//       275 volume thumb, 278 pressed
//   290 window frame (nine-part: corners 29 x 88, edges stretched from the strips at x 29 and
//       y 88; the top 25 rows are the title area, the bottom 75 rows of the window are the
//       control panel)
//   320 status strip pictures (see status_strip_bitmap.h for its rows and columns)
// 128 is the application icon (":/skin/128.png", 256 x 256; ApplicationIcon() has all sizes).
#pragma once

#include <array>

namespace orvane::skin {

enum class SkinBitmapKind {
  Button,       // 5 frames, masked
  PlainButton,  // 4 frames, no mask
  Slider,       // one picture; colour-keyed ones have magenta where they are see-through
  Frame,        // the window frame
  Strip,        // the status strip's pictures
  Icon,         // the application icon
};

struct SkinBitmapInfo {
  int id;
  int width;
  int height;
  SkinBitmapKind kind;
};

inline constexpr int kMagentaKey = 0xFF00FF;  // as 0x00BBGGRR and 0xRRGGBB alike
inline constexpr int kApplicationIconId = 128;

inline constexpr std::array<SkinBitmapInfo, 42> kSkinBitmaps{{
    {200, 130, 27, SkinBitmapKind::Button}, {227, 130, 27, SkinBitmapKind::Button},
    {230, 130, 27, SkinBitmapKind::Button}, {231, 130, 27, SkinBitmapKind::Button},
    {236, 130, 27, SkinBitmapKind::Button}, {237, 130, 27, SkinBitmapKind::Button},
    {242, 130, 27, SkinBitmapKind::Button}, {245, 130, 27, SkinBitmapKind::Button},
    {248, 130, 27, SkinBitmapKind::Button}, {251, 130, 27, SkinBitmapKind::Button},
    {281, 130, 27, SkinBitmapKind::Button}, {282, 130, 27, SkinBitmapKind::Button},
    {300, 130, 27, SkinBitmapKind::Button}, {306, 130, 27, SkinBitmapKind::Button},
    {308, 130, 27, SkinBitmapKind::Button}, {312, 130, 27, SkinBitmapKind::Button},
    {313, 130, 27, SkinBitmapKind::Button}, {314, 130, 27, SkinBitmapKind::Button},
    {315, 130, 27, SkinBitmapKind::Button}, {316, 130, 27, SkinBitmapKind::Button},
    {326, 130, 27, SkinBitmapKind::Button}, {333, 130, 27, SkinBitmapKind::Button},
    {368, 130, 27, SkinBitmapKind::Button}, {371, 130, 27, SkinBitmapKind::Button},
    {359, 365, 22, SkinBitmapKind::Button}, {360, 365, 22, SkinBitmapKind::Button},
    {374, 245, 22, SkinBitmapKind::Button}, {376, 245, 22, SkinBitmapKind::Button},
    {261, 92, 22, SkinBitmapKind::PlainButton}, {264, 92, 22, SkinBitmapKind::PlainButton},
    {285, 80, 16, SkinBitmapKind::Button},
    {215, 55, 14, SkinBitmapKind::Slider}, {216, 55, 14, SkinBitmapKind::Slider},
    {217, 15, 14, SkinBitmapKind::Slider}, {218, 15, 14, SkinBitmapKind::Slider},
    {276, 62, 9, SkinBitmapKind::Slider}, {277, 62, 9, SkinBitmapKind::Slider},
    {275, 10, 9, SkinBitmapKind::Slider}, {278, 10, 9, SkinBitmapKind::Slider},
    {290, 58, 176, SkinBitmapKind::Frame},
    {320, 386, 96, SkinBitmapKind::Strip},
    {kApplicationIconId, 256, 256, SkinBitmapKind::Icon},
}};

// The sizes the application icon is drawn at for the desktop's icon theme.
inline constexpr std::array<int, 8> kApplicationIconSizes{16, 22, 24, 32, 48, 64, 128, 256};

}  // namespace orvane::skin
