#include "display/video_window.h"

#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "codec/colour_convert.h"
#include "display/gl_back_end.h"
#include "display/gl_window.h"
#include "display/renderer_check.h"
#include "display/label_text.h"
#include "display/mouse_input.h"
#include "platform/clock.h"

namespace orvane::display {

namespace {

constexpr size_t kYuvBufferBytes = 640 * 272 * 3 / 2;  // 261,120
constexpr size_t kExportBufferBytes = 720 * 576 * 3;   // 1,244,160
// Pictures an export on the OpenGL path may have waiting for the user-interface thread.
constexpr size_t kExportQueueLength = 32;

bool AcceptedSize(int width, int height) {
  return (width == 320 || width == 640) && (height == 112 || height == 136 || height == 224 || height == 272);
}

// Black is the colour the label machinery treats as "none", so a black colour is drawn as (5, 5, 5).
engine::Colour NotBlack(engine::Colour c) {
  if (c.red == 0 && c.green == 0 && c.blue == 0) return {5, 5, 5};
  return c;
}

QColor ToQColor(engine::Colour c) { return QColor(c.red, c.green, c.blue); }

}  // namespace

VideoWindow::VideoWindow(QWidget* parent) : QWidget(parent) {
  // Every picture buffer exists from the start; the media path allocates nothing per picture.
  for (auto& buffer : yuv_) {
    buffer.reset(new uint8_t[kYuvBufferBytes]);
    // A black picture: luma 0, chroma 128.
    std::memset(buffer.get(), 0, 640 * 272);
    std::memset(buffer.get() + 640 * 272, 128, kYuvBufferBytes - 640 * 272);
  }
  frameWidth_.fill(640);
  frameHeight_.fill(224);
  SetLabelFont(16, 0, 500, 0, "Verdana");
  codec::BuildColourTables();
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  raster_.Resize(width(), height());
  rendererListener_ = AddRendererListener([this] { RunOnUiThread(&VideoWindow::RendererAnswered); });
}

VideoWindow::~VideoWindow() {
  RemoveRendererListener(rendererListener_);
  std::lock_guard<std::recursive_mutex> g(lock_);
  ReleaseSurfaces();
  // The context goes before its window, which the container (a child widget) takes with it.
  gl_.reset();
}

bool VideoWindow::Create(platform::WindowMessageSink* parent, const engine::Rect& rect) {
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    parentSink_ = parent;
  }
  setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  show();
  return true;
}

void VideoWindow::SetChannelCount(int count) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  layout_.channelCount = std::clamp(count, 0, kMaxChannels);
}

void VideoWindow::SetShowLabels(int on) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  showLabels_ = on;
}

void VideoWindow::SetEngineMode(int mode) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  engineMode_ = mode;
}

void VideoWindow::LayoutLocked() {
  if (layout_.channelCount == 0) return;
  layout_.Layout(raster_.BackImage().width(), raster_.BackImage().height());
}

LabelStyle VideoWindow::Style() const {
  return {labelFont_, ToQColor(outlineColour_), ToQColor(textColour_)};
}

void VideoWindow::DrawCellLabel(PresentationBackEnd& backEnd, Target target, int channel,
                                const engine::Rect& cell, const stream::FrameTime& t, bool always) {
  if (!always && !showLabels_) return;
  const auto c = static_cast<size_t>(channel);
  const int x = cell.left + 4, y = cell.top + 2;
  // What is left of the cell right of the label's start, less the outline's pixel.
  const int room = cell.right - x - 1;
  // A label's text changes at most once a second: it is made, and fitted to its cell, only then.
  LabelCacheEntry& entry = labelCache_[target == Target::Back ? 0 : 1][c];
  const bool same = entry.valid && entry.formatVersion == labelFormatVersion_ && entry.cellWidth == room &&
                    entry.showTime == showTime_ && entry.hasPicture == hasPicture_[c] &&
                    entry.time.year == t.year && entry.time.month == t.month && entry.time.day == t.day &&
                    entry.time.hour == t.hour && entry.time.minute == t.minute &&
                    entry.time.second == t.second;
  if (!same) {
    const QString text = QString::fromLocal8Bit(
        LabelText(channel, t, showTime_ != 0, hasPicture_[c] != 0, timeFormat_).c_str());
    entry = {t, showTime_, hasPicture_[c], labelFormatVersion_, room, text, FitLabelFont(labelFont_, text, room),
             true};
  }
  backEnd.DrawLabel(target, cell, x, y, entry.text, {entry.font, ToQColor(outlineColour_), ToQColor(textColour_)});
}

bool VideoWindow::ShowFrame(int channel, const stream::FrameTime& time, const uint8_t* picture, int width,
                            int height) {
  std::unique_lock<std::recursive_mutex> g(lock_);
  // An export composes its frames on whichever path draws: it neither changes the user's choice
  // nor makes a context on this thread.
  if (channel < 0 || channel >= layout_.channelCount || picture == nullptr || !AcceptedSize(width, height))
    return false;
  const auto c = static_cast<size_t>(channel);
  frameWidth_[c] = width;
  frameHeight_[c] = height;
  hasPicture_[c] = 1;
  std::memcpy(yuv_[c].get(), picture, codec::PictureBytes(width, height));
  frameTime_[c] = time;

  if (directDrawActive_ && !OnUiThread()) {
    // The OpenGL context is the user-interface thread's: the picture is handed over.
    if (ExportApplies()) {
      // Every picture reaches the export in order; a full queue waits for the user-interface
      // thread, but never for long: that thread may itself be waiting for this one to end.
      if (exportQueue_.empty()) {
        exportQueue_.resize(kExportQueueLength);
        for (auto& q : exportQueue_) q.data.reset(new uint8_t[kYuvBufferBytes]);
      }
      queueSpace_.wait_for(g, std::chrono::seconds(1), [this] {
        return queueCount_ < exportQueue_.size() || !directDrawActive_ || !ExportApplies();
      });
    }
    if (directDrawActive_) {
      if (ExportApplies() && queueCount_ < exportQueue_.size()) {
        QueuedPicture& q = exportQueue_[(queueHead_ + queueCount_) % exportQueue_.size()];
        q.channel = channel;
        q.width = width;
        q.height = height;
        q.time = time;
        std::memcpy(q.data.get(), picture, codec::PictureBytes(width, height));
        ++queueCount_;
      } else {
        handedOver_ |= 1u << channel;
      }
      RequestPresent();
      return true;
    }
  }
  if (directDrawActive_) return ShowFrameGl(channel);
  DrawPicture(raster_, channel, yuv_[c].get(), width, height, time);
  return true;
}

VideoWindow::Drawn VideoWindow::DrawPicture(PresentationBackEnd& backEnd, int channel, const uint8_t* picture,
                                            int width, int height, const stream::FrameTime& time) {
  if (!backEnd.LoadPicture(picture, width, height)) return Drawn::LoadFailed;
  LayoutLocked();
  if (!layout_.IsVisible(channel)) return Drawn::NotVisible;
  const engine::Rect& cell = layout_.cellRect[static_cast<size_t>(channel)];
  if (!backEnd.StretchPicture(Target::Back, cell)) return Drawn::StretchFailed;
  DrawCellLabel(backEnd, Target::Back, channel, cell, time, false);
  ExportStep(backEnd, channel, time);
  RequestPresent();
  return Drawn::Shown;
}

bool VideoWindow::ExportApplies() const {
  return exportMode_ && engineMode_ == 1 && exportWriter_ != nullptr && !exportBuffer_.empty();
}

void VideoWindow::ExportStep(PresentationBackEnd& backEnd, int channel, const stream::FrameTime& time) {
  if (!ExportApplies()) return;
  const avi::BitmapInfoHeader& format = exportWriter_->GetFormat();
  const int w = format.biWidth, h = std::abs(format.biHeight);
  if (w <= 0 || h <= 0 || static_cast<size_t>(w) * static_cast<size_t>(h) * 3 > exportBuffer_.size()) return;
  if (!backEnd.EnsureExportFrame(w, h)) return;
  const uint32_t bit = 1u << channel;
  // Frames whose time ran out before this picture show the composition as it stands, so the
  // video keeps the capture's time and its sound's whatever pace the channels come at.
  if (const uint64_t due = exportPacing_.FramesDue(platform::CurrentTimeSource().NowMs()); due != 0) {
    WriteExportFrames(backEnd, due);
    exportDrawnMask_ = 0;
  }
  LayoutCells(w, h, layout_.channelCount, layout_.split, layout_.page, exportCellRect_, exportCellVisible_);
  const engine::Rect& cell = exportCellRect_[static_cast<size_t>(channel)];
  backEnd.StretchPicture(Target::Export, cell);
  DrawCellLabel(backEnd, Target::Export, channel, cell, time, true);
  exportDrawnMask_ |= bit;
}

bool VideoWindow::WriteExportFrames(PresentationBackEnd& backEnd, uint64_t count) {
  if (!backEnd.ReadExportFrame(exportBuffer_.data())) return true;  // this frame is dropped
  for (; count > 0; --count) {
    // After a refused write the capture is over: its owner stops it and says why.
    if (exportWriter_->WriteVideo(exportBuffer_.data(), 1) != avi::AviStatus::kDone) return false;
  }
  return true;
}

void VideoWindow::FinishExport(uint32_t nowMs) {
  if (!ExportApplies()) return;
  // A capture in which no picture came writes nothing, and so leaves no file.
  const bool pending = exportDrawnMask_ != 0;
  if (!pending && exportPacing_.Written() == 0) return;
  const uint64_t due = exportPacing_.FramesAtEnd(nowMs, pending);
  if (due == 0) return;
  if (directDrawActive_ && gl_ && gl_->HasExportFrame()) {
    // OpenGL is drawn on the user-interface thread only.
    if (!OnUiThread() || !gl_->Begin()) return;
    WriteExportFrames(*gl_, due);
    gl_->End();
  } else if (!raster_.ExportImage().isNull()) {
    WriteExportFrames(raster_, due);
  }
  exportDrawnMask_ = 0;
}

bool VideoWindow::RedrawAll() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (!OnUiThread() && (directDrawActive_ || (recreateSurfaces_ && GlWanted()))) {
    // OpenGL is drawn on the user-interface thread only.
    redrawHandedOver_ = true;
    RequestPresent();
    return true;
  }
  if ((directDrawActive_ || (recreateSurfaces_ && useDirectDraw_)) && !(gl_ && gl_->HasSurfaces()))
    BuildSurfaces();
  if (directDrawActive_) return RedrawAllGl();
  return RedrawAllRaster();
}

bool VideoWindow::DrawAllCells(PresentationBackEnd& backEnd, bool fillEmptyCells) {
  LayoutLocked();
  const bool exporting = ExportApplies() && backEnd.HasExportFrame();
  if (exporting) {
    const int w = backEnd.ExportWidth(), h = backEnd.ExportHeight();
    backEnd.Fill(Target::Export, {0, 0, w, h}, Qt::black);
    LayoutCells(w, h, layout_.channelCount, layout_.split, layout_.page, exportCellRect_, exportCellVisible_);
  }
  for (int i = 0; i < layout_.channelCount; ++i) {
    if (!layout_.IsVisible(i)) continue;
    const auto c = static_cast<size_t>(i);
    const engine::Rect& cell = layout_.cellRect[c];
    if (!hasPicture_[c]) {
      if (fillEmptyCells) backEnd.Fill(Target::Back, cell, Qt::black);
    } else {
      if (!backEnd.LoadPicture(yuv_[c].get(), frameWidth_[c], frameHeight_[c])) return false;
      backEnd.StretchPicture(Target::Back, cell);
      if (exporting) {
        backEnd.StretchPicture(Target::Export, exportCellRect_[c]);
        DrawCellLabel(backEnd, Target::Export, i, exportCellRect_[c], frameTime_[c], true);
      }
    }
    DrawCellLabel(backEnd, Target::Back, i, cell, frameTime_[c], false);
  }
  return true;
}

bool VideoWindow::RedrawAllRaster() {
  DrawAllCells(raster_, true);
  RequestPresent();
  return true;
}

void VideoWindow::Clear() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  clearing_ = 1;
  hasPicture_.fill(0);
  exportDrawnMask_ = 0;
  RedrawAll();
  clearing_ = 0;
}

bool VideoWindow::SetSplit(int split, int page) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (!layout_.SetSplit(split, page)) return false;
  LayoutLocked();
  if (directDrawActive_ || (recreateSurfaces_ && useDirectDraw_)) {
    recreateSurfaces_ = 1;
    BuildSurfaces();
  }
  RedrawAll();
  return true;
}

void VideoWindow::GetSplit(int* split, int* page) const {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (split) *split = layout_.split;
  if (page) *page = layout_.page;
}

void VideoWindow::SetShowTime(int on) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  showTime_ = on;
}

int VideoWindow::GetShowTime() const {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return showTime_;
}

void VideoWindow::SetTimeFormat(const char* format) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  timeFormat_ = format ? format : "";
  ++labelFormatVersion_;
}

std::string VideoWindow::GetTimeFormat() const {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return timeFormat_;
}

void VideoWindow::SetTextColour(engine::Colour c) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  textColour_ = NotBlack(c);
}

void VideoWindow::SetOutlineColour(engine::Colour c) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  outlineColour_ = NotBlack(c);
}

void VideoWindow::SetLabelFont(int height, int width, int weight, int italic, const std::string& face) {
  QFont font(QString::fromStdString(face));
  if (height != 0) font.setPixelSize(std::abs(height));
  if (weight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
  font.setItalic(italic != 0);
  if (width > 0 && height != 0) font.setStretch(std::clamp(width * 200 / std::abs(height), 1, 4000));
  std::lock_guard<std::recursive_mutex> g(lock_);
  labelFont_ = font;
  ++labelFormatVersion_;
}

int VideoWindow::GetUseDirectDraw() const {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return useDirectDraw_;
}

void VideoWindow::SetExportMode(int on) {
  // The capture starts and ends when asked, not when a picture being drawn lets go of the lock.
  const uint32_t now = platform::CurrentTimeSource().NowMs();
  std::lock_guard<std::recursive_mutex> g(lock_);
  // Pictures handed over before the export ends still belong to it.
  if (!on && queueCount_ > 0 && OnUiThread()) DrawHandedOver();
  if (!on && exportMode_) FinishExport(now);
  exportMode_ = on;
  if (on) {
    exportPacing_.Start(exportWriter_ != nullptr ? exportWriter_->GetRate() : 1, now);
    if (exportBuffer_.empty()) exportBuffer_.resize(kExportBufferBytes);
    std::fill(exportBuffer_.begin(), exportBuffer_.end(), 0);
    // A new capture starts from a black frame and an empty one: nothing of the last capture
    // may reach its first frame.
    exportDrawnMask_ = 0;
    raster_.ClearExportFrame();
    if (OnUiThread()) ClearGlExportFrame();
  }
  queueSpace_.notify_all();
}

void VideoWindow::ClearExportDrawnMask() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  exportDrawnMask_ = 0;
}

void VideoWindow::SetAviWriter(avi::AviWriter* writer) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  exportWriter_ = writer;
}

void VideoWindow::SetMouseRecord(net::MouseRecord* record) {
  mouse_ = record != nullptr ? record : &ownMouseRecord_;
}

int VideoWindow::ChannelCount() const {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return layout_.channelCount;
}

SplitLayout VideoWindow::Layout() const {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return layout_;
}

bool VideoWindow::DirectDrawActive() const {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return directDrawActive_ != 0;
}

void VideoWindow::ForceSurfaceFormatForTesting(int code) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  forcedSurfaceFormat_ = code;
}

void VideoWindow::RequestPresent() {
  // Pictures may come far faster than the screen repaints: one request waits at a time.
  if (repaintPending_.exchange(true)) return;
  QMetaObject::invokeMethod(this, "PresentNow", Qt::QueuedConnection);
}

void VideoWindow::PresentNow() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  bool presented = false;
  if (directDrawActive_ || handedOver_ != 0 || queueCount_ != 0 || redrawHandedOver_) {
    DrawHandedOver();
    presented = directDrawActive_ && gl_ && gl_->Begin() && gl_->Present();
    if (presented) NoteFirstPicture();
  }
  // Cleared only now, under the lock: the drawing above asks for a present itself, and a picture
  // handed over after this point asks again.
  repaintPending_.store(false);
  if (!presented) update();
}

void VideoWindow::paintEvent(QPaintEvent*) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  QPainter painter(this);
  painter.drawImage(0, 0, raster_.BackImage());
  NoteFirstPicture();
}

void VideoWindow::NoteFirstPicture() {
  // For measuring launch to first picture from outside: ORVANE_TRACE_FIRST_PICTURE makes the
  // first presentation that holds a picture print the wall-clock time (ns) on standard error.
  static bool noted = std::getenv("ORVANE_TRACE_FIRST_PICTURE") == nullptr;
  if (noted || std::find(hasPicture_.begin(), hasPicture_.end(), 1) == hasPicture_.end()) return;
  noted = true;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::fprintf(stderr, "first picture %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
}

void VideoWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The first picture goes out through raster; making the OpenGL window and context (loading the
  // driver, compiling its shaders) waits until the event loop has had its turn.
  QTimer::singleShot(0, this, [this] {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (isVisible() && recreateSurfaces_ && GlWanted() && BuildSurfaces()) RedrawAll();
  });
}

void VideoWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (width() <= 0 || height() <= 0) return;
  raster_.Resize(width(), height());
  if (glContainer_ != nullptr) glContainer_->setGeometry(rect());
  LayoutLocked();
  if (directDrawActive_ || (recreateSurfaces_ && useDirectDraw_)) {
    recreateSurfaces_ = 1;
    BuildSurfaces();
  }
  RedrawAll();
}

namespace {
int MoveFlags(const QMouseEvent* event) {
  int flags = 0;
  if (event->buttons() & Qt::LeftButton) flags |= kMouseLeft;
  if (event->buttons() & Qt::RightButton) flags |= kMouseRight;
  if (event->buttons() & Qt::MiddleButton) flags |= kMouseMiddle;
  if (event->modifiers() & Qt::ShiftModifier) flags |= kMouseShift;
  if (event->modifiers() & Qt::ControlModifier) flags |= kMouseControl;
  return flags;
}
}  // namespace

void VideoWindow::ApplyMouse(int kind, QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  ApplyMouseEvent(*mouse_, static_cast<MouseEvent>(kind), p.x(), p.y(), MoveFlags(event), width(), height());
}

void VideoWindow::mouseMoveEvent(QMouseEvent* event) {
  ApplyMouse(static_cast<int>(MouseEvent::Move), event);
}

void VideoWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) ApplyMouse(static_cast<int>(MouseEvent::LeftDown), event);
  QWidget::mousePressEvent(event);
}

void VideoWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) ApplyMouse(static_cast<int>(MouseEvent::LeftUp), event);
  QWidget::mouseReleaseEvent(event);
}

void VideoWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    ApplyMouse(static_cast<int>(MouseEvent::RightDoubleClick), event);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  ApplyMouse(static_cast<int>(MouseEvent::LeftDoubleClick), event);
  const QPoint p = event->position().toPoint();
  int split = 0, page = 0;
  bool target;
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    target = layout_.ToggleTarget(p.x(), p.y(), &split, &page);
  }
  if (target) SetSplit(split, page);
  if (parentSink_ != nullptr) parentSink_->PostWindowMessage(platform::MSG_SPLIT_CHANGED, 0, 0);
}

}  // namespace orvane::display
