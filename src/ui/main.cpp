// orvane-viewer [FILE] [/IP:ADDRESS /PORT:N]
#include <QApplication>
#include <cstdlib>

#include "ui/application.h"

int main(int argc, char** argv) {
  // SDL would turn SIGINT and SIGTERM into events of its own that nobody here reads, and the
  // program could then not be stopped by them.
  ::setenv("SDL_NO_SIGNAL_HANDLERS", "1", 0);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Orvane Viewer"));
  QStringList arguments = QApplication::arguments();
  if (!arguments.isEmpty()) arguments.removeFirst();
  return orvane::ui::Application::Run(arguments);
}
