// The video window's OpenGL path: whether it can be had, building and releasing its surfaces,
// drawing through them, and presenting.
#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPainter>
#include <QThread>

#include "display/gl_back_end.h"
#include "display/gl_view.h"
#include "display/video_window.h"

namespace orvane::display {

namespace {

// Whether this process can draw with OpenGL from a worker thread. Asked once, on the user-
// interface thread when the first window is made; a platform without OpenGL (Qt's offscreen
// platform, a broken driver) answers no and every window draws through the raster path.
bool OpenGlUsable() {
  static const bool usable = [] {
    if (!QOpenGLContext::supportsThreadedOpenGL()) return false;
    QOpenGLContext probe;
    if (!probe.create()) return false;
    QOffscreenSurface surface;
    surface.setFormat(probe.format());
    surface.create();
    if (!surface.isValid() || !probe.makeCurrent(&surface)) return false;
    probe.doneCurrent();
    // The drawing context is made current by whichever thread holds the window's lock.
    QCoreApplication::setAttribute(Qt::AA_DontCheckOpenGLContextThreadAffinity);
    return true;
  }();
  return usable;
}

}  // namespace

void VideoWindow::OnUiThread(void (VideoWindow::*step)()) {
  if (QThread::currentThread() == thread()) {
    (this->*step)();
    return;
  }
  QMetaObject::invokeMethod(this, [this, step] { (this->*step)(); }, Qt::QueuedConnection);
}

void VideoWindow::EnsureGlView() {
  if (glView_ == nullptr) {
    glView_ = new GlView(this);
    glView_->setGeometry(rect());
  }
  SyncGlView();
}

void VideoWindow::SyncGlView() {
  if (glView_ == nullptr) return;
  bool wanted;
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    wanted = useDirectDraw_ && !glFailed_ && (directDrawActive_ || recreateSurfaces_);
  }
  glView_->setVisible(wanted);
  if (!wanted) update();
}

void VideoWindow::GlViewReady(QOpenGLContext* drawing, QOffscreenSurface* surface) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (drawing == nullptr) {
    glFailed_ = true;
    directDrawActive_ = 0;
    recreateSurfaces_ = 0;
    OnUiThread(&VideoWindow::SyncGlView);
    RedrawAll();
    return;
  }
  gl_ = std::make_unique<GlBackEnd>(drawing, surface);
  if (useDirectDraw_ && recreateSurfaces_) BuildSurfaces();
  RedrawAll();
}

bool VideoWindow::BuildSurfaces() {
  if (!OpenGlUsable() || !useDirectDraw_ || glFailed_) {
    directDrawActive_ = 0;
    return false;
  }
  if (!recreateSurfaces_ && !directDrawActive_) return false;
  if (!gl_) {
    // The view's context comes with the view; until it is there the raster path draws.
    recreateSurfaces_ = 1;
    directDrawActive_ = 0;
    OnUiThread(&VideoWindow::EnsureGlView);
    return false;
  }
  recreateSurfaces_ = 0;
  directDrawActive_ = 0;
  bool built = false;
  if (gl_->Begin()) {
    gl_->Release();
    const int code = forcedSurfaceFormat_ != 0 ? forcedSurfaceFormat_ : gl_->ContextSurfaceFormat();
    built = code != 0 && raster_.BackImage().width() > 0 && raster_.BackImage().height() > 0 &&
            gl_->Build(raster_.BackImage().width(), raster_.BackImage().height(), code);
    if (!built) gl_->Release();
    gl_->End();
  }
  directDrawActive_ = built ? 1 : 0;
  OnUiThread(&VideoWindow::SyncGlView);
  return built;
}

void VideoWindow::ReleaseSurfaces() {
  if (gl_ && gl_->Begin()) {
    gl_->Release();
    gl_->End();
  }
}

bool VideoWindow::ShowFrameGl(int channel) {
  const auto c = static_cast<size_t>(channel);
  if (!gl_ || !gl_->Begin()) {
    // A lost context: rebuilding finds out whether it can be had again, else raster from now.
    if (!BuildSurfaces()) RedrawAllRaster();
    return false;
  }
  if (!gl_->HasSurfaces()) {
    gl_->End();
    if (!BuildSurfaces()) RedrawAllRaster();
    return false;
  }
  if (!gl_->LoadPicture(yuv_[c].get(), frameWidth_[c], frameHeight_[c])) {
    // The surfaces go; the next picture rebuilds them, as the path is still active.
    gl_->Release();
    gl_->End();
    return false;
  }
  LayoutLocked();
  if (!layout_.IsVisible(channel)) {
    gl_->End();
    return true;
  }
  const engine::Rect& cell = layout_.cellRect[c];
  if (!gl_->StretchPicture(Target::Back, cell)) {
    gl_->Release();
    gl_->End();
    BuildSurfaces();
    RedrawAll();
    return false;
  }
  DrawCellLabel(*gl_, Target::Back, channel, cell, false);
  ExportStep(*gl_, channel);
  gl_->End();
  RequestPresent();
  return true;
}

bool VideoWindow::RedrawAllGl() {
  if (!gl_->Begin()) {
    directDrawActive_ = 0;
    OnUiThread(&VideoWindow::SyncGlView);
    return RedrawAllRaster();
  }
  LayoutLocked();
  const bool exporting = ExportApplies() && gl_->HasExportFrame();
  if (exporting) {
    gl_->Fill(Target::Export, {0, 0, gl_->ExportWidth(), gl_->ExportHeight()}, Qt::black);
    LayoutCells(gl_->ExportWidth(), gl_->ExportHeight(), layout_.channelCount, layout_.split, layout_.page,
                exportCellRect_, exportCellVisible_);
  }
  for (int i = 0; i < layout_.channelCount; ++i) {
    if (!layout_.IsVisible(i)) continue;
    const auto c = static_cast<size_t>(i);
    const engine::Rect& cell = layout_.cellRect[c];
    if (!hasPicture_[c]) {
      if (clearing_) gl_->Fill(Target::Back, cell, Qt::black);
    } else {
      if (!gl_->LoadPicture(yuv_[c].get(), frameWidth_[c], frameHeight_[c])) {
        // No video surface: this and every other cell go through the raster path.
        gl_->End();
        directDrawActive_ = 0;
        OnUiThread(&VideoWindow::SyncGlView);
        return RedrawAllRaster();
      }
      gl_->StretchPicture(Target::Back, cell);
      if (exporting) {
        gl_->StretchPicture(Target::Export, exportCellRect_[c]);
        DrawCellLabel(*gl_, Target::Export, i, exportCellRect_[c], true);
      }
    }
    DrawCellLabel(*gl_, Target::Back, i, cell, false);
  }
  gl_->End();
  RequestPresent();
  return true;
}

void VideoWindow::PaintGlView(GlView& view) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (directDrawActive_ && gl_ && gl_->BackTexture() != 0) {
    gl_->WaitForDrawing(*view.context());
    view.PresentTexture(gl_->BackTexture());
    return;
  }
  // Until the surfaces are there, the view shows what the raster path drew.
  QPainter painter(&view);
  painter.drawImage(0, 0, raster_.BackImage());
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
    OnUiThread(&VideoWindow::SyncGlView);
    RedrawAllRaster();
  }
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

QImage VideoWindow::BackSurfaceImage() const {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (directDrawActive_ && gl_ && gl_->Begin()) {
    QImage image = gl_->ReadBack();
    gl_->End();
    return image;
  }
  return raster_.BackImage().copy();
}

QImage VideoWindow::ExportFrameImage() const {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (directDrawActive_ && gl_ && gl_->HasExportFrame() && gl_->Begin()) {
    const int w = gl_->ExportWidth(), h = gl_->ExportHeight();
    std::vector<uint8_t> bottomUp(static_cast<size_t>(w) * h * 3);
    const bool ok = gl_->ReadExportFrame(bottomUp.data());
    gl_->End();
    if (!ok) return {};
    QImage image(w, h, QImage::Format_BGR888);
    for (int y = 0; y < h; ++y)
      std::memcpy(image.scanLine(y), bottomUp.data() + static_cast<size_t>(h - 1 - y) * w * 3, static_cast<size_t>(w) * 3);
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

}  // namespace orvane::display
