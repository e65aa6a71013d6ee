/*
 * Places each main-window control for a given mode and window size. Each table row names a
 * control, an anchor rule, its position in a 608 by 300 reference window, and the modes it appears
 * in. PlaceRow turns one row into an on-screen rectangle: it keeps the size it is given and moves
 * the control by as much as the window has grown past the reference along each anchored edge.
 */
#include "ui/layout_table.h"

#include "ui/command_ids.h"

namespace orvane::ui {
namespace {

constexpr int kReferenceWidth = 608;
constexpr int kReferenceHeight = 300;
// The bottom-right controls (mute and volume) would overlap the transport buttons in a
// narrower window.
constexpr int kCornerHiddenPlayer = 517;
constexpr int kCornerHiddenClient = 635;

}  // namespace

const std::array<LayoutRow, 40> kLayoutTable = {{
    {IDC_WINDOW_ICON, kFixed, 5, 5, kInBoth},
    {IDC_TITLE_LABEL, kFixed, 22, 4, kInBoth},
    {IDC_MINIMIZE, kFromRight, 560, 2, kInBoth},
    {IDC_CLOSE, kFromRight, 582, 2, kInBoth},
    {ID_MODE_PLAYER, kFixed, 160, 2, kInBoth},
    {ID_MODE_CLIENT, kFixed, 240, 2, kInBoth},
    {IDC_STATUS_STRIP, kStretched, 10, 238, kInBoth},
    {IDC_POSITION_SLIDER, kStretched, 10, 238, kInPlayer},
    {ID_OPEN_FILE, kFromBottom, 10, 262, kInPlayer},
    {ID_FAST_REWIND, kFromBottom, 49, 262, kInPlayer},
    {ID_PLAY_REVERSE, kFromBottom, 80, 262, kInPlayer},
    {ID_PREVIOUS_FRAME, kFromBottom, 111, 262, kInPlayer},
    {ID_PAUSE, kFromBottom, 142, 262, kInPlayer},
    {ID_NEXT_FRAME, kFromBottom, 173, 262, kInPlayer},
    {ID_PLAY, kFromBottom, 204, 262, kInPlayer},
    {ID_FAST_FORWARD, kFromBottom, 235, 262, kInPlayer},
    {IDC_STILL_CAPTURE, kFromBottom, 274, 262, kInPlayer},
    {IDC_SAVE_AVI, kFixed, 360, 2, kInBoth},
    {IDC_SPLIT_1, kFromBottom, 336, 262, kInPlayer},
    {ID_SPLIT_4, kFromBottom, 367, 262, kInPlayer},
    {ID_SPLIT_9, kFromBottom, 398, 262, kInPlayer},
    {ID_SPLIT_16, kFromBottom, 429, 262, kInPlayer},
    {ID_MUTE, kBottomRight, 500, 262, kInBoth},
    {IDC_VOLUME_SLIDER, kBottomRight, 532, 269, kInBoth},
    {ID_CONNECT, kFromBottom, 10, 262, kInClient},
    {ID_DVR_PAUSE, kFromBottom, 49, 262, kInClient},
    {ID_DVR_REWIND, kFromBottom, 80, 262, kInClient},
    {ID_DVR_PLAY, kFromBottom, 111, 262, kInClient},
    {ID_DVR_FAST_FORWARD, kFromBottom, 142, 262, kInClient},
    {ID_DVR_STOP, kFromBottom, 173, 262, kInClient},
    {ID_DVR_RECORD, kFromBottom, 204, 262, kInClient},
    {ID_DVR_CHANNEL_1, kFromBottom, 243, 262, kInClient},
    {ID_DVR_CHANNEL_9, kFromBottom, 274, 262, kInClient},
    {ID_DVR_SPLIT_4, kFromBottom, 305, 262, kInClient},
    {ID_DVR_SPLIT_9, kFromBottom, 336, 262, kInClient},
    {ID_DVR_SPLIT_16, kFromBottom, 367, 262, kInClient},
    {ID_DVR_MENU, kFromBottom, 406, 262, kInClient},
    {ID_DVR_UP, kFromBottom, 437, 262, kInClient},
    {ID_DVR_DOWN, kFromBottom, 468, 262, kInClient},
    {ID_DVR_SELECT, kFromBottom, 499, 262, kInClient},
}};

Placement PlaceRow(const LayoutRow& row, int mode, int w, int h, Size size) {
  Placement p{row.id, false, 0, 0, size.width, size.height};
  // modes is a bit mask, so a row in both modes shows in either; a row not in this mode comes back
  // hidden at 0,0 with its size.
  if ((row.modes & mode) == 0) return p;
  p.visible = true;
  switch (row.anchor) {
    case kFixed:
      p.x = row.x;
      p.y = row.y;
      break;
    case kFromRight:
      // With w 800, the close button at 582 lands at 800 + 582 - 608 = 774.
      p.x = w + row.x - kReferenceWidth;
      p.y = row.y;
      break;
    case kFromBottom:
      p.x = row.x;
      // With h 400, a button at 262 lands at 400 + 262 - 300 = 362.
      p.y = h + row.y - kReferenceHeight;
      break;
    case kBottomRight:
      p.x = w + row.x - kReferenceWidth;
      p.y = h + row.y - kReferenceHeight;
      // Any mode but player uses the client limit: a 608-wide client window hides mute and volume,
      // while a 608-wide player window shows them.
      p.visible = w > (mode == kInPlayer ? kCornerHiddenPlayer : kCornerHiddenClient);
      break;
    case kStretched:
      // These rows ignore their table position and stretch with the width; at 608 by 300 the strip
      // sits at y 226, 492 wide and 17 high.
      if (row.id == IDC_STATUS_STRIP) {
        p.x = 13;
        p.y = h - 74;
        p.width = w - 116;
        p.height = 17;
      } else {
        p.x = 13;
        p.y = h - 52;
        // The slider keeps its given height; at 608 by 300 it sits at y 248 and is 582 wide.
        p.width = w - 26;
      }
      break;
    default:
      p.x = row.x;
      p.y = row.y;
      break;
  }
  return p;
}

}  // namespace orvane::ui
