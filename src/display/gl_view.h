// The OpenGL view that covers the video window while the OpenGL path is in use. It makes the
// drawing context (shared with its own) when its context is ready, and presents the back
// surface in one draw. Mouse events pass through to the video window.
#pragma once

#include <QOpenGLFunctions>
#include <QOpenGLWidget>

#include "display/gl_back_end.h"

namespace orvane::display {

class VideoWindow;

class GlView : public QOpenGLWidget, protected QOpenGLFunctions {
 public:
  explicit GlView(VideoWindow* window);
  ~GlView() override;

  // Draws `texture` (rows top line first) over the whole view.
  void PresentTexture(GLuint texture);

 protected:
  void initializeGL() override;
  void paintGL() override;

 private:
  VideoWindow* window_;
  GlQuadPainter quads_;
  bool quadsMade_ = false;
};

}  // namespace orvane::display
