// One QApplication for the whole test program, made on first use (widgets need it).
#pragma once

#include <QApplication>

namespace orvane::test {

inline QApplication& QtApp() {
  static int argc = 1;
  static char name[] = "test_skin";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

}  // namespace orvane::test
