// The frames of an evidence export that need the viewer's drawing: a channel's label burnt into
// its picture, and the split view of several channels with their labels, drawn as the video
// window draws them (cells of the split layout, pictures stretched nearest-neighbour, labels at
// the cell's top left with their outline).
#pragma once

#include "evidence/export_job.h"

namespace orvane::display {

class ExportComposer final : public evidence::ExportComposer {
 public:
  // The label as the main window sets it up: Arial 16 pixels, weight 500, light yellow text on
  // a near-black outline, the time as "%Y/%m/%d %H:%M:%S".
  ExportComposer();
  bool Compose(const std::vector<Cell>& cells, int split, bool labels, uint8_t* rgb32, int stride, int width,
               int height) override;

 private:
  std::string timeFormat_;
};

}  // namespace orvane::display
