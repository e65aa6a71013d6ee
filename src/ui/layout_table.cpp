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
    {1676, 0, 5, 5, 3},      {1695, 0, 22, 4, 3},     {1672, 2, 560, 2, 3},    {1674, 2, 582, 2, 3},
    {32863, 0, 160, 2, 3},   {32864, 0, 240, 2, 3},   {1652, 4, 10, 238, 3},   {1658, 4, 10, 238, 1},
    {32776, 3, 10, 262, 1},  {32791, 3, 49, 262, 1},  {32804, 3, 80, 262, 1},  {32793, 3, 111, 262, 1},
    {32789, 3, 142, 262, 1}, {32792, 3, 173, 262, 1}, {32788, 3, 204, 262, 1}, {32790, 3, 235, 262, 1},
    {1253, 3, 274, 262, 1},  {1254, 0, 360, 2, 3},    {1694, 3, 336, 262, 1},  {32796, 3, 367, 262, 1},
    {32797, 3, 398, 262, 1}, {32798, 3, 429, 262, 1}, {32787, 5, 500, 262, 3}, {1638, 5, 532, 269, 3},
    {32846, 3, 10, 262, 2},  {32848, 3, 49, 262, 2},  {32849, 3, 80, 262, 2},  {32850, 3, 111, 262, 2},
    {32851, 3, 142, 262, 2}, {32852, 3, 173, 262, 2}, {32853, 3, 204, 262, 2}, {32855, 3, 243, 262, 2},
    {32856, 3, 274, 262, 2}, {32857, 3, 305, 262, 2}, {32858, 3, 336, 262, 2}, {32854, 3, 367, 262, 2},
    {32859, 3, 406, 262, 2}, {32860, 3, 437, 262, 2}, {32861, 3, 468, 262, 2}, {32862, 3, 499, 262, 2},
}};

Placement PlaceRow(const LayoutRow& row, int mode, int w, int h, Size size) {
  Placement p{row.id, false, 0, 0, size.width, size.height};
  if ((row.modeMask & mode) == 0) return p;
  p.visible = true;
  switch (row.kind) {
    case 0:
      p.x = row.x;
      p.y = row.y;
      break;
    case 2:
      p.x = w + row.x - kReferenceWidth;
      p.y = row.y;
      break;
    case 3:
      p.x = row.x;
      p.y = h + row.y - kReferenceHeight;
      break;
    case 5:
      p.x = w + row.x - kReferenceWidth;
      p.y = h + row.y - kReferenceHeight;
      p.visible = w > (mode == 1 ? kCornerHiddenPlayer : kCornerHiddenClient);
      break;
    case 4:
      if (row.id == IDC_STATUS_STRIP) {
        p.x = 13;
        p.y = h - 74;
        p.width = w - 116;
        p.height = 17;
      } else {
        p.x = 13;
        p.y = h - 52;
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
