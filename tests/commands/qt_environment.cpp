#include "support/qt_environment.h"

// One QApplication around all the tests of this program.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new orvane::test::QtEnvironment);
