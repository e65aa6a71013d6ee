// The split-screen video window of the viewer.
//
// Use: the main window constructs a VideoWindow as a child widget, gives it to the
// PlaybackEngine constructor (which hands it the engine's AVI writer and mouse record) and
// passes its WindowMessageSink to the engine's Initialise; Initialise calls Create, which
// records the sink and the geometry and shows the widget. A double-click that changes the split
// posts MSG_SPLIT_CHANGED through that sink.
//
//   auto* video = new orvane::display::VideoWindow(mainWindow);
//   orvane::engine::PlaybackEngine engine(video);
//   engine.Initialise(&sink, {0, 0, 640, 448}, 5, 5, 16, 16000, 16);
//
// ShowFrame may be called from any thread. Drawing never touches the widget off the user-
// interface thread. On the raster path a picture is drawn at once into a back image under one
// recursive lock, and the window asks for a repaint; requests made before the repaint runs are
// one repaint. On the OpenGL path the context belongs to the user-interface thread: a worker
// hands its picture over (the stored picture, and while an export runs a copy in a queue, so
// that every picture reaches the export in order) and the user-interface thread draws what was
// handed over, then presents, once per turn. Both paths run the same drawing loop.
//
// With "Use DirectDraw" set the OpenGL path is used where the renderer check allows it (see
// renderer_check.h: not on a software renderer) and a context can be made; otherwise, and after
// any failure of it, the raster path draws. The setting itself keeps the user's choice.
#pragma once

#include <QWidget>

#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "avi/export_pacing.h"
#include "display/back_end.h"
#include "display/raster_back_end.h"
#include "display/split_layout.h"
#include "engine/video_display.h"

namespace orvane::display {

class GlBackEnd;
class GlWindow;

class VideoWindow : public QWidget, public engine::VideoDisplay {
  Q_OBJECT

 public:
  explicit VideoWindow(QWidget* parent = nullptr);
  ~VideoWindow() override;

  bool Create(platform::WindowMessageSink* parent, const engine::Rect& rect) override;
  void SetChannelCount(int count) override;
  void SetShowLabels(int on) override;
  void SetEngineMode(int mode) override;
  bool ShowFrame(int channel, const stream::FrameTime& time, const uint8_t* picture, int width,
                 int height) override;
  void Clear() override;
  bool SetSplit(int split, int page) override;
  void GetSplit(int* split, int* page) const override;
  void SetShowTime(int on) override;
  int GetShowTime() const override;
  void SetTimeFormat(const char* format) override;
  std::string GetTimeFormat() const override;
  void SetTextColour(engine::Colour c) override;
  void SetOutlineColour(engine::Colour c) override;
  void SetLabelFont(int height, int width, int weight, int italic, const std::string& face) override;
  void SetUseDirectDraw(int on) override;
  int GetUseDirectDraw() const override;
  void SetExportMode(int on) override;
  bool CaptureStill(const std::string& path) override;
  void SetAviWriter(avi::AviWriter* writer) override;
  void SetMouseRecord(net::MouseRecord* record) override;

  // Redraws every visible cell from the stored pictures.
  bool RedrawAll();
  // Forgets which channels are in the export frame being collected (a new capture starts).
  void ClearExportDrawnMask();

  // --- State for the user interface and tests ---
  int ChannelCount() const;
  SplitLayout Layout() const;  // a copy, taken under the lock
  // Whether the OpenGL surfaces exist and are in use.
  bool DirectDrawActive() const;
  // Whether any OpenGL object of this window exists (its native window and context).
  bool HasOpenGlObjects() const;
  // For people: which path draws now.
  QString PresentationText() const;
  // The pixel layout code (1-5) of the OpenGL surfaces, 0 when none.
  int SurfaceFormat() const;
  // Makes the next build of the OpenGL surfaces use layout `code` (1-5) whatever the context
  // offers; any other code stands for a framebuffer no layout fits (the raster path draws);
  // 0 returns to the context's own.
  void ForceSurfaceFormatForTesting(int code);
  // What the window would show now: the back surface read back as a 32-bit image (pictures
  // handed over to the user-interface thread are drawn first, when called there).
  QImage BackSurfaceImage() const;
  // The export frame being collected, 24-bit (raster path) or read back (OpenGL path).
  QImage ExportFrameImage() const;
  // Tests only: 1 the OpenGL context reads as lost from now on, 2 the next upload of a picture
  // fails, 3 the next stretch into the back surface fails.
  void InjectGlFailureForTesting(int kind);
  // How often the OpenGL video and back surfaces were (re)created.
  int VideoSurfaceCreations() const;
  int BackSurfaceCreations() const;
  // Whether the OpenGL path draws its rectangles with the fixed pipeline (not a GLSL program).
  bool DrawsWithFixedPipeline() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  // What drawing one picture came to.
  enum class Drawn { Shown, NotVisible, LoadFailed, StretchFailed };

  void ApplyMouse(int kind, QMouseEvent* event);
  void LayoutLocked();
  LabelStyle Style() const;
  void DrawCellLabel(PresentationBackEnd& backEnd, Target target, int channel, const engine::Rect& cell,
                     const stream::FrameTime& time, bool always);
  bool ExportApplies() const;
  // `shownMs`: when the picture was shown, on the process clock; the export places it by that.
  void ExportStep(PresentationBackEnd& backEnd, int channel, const stream::FrameTime& time, uint32_t shownMs);
  // The drawing loop both back ends share: one picture into its cell, its label and the export.
  Drawn DrawPicture(PresentationBackEnd& backEnd, int channel, const uint8_t* picture, int width, int height,
                    const stream::FrameTime& time, uint32_t shownMs);
  // Every visible cell from the stored pictures. False: a picture could not be loaded (the
  // OpenGL path then leaves the rest to raster or to the next redraw).
  bool DrawAllCells(PresentationBackEnd& backEnd, bool fillEmptyCells);
  // Writes `count` copies of the export frame as it stands; false when the writer refused one.
  bool WriteExportFrames(PresentationBackEnd& backEnd, uint64_t count);
  // The capture ends at `nowMs`: the frames that make the video as long as the capture.
  void FinishExport(uint32_t nowMs);
  void RequestPresent();
  // Invoked by name from workers: nothing of theirs passes through Qt's event queue but the call.
  Q_INVOKABLE void PresentNow();
  bool OnUiThread() const;
  void NoteFirstPicture();
  bool BuildSurfaces();
  void ReleaseSurfaces();
  bool ShowFrameGl(int channel);
  bool RedrawAllRaster();
  bool RedrawAllGl();
  // Whether the OpenGL path is wanted now: the user's choice, the renderer check, no failure.
  bool GlWanted() const;
  // The OpenGL window on the user-interface thread: made when the path is first wanted, shown
  // while it is in use.
  void EnsureGlWindow();
  void SyncGlWindow();
  void RunOnUiThread(void (VideoWindow::*step)());
  // The renderer check answered: take the OpenGL path if it is now allowed.
  void RendererAnswered();
  // On the user-interface thread: draws what workers handed over, then presents.
  void DrawHandedOver();
  void QueueForExport(int channel, const stream::FrameTime& time, const uint8_t* picture, int width, int height);
  void ClearGlExportFrame();

  mutable std::recursive_mutex lock_;
  SplitLayout layout_;
  CellRects exportCellRect_{};
  CellFlags exportCellVisible_{};
  std::array<int, kMaxChannels> hasPicture_{};
  std::array<stream::FrameTime, kMaxChannels> frameTime_{};
  std::array<int, kMaxChannels> frameWidth_{};
  std::array<int, kMaxChannels> frameHeight_{};
  std::array<std::unique_ptr<uint8_t[]>, kMaxChannels> yuv_;
  int showTime_ = 1;
  int showLabels_ = 0;
  int engineMode_ = 0;
  int clearing_ = 0;
  std::string timeFormat_ = "%Y/%m/%d %H:%M:%S";
  engine::Colour outlineColour_{20, 20, 20};
  engine::Colour textColour_{255, 255, 128};
  QFont labelFont_;
  struct LabelCacheEntry {
    stream::FrameTime time{};
    int showTime = 0;
    int hasPicture = 0;
    uint32_t formatVersion = 0;
    int cellWidth = 0;
    QString text;
    QFont font;  // the label font, smaller where the text would not fit the cell
    bool valid = false;
  };
  // One per channel for the window's cells, one for the export frame's.
  std::array<std::array<LabelCacheEntry, kMaxChannels>, 2> labelCache_{};
  uint32_t labelFormatVersion_ = 0;  // changes with the time format and the font

  // Presentation.
  RasterBackEnd raster_;
  std::unique_ptr<GlBackEnd> gl_;
  GlWindow* glWindow_ = nullptr;
  QWidget* glContainer_ = nullptr;
  int rendererListener_ = 0;
  // Handed over by workers, drawn by the user-interface thread: channels whose stored picture
  // is new, and whether everything is to be redrawn.
  uint32_t handedOver_ = 0;
  bool redrawHandedOver_ = false;
  // While an export runs on the OpenGL path: the pictures in the order they came.
  struct QueuedPicture {
    int channel = 0, width = 0, height = 0;
    stream::FrameTime time{};
    uint32_t shownMs = 0;  // when the worker showed it: the export's time for it
    std::unique_ptr<uint8_t[]> data;
  };
  std::vector<QueuedPicture> exportQueue_;
  size_t queueHead_ = 0, queueCount_ = 0;
  std::condition_variable_any queueSpace_;
  int useDirectDraw_ = 1;
  int recreateSurfaces_ = 1;
  int directDrawActive_ = 0;
  int forcedSurfaceFormat_ = 0;
  bool glFailed_ = false;  // the view's context could not be used: raster for good
  std::atomic<bool> repaintPending_{false};

  // Export.
  int exportMode_ = 0;
  uint32_t exportDrawnMask_ = 0;  // channels composed since the last frame written
  avi::ExportPacing exportPacing_;
  std::vector<uint8_t> exportBuffer_;
  avi::AviWriter* exportWriter_ = nullptr;

  platform::WindowMessageSink* parentSink_ = nullptr;
  net::MouseRecord ownMouseRecord_;
  net::MouseRecord* mouse_ = &ownMouseRecord_;
};

}  // namespace orvane::display
