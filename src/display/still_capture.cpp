// Still capture: the pixels the user sees in the window, to the clipboard and a BMP file.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cerrno>

#include "display/dib_file.h"
#include "display/video_window.h"

namespace orvane::display {

namespace {

// The window's area as it is on the screen, overlapping windows included, where the platform
// lets us read the screen; a null image elsewhere.
QImage GrabFromScreen(QWidget& window) {
  if (QGuiApplication::platformName() != QLatin1String("xcb") || !window.isVisible()) return {};
  QScreen* screen = window.screen();
  if (screen == nullptr) return {};
  const QPoint origin = window.mapToGlobal(QPoint(0, 0));
  const QImage shot =
      screen->grabWindow(0, origin.x(), origin.y(), window.width(), window.height()).toImage();
  if (shot.size() != window.size()) return {};
  return shot;
}

}  // namespace

bool VideoWindow::CaptureStill(const std::string& path) {
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  QImage image = GrabFromScreen(*this);
  if (image.isNull()) image = grab().toImage();
  bool saved = false;
  int error = EIO;
  if (!image.isNull()) {
    image = image.convertToFormat(QImage::Format_RGB32);
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setImage(image);
    const std::vector<uint8_t> dib =
        MakeDib32(image.constBits(), image.width(), image.height(), static_cast<int>(image.bytesPerLine()));
    errno = 0;
    saved = WriteBmpFromDib(path, dib);
    if (!saved && errno != 0) error = errno;
  }
  QGuiApplication::restoreOverrideCursor();
  // A file that could not be written is the caller's to report, with the system's reason.
  if (!saved) errno = error;
  return saved;
}

}  // namespace orvane::display
