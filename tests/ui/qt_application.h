// One QApplication for the whole test program, made on first use.
#pragma once

#include <QApplication>

namespace orvane::test {

inline QApplication& QtApplication() {
  static int argc = 1;
  static char name[] = "test_ui";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

}  // namespace orvane::test
