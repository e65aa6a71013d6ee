// What the engine needs of the split-screen video window.
//
// The viewer's window implements this with Qt; tests, benchmarks and tools use the
// headless display. Calls come from the user-interface thread and, for ShowFrame, from the
// engine's worker thread: an implementation guards its drawing with its own lock.
#pragma once

#include <cstdint>
#include <string>

#include "avi/avi_writer.h"
#include "net/mouse_record.h"
#include "platform/window_messages.h"
#include "stream/frame_time.h"

namespace orvane::engine {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct Colour {
  uint8_t red = 0, green = 0, blue = 0;
};

class VideoDisplay {
 public:
  virtual ~VideoDisplay() = default;

  // Creates the window as a visible child of the main window.
  virtual bool Create(platform::WindowMessageSink* parent, const Rect& rect) = 0;
  virtual void SetChannelCount(int count) = 0;
  virtual void SetShowLabels(int on) = 0;
  virtual void SetEngineMode(int mode) = 0;
  // Shows one decoded planar 4:2:0 picture of `width` x `height` in the channel's cell.
  virtual bool ShowFrame(int channel, const stream::FrameTime& time, const uint8_t* picture, int width,
                         int height) = 0;
  // Forgets every picture and repaints.
  virtual void Clear() = 0;

  virtual bool SetSplit(int split, int page) = 0;
  virtual void GetSplit(int* split, int* page) const = 0;
  virtual void SetShowTime(int on) = 0;
  virtual int GetShowTime() const = 0;
  virtual void SetTimeFormat(const char* format) = 0;
  virtual std::string GetTimeFormat() const = 0;
  virtual void SetTextColour(Colour c) = 0;
  virtual void SetOutlineColour(Colour c) = 0;
  virtual void SetLabelFont(int height, int width, int weight, int italic, const std::string& face) = 0;
  virtual void SetUseDirectDraw(int on) = 0;
  virtual int GetUseDirectDraw() const = 0;
  virtual void SetExportMode(int on) = 0;
  virtual bool CaptureStill(const std::string& path) = 0;
  // The engine's AVI writer, into which the display writes the composed frames of a
  // Player-mode export.
  virtual void SetAviWriter(avi::AviWriter* writer) = 0;
  // The engine's mouse record, which a display with a window writes from its mouse events and
  // the network client reads. A display without a window ignores it.
  virtual void SetMouseRecord(net::MouseRecord*) {}
};

}  // namespace orvane::engine
