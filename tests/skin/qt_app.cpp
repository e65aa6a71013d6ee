/*
 * Registers a QtEnvironment with googletest as a global environment, so it is set up before any
 * test runs.
 */
#include "support/qt_environment.h"

namespace {
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new orvane::test::QtEnvironment);
}  // namespace
