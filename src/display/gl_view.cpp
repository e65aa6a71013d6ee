/*
 * Shows the back surface inside a Qt OpenGL widget laid over the video window, with mouse events
 * passing through to the window. Once the widget's context exists, it builds its quad painter and
 * a second context that shares its objects, plus an offscreen surface to make that context current
 * on. It hands both to the window, or nulls if any step failed. Painting is delegated back to the
 * window, which can call PresentTexture.
 */
#include "display/gl_view.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>

#include "display/video_window.h"

namespace orvane::display {

GlView::GlView(VideoWindow* window) : QOpenGLWidget(window), window_(window) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

GlView::~GlView() {
  makeCurrent();
  quads_.Destroy();
  doneCurrent();
}

void GlView::initializeGL() {
  initializeOpenGLFunctions();
  quadsMade_ = quads_.Create();
  // The drawing context lives with the video window's lock, on whichever thread draws.
  auto* drawing = new QOpenGLContext;
  drawing->setFormat(context()->format());
  drawing->setShareContext(context());
  auto* surface = new QOffscreenSurface(nullptr, nullptr);
  surface->setFormat(context()->format());
  surface->create();
  if (!quadsMade_ || !drawing->create() || !drawing->shareContext() || !surface->isValid()) {
    delete drawing;
    delete surface;
    window_->GlViewReady(nullptr, nullptr);
    return;
  }
  window_->GlViewReady(drawing, surface);
}

void GlView::PresentTexture(GLuint texture) {
  const qreal ratio = devicePixelRatioF();
  const int w = static_cast<int>(width() * ratio), h = static_cast<int>(height() * ratio);
  quads_.Draw(*this, texture, {0, 0, w, h}, w, h, true, false);
}

void GlView::paintGL() { window_->PaintGlView(*this); }

}  // namespace orvane::display
