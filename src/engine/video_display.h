// What the engine needs of the split-screen video window.
//
// The viewer's window implements this with Qt; tests, benchmarks and tools use the
// headless display. Calls come from the user-interface thread and, for ShowFrame, from the
// engine's worker thread: an implementation guards its drawing with its own lock.
#pragma once

#include <cstdint>
#include <string>

#include "avi/avi_writer.h"
#include "engine/display_geometry.h"
#include "net/mouse_record.h"
#include "platform/window_messages.h"
#include "stream/frame_time.h"

namespace orvane::engine {

// Pictures into cells: the window itself, its split and pages, and what each mode shows.
class VideoDrawing {
 public:
  virtual ~VideoDrawing() = default;

  // Creates the window as a visible child of the main window.
  virtual bool Create(platform::WindowMessageSink* parent, const Rect& rect) = 0;
  virtual void SetChannelCount(int count) = 0;
  virtual void SetEngineMode(int mode) = 0;
  // Shows one decoded planar 4:2:0 picture of `width` x `height` in the channel's cell.
  virtual bool ShowFrame(int channel, const stream::FrameTime& time, const uint8_t* picture, int width,
                         int height) = 0;
  // Forgets every picture and repaints.
  virtual void Clear() = 0;
  virtual bool SetSplit(int split, int page) = 0;
  virtual void GetSplit(int* split, int* page) const = 0;
  virtual void SetUseDirectDraw(int on) = 0;
  virtual int GetUseDirectDraw() const = 0;
  // The engine's mouse record, which a display with a window writes from its mouse events and
  // the network client reads. A display without a window ignores it.
  virtual void SetMouseRecord(net::MouseRecord*) {}
};

// The label drawn over each cell: whether it shows, the time in it, its colours and font.
class VideoLabels {
 public:
  virtual ~VideoLabels() = default;

  virtual void SetShowLabels(int on) = 0;
  virtual void SetShowTime(int on) = 0;
  virtual int GetShowTime() const = 0;
  virtual void SetTimeFormat(const char* format) = 0;
  virtual std::string GetTimeFormat() const = 0;
  virtual void SetTextColour(Colour c) = 0;
  virtual void SetOutlineColour(Colour c) = 0;
  virtual void SetLabelFont(int height, int width, int weight, int italic, const std::string& face) = 0;
};

// A Player-mode AVI capture: the display composes the shown cells into the writer's frames.
class VideoExport {
 public:
  virtual ~VideoExport() = default;

  virtual void SetExportMode(int on) = 0;
  // The engine's AVI writer, into which the display writes the composed frames.
  virtual void SetAviWriter(avi::AviWriter* writer) = 0;
};

// A still of the video area as it is shown, to the clipboard and a BMP file.
class StillCapture {
 public:
  virtual ~StillCapture() = default;

  virtual bool CaptureStill(const std::string& path) = 0;
};

// Everything the engine needs of the split-screen video window; each caller that needs only
// a part takes the part's interface.
class VideoDisplay : public VideoDrawing, public VideoLabels, public VideoExport, public StillCapture {};

}  // namespace orvane::engine
