#include "display/gl_window.h"

#include <QCoreApplication>
#include <QExposeEvent>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QWidget>

namespace orvane::display {

GlWindow::GlWindow(QWidget* forwardTo, std::function<void()> exposed)
    : forwardTo_(forwardTo), exposed_(std::move(exposed)) {
  setSurfaceType(QSurface::OpenGLSurface);
  QSurfaceFormat format = QSurfaceFormat::defaultFormat();
  format.setDepthBufferSize(0);
  format.setStencilBufferSize(0);
  // Pictures are paced by the recording, not by the screen's refresh: a swap never waits.
  format.setSwapInterval(0);
  setFormat(format);
}

QOpenGLContext* GlWindow::MakeContext() {
  create();
  if (handle() == nullptr) return nullptr;
  auto* context = new QOpenGLContext;
  context->setFormat(requestedFormat());
  if (!context->create()) {
    delete context;
    return nullptr;
  }
  return context;
}

void GlWindow::exposeEvent(QExposeEvent*) {
  if (isExposed() && exposed_) exposed_();
}

bool GlWindow::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      // The window covers the video window exactly, so positions need no mapping.
      if (forwardTo_ != nullptr) QCoreApplication::sendEvent(forwardTo_, event);
      return true;
    default:
      return QWindow::event(event);
  }
}

}  // namespace orvane::display
