// The native child window the OpenGL path presents into. It sits over the video window inside
// a widget container and has a context of its own, made and used on the user-interface thread
// only. Unlike an OpenGL widget it does not make Qt compose the whole top-level window with
// OpenGL, which on a software renderer costs more than all the drawing. Mouse input goes on to
// the video window underneath, in the same coordinates.
#pragma once

#include <QWindow>
#include <functional>

class QOpenGLContext;
class QWidget;

namespace orvane::display {

class GlWindow : public QWindow {
 public:
  // `forwardTo` receives the mouse events; `exposed` runs whenever the window becomes visible
  // on the screen and needs its picture.
  GlWindow(QWidget* forwardTo, std::function<void()> exposed);

  // Creates the native window and a context for it; null when OpenGL cannot be had.
  QOpenGLContext* MakeContext();

 protected:
  void exposeEvent(QExposeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QWidget* forwardTo_;
  std::function<void()> exposed_;
};

}  // namespace orvane::display
