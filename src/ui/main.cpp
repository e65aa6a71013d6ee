// orvane-viewer [FILE] [/IP:ADDRESS /PORT:N], orvane-viewer --version
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/renderer_check.h"
#include "ui/application.h"
#include "version.h"

int main(int argc, char** argv) {
  // Answered before Qt starts, so that it works without a display. Only alone: anything else
  // on the command line is a file or a connection, as always.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("orvane-viewer %s\n", ORVANE_RELEASE);
    return std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
  }
  // Started as the renderer check of another viewer: answer it and end.
  int checkStatus = 0;
  if (orvane::display::AnswerRendererCheck(argc, argv, &checkStatus)) return checkStatus;
  // SDL would turn SIGINT and SIGTERM into events of its own that nobody here reads, and the
  // program could then not be stopped by them.
  ::setenv("SDL_NO_SIGNAL_HANDLERS", "1", 0);
  // The OpenGL path's native window must not turn its sibling widgets into native windows.
  QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Orvane Viewer"));
  // Raster draws until the check answers; OpenGL only where the renderer is not software.
  orvane::display::StartRendererCheck(QCoreApplication::applicationFilePath());
  QStringList arguments = QApplication::arguments();
  if (!arguments.isEmpty()) arguments.removeFirst();
  return orvane::ui::Application::Run(arguments);
}
