/*
 * LayoutCells computes cell rectangles as a pure function of size, count, split and page.
 * SplitLayout holds that state: SetSplit changes split and page, Layout recomputes the cells, and
 * ChannelAt and ToggleTarget hit-test them for double-clicks.
 */
#include "display/split_layout.h"

#include <algorithm>
#include <cmath>

namespace orvane::display {

int GridSize(int split) {
  // The root is truncated, and a split that is not a perfect square rounds up: 5 gives 2, then 3;
  // 0 gives 1.
  int n = static_cast<int>(std::sqrt(static_cast<double>(split)));
  if (n == 0 || n * n != split) ++n;
  return n;
}

void LayoutCells(int width, int height, int channelCount, int split, int page, CellRects& rects, CellFlags& visible) {
  if (split < 1) return;
  const int count = std::min(channelCount, kMaxChannels);
  const int pages = (count + split - 1) / split;
  const int n = GridSize(split);
  // For a width of 100 and n = 3: cw = 33 and extraW = 1, so the columns span 0–34, 34–67 and
  // 67–100.
  const int cw = width / n, extraW = width - cw * n;
  const int ch = height / n, extraH = height - ch * n;
  int i = 0;
  for (int p = 0; p < pages && i < count; ++p) {
    for (int k = 0; k < split && i < count; ++k, ++i) {
      // Channels on other pages get the same slot rectangles; only their visible flag differs.
      const int c = k % n, r = k / n;
      engine::Rect& cell = rects[static_cast<size_t>(i)];
      cell.left = cw * c + std::min(c, extraW);
      cell.right = cell.left + cw + (c < extraW ? 1 : 0);
      cell.top = ch * r + std::min(r, extraH);
      cell.bottom = cell.top + ch + (r < extraH ? 1 : 0);
      visible[static_cast<size_t>(i)] = p == page ? 1 : 0;
    }
  }
}

bool SplitLayout::SetSplit(int newSplit, int newPage) {
  if (newSplit < 1 || newSplit > channelCount) return false;
  if (newPage >= 0) {
    page = newPage;
  } else if (newSplit != split) {
    page = 0;
  } else {
    ++page;
    // The page wraps round: 16 channels at split 4 step through pages 0, 1, 2, 3, then 0.
    if (page >= (channelCount + newSplit - 1) / newSplit) page = 0;
  }
  split = newSplit;
  // Single view is never saved, so a toggle back returns to the last multi-cell split.
  if (split != 1) {
    savedSplit = split;
    savedPage = page;
  }
  return true;
}

int SplitLayout::ChannelAt(int x, int y) const {
  for (int i = 0; i < kMaxChannels; ++i) {
    if (!IsVisible(i)) continue;
    const engine::Rect& r = cellRect[static_cast<size_t>(i)];
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return i;
  }
  return -1;
}

bool SplitLayout::ToggleTarget(int x, int y, int* newSplit, int* newPage) const {
  if (split == 4 || split == 9 || split == 16) {
    const int channel = ChannelAt(x, y);
    if (channel < 0) return false;
    *newSplit = 1;
    *newPage = channel;
    return true;
  }
  *newSplit = savedSplit;
  *newPage = savedPage;
  return true;
}

}  // namespace orvane::display
