// The split screen without a window: channel count, split and pages, the cell of every channel
// and which channels are on the current page. The video window keeps one of these under its
// lock; tests drive it directly.
#pragma once

#include <array>

#include "engine/display_geometry.h"

namespace orvane::display {

inline constexpr int kMaxChannels = 16;

using CellRects = std::array<engine::Rect, kMaxChannels>;
using CellFlags = std::array<int, kMaxChannels>;

// Lays out `channelCount` channels, `split` cells per page, over an area of width x height.
// Channel i sits on page i / split in slot i % split, slots filled row by row in the smallest
// square grid that holds `split` cells; the first (width % n) columns and (height % n) rows are
// one pixel larger so that the cells tile the area exactly. `visible[i]` is set for the channels
// on `page`. Entries of channels at or above `channelCount` are left as they were.
void LayoutCells(int width, int height, int channelCount, int split, int page, CellRects& rects,
                 CellFlags& visible);

// Columns (and rows) of the grid for `split` cells: 1, 2, 3, 4 for 1, 4, 9, 16; the next larger
// square grid for any other count.
int GridSize(int split);

class SplitLayout {
 public:
  int channelCount = 1;
  int page = 0;
  int split = 1;
  int savedSplit = 1;  // last split other than 1, restored by a double-click in single view
  int savedPage = 0;   // the page that belonged to savedSplit
  CellRects cellRect{};
  CellFlags cellVisible{};

  // Changes the split. `page` >= 0 chooses the page; a negative page starts at page 0 for a new
  // split and steps cyclically through the pages when the split stays. Refuses (false, nothing
  // changed) a split below 1 or above the channel count. Does not lay out.
  bool SetSplit(int newSplit, int newPage);

  // Lays out the cells over width x height.
  void Layout(int width, int height) {
    LayoutCells(width, height, channelCount, split, page, cellRect, cellVisible);
  }

  // Whether channel i is shown now. Channels at or above the channel count are not, whatever
  // their flag still says from a layout made before the count shrank.
  bool IsVisible(int channel) const {
    return channel >= 0 && channel < channelCount && channel < kMaxChannels && cellVisible[channel] != 0;
  }

  // The first visible channel whose cell contains (x, y), or -1.
  int ChannelAt(int x, int y) const;

  // The split a double-click at (x, y) asks for: in a split of 4, 9 or 16, single view of the
  // channel under the pointer (page = channel); otherwise the saved split and page. False when
  // the click is outside every shown cell: nothing changes then.
  bool ToggleTarget(int x, int y, int* newSplit, int* newPage) const;

  int PageCount() const { return split > 0 ? (channelCount + split - 1) / split : 0; }
};

}  // namespace orvane::display
