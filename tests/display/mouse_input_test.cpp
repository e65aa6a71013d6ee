#include "display/mouse_input.h"

#include <gtest/gtest.h>

namespace orvane::display {
namespace {

TEST(MouseInputTest, EventsSetPositionAndButtons) {
  struct Step {
    MouseEvent event;
    int x, y, flags;
    int buttonsAfter;
    bool recorded;
  };
  // One sequence through a 640 x 448 client area; each step starts from the state the previous left.
  const Step steps[] = {
      {MouseEvent::Move, 10, 20, 0, 0, true},
      {MouseEvent::LeftDown, 11, 21, 0, 1, true},
      {MouseEvent::Move, 12, 22, kMouseLeft, 1, true},
      {MouseEvent::Move, 13, 23, kMouseLeft | kMouseRight, 1, true},  // both held: buttons kept
      {MouseEvent::Move, 14, 24, kMouseLeft | kMouseShift, 1, true},  // with shift: kept
      {MouseEvent::LeftUp, 15, 25, 0, 0, true},
      {MouseEvent::LeftUp, 16, 26, 0, 0, false},  // not down: nothing recorded
      {MouseEvent::Move, 17, 27, kMouseRight, 2, true},
      {MouseEvent::LeftUp, 18, 28, 0, 0, true},  // a right drag ends on the left button's release too
      {MouseEvent::LeftDoubleClick, 19, 29, 0, 3, true},
      {MouseEvent::RightDoubleClick, 20, 30, 0, 4, true},
      {MouseEvent::RightDown, 21, 31, 0, 4, false},
      {MouseEvent::LeftDown, 640, 10, 0, 4, false},  // outside: nothing
      {MouseEvent::Move, -1, 10, 0, 4, false},
      {MouseEvent::Move, 5, 448, 0, 4, false},
      {MouseEvent::Move, 639, 447, 0, 0, true},
  };
  net::MouseRecord record;
  int lastX = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.x);
    record.mousePending.store(0);
    ApplyMouseEvent(record, s.event, s.x, s.y, s.flags, 640, 448);
    EXPECT_EQ(record.mouseButtons.load(), s.buttonsAfter);
    EXPECT_EQ(record.mousePending.load(), s.recorded ? 1 : 0);
    if (s.recorded) lastX = s.x;
    EXPECT_EQ(record.mouseX.load(), lastX);
  }
  EXPECT_EQ(record.mouseY.load(), 447);
  EXPECT_EQ(record.mouseAreaWidth.load(), 640);
  EXPECT_EQ(record.mouseAreaHeight.load(), 448);
}

}  // namespace
}  // namespace orvane::display
