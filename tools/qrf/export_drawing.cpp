#include "export_drawing.h"

#ifdef QRF_HAVE_VIEWER_DRAWING
#include <QGuiApplication>
#include <cstdlib>

#include "display/export_composer.h"
#endif

namespace qrf {

std::unique_ptr<evidence::ExportComposer> MakeExportDrawing(std::string* why) {
#ifdef QRF_HAVE_VIEWER_DRAWING
  (void)why;
  if (QGuiApplication::instance() == nullptr) {
    // Pictures are drawn in memory only: the offscreen platform needs no display, whatever
    // DISPLAY or QT_QPA_PLATFORM say.
    static char name[] = "qrf";
    static char platform[] = "-platform";
    static char offscreen[] = "offscreen";
    static char* args[] = {name, platform, offscreen, nullptr};
    static int count = 3;
    static QGuiApplication* application = new QGuiApplication(count, args);
    (void)application;
  }
  return std::make_unique<orvane::display::ExportComposer>();
#else
  *why = "--mosaic and --burn-time need the viewer's drawing, which this build of qrf lacks";
  return nullptr;
#endif
}

}  // namespace qrf
