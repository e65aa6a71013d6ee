// The video window's OpenGL path: whether it is wanted, its window and context, building and
// releasing its surfaces, drawing what workers handed over, and presenting. Everything that
// touches OpenGL here runs on the user-interface thread.
#include <QMetaObject>
#include <QOpenGLContext>
#include <QThread>
#include <cstring>

#include "display/gl_back_end.h"
#include "display/gl_window.h"
#include "display/renderer_check.h"
#include "display/video_window.h"
#include "platform/clock.h"

namespace orvane::display {

bool VideoWindow::OnUiThread() const { return QThread::currentThread() == thread(); }

void VideoWindow::RunOnUiThread(void (VideoWindow::*step)()) {
  if (OnUiThread()) {
    (this->*step)();
    return;
  }
  QMetaObject::invokeMethod(this, [this, step] { (this->*step)(); }, Qt::QueuedConnection);
}

bool VideoWindow::GlWanted() const { return useDirectDraw_ && !glFailed_ && OpenGlPermitted(); }

void VideoWindow::EnsureGlWindow() {
  if (gl_ || glFailed_) return;
  if (glWindow_ == nullptr) {
    glWindow_ = new GlWindow(this, [this] { PresentNow(); });
    glContainer_ = QWidget::createWindowContainer(glWindow_, this);
    glContainer_->setGeometry(rect());
  }
  // Shown first, so that the native window is made inside the container at its size; it is
  // hidden again at once if the surfaces cannot be built.
  glContainer_->show();
  QOpenGLContext* context = glWindow_->MakeContext();
  if (context == nullptr) {
    glFailed_ = true;
    return;
  }
  gl_ = std::make_unique<GlBackEnd>(context, glWindow_);
}

void VideoWindow::SyncGlWindow() {
  if (glContainer_ == nullptr) return;
  bool active;
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    active = directDrawActive_ != 0;
  }
  // Hidden, the native window costs nothing and the raster path shows through.
  glContainer_->setVisible(active);
  if (!active) update();
}

void VideoWindow::RendererAnswered() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (directDrawActive_ || !GlWanted()) return;
  recreateSurfaces_ = 1;
  if (BuildSurfaces()) RedrawAll();
}

bool VideoWindow::BuildSurfaces() {
  if (!GlWanted()) {
    directDrawActive_ = 0;
    if (glContainer_ != nullptr) RunOnUiThread(&VideoWindow::SyncGlWindow);
    return false;
  }
  if (!recreateSurfaces_ && !directDrawActive_) return false;
  if (!OnUiThread()) {
    // Built where the context lives; until then the path in use stays as it is.
    recreateSurfaces_ = 1;
    redrawHandedOver_ = true;
    RequestPresent();
    return false;
  }
  if (raster_.BackImage().width() <= 0 || raster_.BackImage().height() <= 0 || !isVisible()) {
    // Not on the screen yet: the native window would be made outside its place. Showing or
    // sizing the window builds them.
    recreateSurfaces_ = 1;
    return false;
  }
  EnsureGlWindow();
  recreateSurfaces_ = 0;
  directDrawActive_ = 0;
  bool built = false;
  if (gl_ && gl_->Begin()) {
    gl_->Release();
    const int code = forcedSurfaceFormat_ != 0 ? forcedSurfaceFormat_ : gl_->ContextSurfaceFormat();
    built = code != 0 && raster_.BackImage().width() > 0 && raster_.BackImage().height() > 0 &&
            gl_->Build(raster_.BackImage().width(), raster_.BackImage().height(), code);
    if (!built) gl_->Release();
    gl_->End();
  }
  directDrawActive_ = built ? 1 : 0;
  SyncGlWindow();
  return built;
}

void VideoWindow::ReleaseSurfaces() {
  if (gl_ && OnUiThread() && gl_->Begin()) {
    gl_->Release();
    gl_->End();
  }
}

bool VideoWindow::ShowFrameGl(int channel) {
  const auto c = static_cast<size_t>(channel);
  if (!gl_ || !gl_->Begin() || !gl_->HasSurfaces()) {
    // A lost context or surfaces gone: rebuilding finds out whether they can be had again, else
    // raster from now.
    if (!BuildSurfaces()) RedrawAllRaster();
    return false;
  }
  switch (DrawPicture(*gl_, channel, yuv_[c].get(), frameWidth_[c], frameHeight_[c], frameTime_[c],
                      platform::CurrentTimeSource().NowMs())) {
    case Drawn::LoadFailed:
      // The surfaces go; the next picture rebuilds them, as the path is still active.
      gl_->Release();
      return false;
    case Drawn::StretchFailed:
      gl_->Release();
      BuildSurfaces();
      RedrawAll();
      return false;
    default:
      return true;
  }
}

void VideoWindow::DrawHandedOver() {
  const bool redraw = redrawHandedOver_;
  redrawHandedOver_ = false;
  if (!directDrawActive_ || !gl_) {
    // The raster path took over; it draws from the stored pictures.
    handedOver_ = 0;
    queueCount_ = 0;
    queueSpace_.notify_all();
    if (redraw) RedrawAll();
    return;
  }
  bool failed = !gl_->Begin() || !gl_->HasSurfaces();
  // The export's pictures first, in the order they came; then the newest picture of every other
  // channel that came.
  while (!failed && queueCount_ > 0) {
    QueuedPicture& q = exportQueue_[queueHead_];
    const Drawn drawn = DrawPicture(*gl_, q.channel, q.data.get(), q.width, q.height, q.time, q.shownMs);
    failed = drawn == Drawn::LoadFailed || drawn == Drawn::StretchFailed;
    queueHead_ = (queueHead_ + 1) % exportQueue_.size();
    --queueCount_;
  }
  queueSpace_.notify_all();
  for (int i = 0; !failed && handedOver_ != 0 && i < kMaxChannels; ++i) {
    const uint32_t bit = 1u << i;
    if (!(handedOver_ & bit)) continue;
    handedOver_ &= ~bit;
    const auto c = static_cast<size_t>(i);
    const Drawn drawn = DrawPicture(*gl_, i, yuv_[c].get(), frameWidth_[c], frameHeight_[c], frameTime_[c],
                                     platform::CurrentTimeSource().NowMs());
    failed = drawn == Drawn::LoadFailed || drawn == Drawn::StretchFailed;
  }
  if (failed) {
    // As for a picture drawn here: the surfaces are rebuilt and every cell redrawn, by raster
    // where they cannot be had.
    handedOver_ = 0;
    queueCount_ = 0;
    if (gl_->Begin()) gl_->Release();
    recreateSurfaces_ = 1;
    BuildSurfaces();
    RedrawAll();
    return;
  }
  if (redraw) RedrawAll();
}

bool VideoWindow::RedrawAllGl() {
  if (!gl_->Begin()) {
    directDrawActive_ = 0;
    SyncGlWindow();
    return RedrawAllRaster();
  }
  if (!DrawAllCells(*gl_, clearing_ != 0)) {
    gl_->End();
    if (gl_->VideoCreationFailed()) {
      // No video surface at this size: the raster path draws this and every other cell.
      directDrawActive_ = 0;
      SyncGlWindow();
      return RedrawAllRaster();
    }
    // A failed fill: present what there is.
  }
  gl_->End();
  RequestPresent();
  return true;
}

void VideoWindow::SetUseDirectDraw(int on) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (on) {
    recreateSurfaces_ = 1;
    useDirectDraw_ = on;
    if (BuildSurfaces()) RedrawAll();
  } else {
    directDrawActive_ = 0;
    ReleaseSurfaces();
    useDirectDraw_ = 0;
    RunOnUiThread(&VideoWindow::SyncGlWindow);
    RedrawAllRaster();
  }
  queueSpace_.notify_all();
}

void VideoWindow::InjectGlFailureForTesting(int kind) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (!gl_) return;
  if (kind == 1) gl_->lostForTesting = true;
  if (kind == 2) ++gl_->failUploadsForTesting;
  if (kind == 3) ++gl_->failStretchesForTesting;
}

void VideoWindow::ClearGlExportFrame() {
  if (gl_ && gl_->HasExportFrame() && gl_->Begin()) {
    gl_->Fill(Target::Export, {0, 0, gl_->ExportWidth(), gl_->ExportHeight()}, Qt::black);
    gl_->End();
  }
}

int VideoWindow::SurfaceFormat() const {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return directDrawActive_ && gl_ ? gl_->Format() : 0;
}

bool VideoWindow::HasOpenGlObjects() const {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return glWindow_ != nullptr || gl_ != nullptr;
}

QString VideoWindow::PresentationText() const {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (glFailed_ && useDirectDraw_ && !directDrawActive_) return QStringLiteral("In use: raster (OpenGL failed)");
  return display::PresentationText(directDrawActive_ != 0, useDirectDraw_);
}

QImage VideoWindow::BackSurfaceImage() const {
  std::lock_guard<std::recursive_mutex> g(lock_);
  auto* self = const_cast<VideoWindow*>(this);
  if (OnUiThread() && directDrawActive_) self->DrawHandedOver();
  if (OnUiThread() && directDrawActive_ && gl_ && gl_->Begin()) {
    QImage image = gl_->ReadBack();
    gl_->End();
    return image;
  }
  return raster_.BackImage().copy();
}

QImage VideoWindow::ExportFrameImage() const {
  std::lock_guard<std::recursive_mutex> g(lock_);
  auto* self = const_cast<VideoWindow*>(this);
  if (OnUiThread() && directDrawActive_) self->DrawHandedOver();
  if (OnUiThread() && directDrawActive_ && gl_ && gl_->HasExportFrame() && gl_->Begin()) {
    const int w = gl_->ExportWidth(), h = gl_->ExportHeight();
    std::vector<uint8_t> bottomUp(static_cast<size_t>(w) * h * 3);
    const bool ok = gl_->ReadExportFrame(bottomUp.data());
    gl_->End();
    if (!ok) return {};
    QImage image(w, h, QImage::Format_BGR888);
    for (int y = 0; y < h; ++y)
      std::memcpy(image.scanLine(y), bottomUp.data() + static_cast<size_t>(h - 1 - y) * w * 3,
                  static_cast<size_t>(w) * 3);
    return image;
  }
  return raster_.ExportImage().copy();
}

int VideoWindow::VideoSurfaceCreations() const {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return gl_ ? gl_->videoCreations : 0;
}

int VideoWindow::BackSurfaceCreations() const {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return gl_ ? gl_->backCreations : 0;
}

bool VideoWindow::DrawsWithFixedPipeline() const {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return gl_ && gl_->FixedPipeline();
}

}  // namespace orvane::display
