/*
 * Stores mouse events from the video window in a shared record for a client to read. RecordMouse
 * writes the position and client area only for points inside the area, then raises the pending
 * flag. ApplyMouseEvent maps each event to a button code, which it stores only after the position
 * was recorded.
 */
#include "display/mouse_input.h"

namespace orvane::display {

bool RecordMouse(net::MouseRecord& record, int x, int y, int clientWidth, int clientHeight) {
  // Points outside the area are dropped; for example, x = 640 in a 640-wide area. Every point is
  // dropped when the area is empty.
  if (x < 0 || x >= clientWidth || y < 0 || y >= clientHeight) return false;
  record.mouseX.store(x);
  record.mouseY.store(y);
  record.mouseAreaWidth.store(clientWidth);
  record.mouseAreaHeight.store(clientHeight);
  // Last: the client clears the flag before it reads the fields.
  record.mousePending.store(1);
  return true;
}

void ApplyMouseEvent(net::MouseRecord& record, MouseEvent event, int x, int y, int flags, int clientWidth,
                     int clientHeight) {
  switch (event) {
    case MouseEvent::Move:
      // A move always updates the position, but it changes the buttons only for the flag values 0,
      // kMouseLeft and kMouseRight.
      if (RecordMouse(record, x, y, clientWidth, clientHeight) && (flags == 0 || flags == kMouseLeft || flags == kMouseRight))
        record.mouseButtons.store(flags);
      break;
    case MouseEvent::LeftDown:
      if (RecordMouse(record, x, y, clientWidth, clientHeight)) record.mouseButtons.store(1);
      break;
    case MouseEvent::LeftUp: {
      // A left release counts only when the stored state is 1 or 2; otherwise its position is not
      // recorded either.
      const int buttons = record.mouseButtons.load();
      if ((buttons == 1 || buttons == 2) && RecordMouse(record, x, y, clientWidth, clientHeight))
        record.mouseButtons.store(0);
      break;
    }
    case MouseEvent::LeftDoubleClick:
      if (RecordMouse(record, x, y, clientWidth, clientHeight)) record.mouseButtons.store(3);
      break;
    case MouseEvent::RightDoubleClick:
      if (RecordMouse(record, x, y, clientWidth, clientHeight)) record.mouseButtons.store(4);
      break;
    // Right presses record nothing.
    case MouseEvent::RightDown:
      break;
  }
}

}  // namespace orvane::display
