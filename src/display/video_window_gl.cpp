// The video window's OpenGL path: building and releasing the surfaces, and drawing through them.
#include "display/video_window.h"

namespace orvane::display {

bool VideoWindow::BuildSurfaces() {
  directDrawActive_ = 0;
  recreateSurfaces_ = 0;
  return false;
}

void VideoWindow::ReleaseSurfaces() { directDrawActive_ = 0; }

bool VideoWindow::ShowFrameGl(int) { return false; }

bool VideoWindow::RedrawAllGl() { return false; }

void VideoWindow::GlViewReady(bool) {}

void VideoWindow::PresentNow() { update(); }

void VideoWindow::SetUseDirectDraw(int on) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (on) {
    recreateSurfaces_ = 1;
    useDirectDraw_ = on;
    BuildSurfaces();
  } else {
    directDrawActive_ = 0;
    ReleaseSurfaces();
    useDirectDraw_ = 0;
  }
}

int VideoWindow::SurfaceFormat() const { return 0; }

QImage VideoWindow::BackSurfaceImage() const {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return raster_.BackImage().copy();
}

QImage VideoWindow::ExportFrameImage() const {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return raster_.ExportImage().copy();
}

int VideoWindow::VideoSurfaceCreations() const { return 0; }
int VideoWindow::BackSurfaceCreations() const { return 0; }

}  // namespace orvane::display
