// The mouse record the network client forwards to the recorder, written from the window's mouse
// events. Plain functions of the event and the client size, so tests drive them directly.
#pragma once

#include "net/mouse_record.h"

namespace orvane::display {

enum class MouseEvent { Move, LeftDown, LeftUp, LeftDoubleClick, RightDown, RightDoubleClick };

// Key-state flags of a move: left 1, right 2, shift 4, control 8, middle 0x10.
inline constexpr int kMouseLeft = 1, kMouseRight = 2, kMouseShift = 4, kMouseControl = 8, kMouseMiddle = 0x10;

// Stores the position and the client size when (x, y) lies inside the client area and marks the
// record pending; a position outside changes nothing. Returns whether it was stored.
bool RecordMouse(net::MouseRecord& record, int x, int y, int clientWidth, int clientHeight);

// Applies one mouse event: the position, and the button state it implies. `flags` are the key
// states of a move (ignored for the other events).
void ApplyMouseEvent(net::MouseRecord& record, MouseEvent event, int x, int y, int flags, int clientWidth,
                     int clientHeight);

}  // namespace orvane::display
