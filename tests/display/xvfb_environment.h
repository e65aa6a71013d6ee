// The X server the OpenGL tests run on (see xvfb_environment.cpp).
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace orvane::test {

// Why there is no X server for the tests, or "" when there is one.
std::string& XServerReason();

}  // namespace orvane::test

// Skips the test where no X server could be started.
#define ORVANE_REQUIRE_X_SERVER()                                                   \
  do {                                                                              \
    if (!orvane::test::XServerReason().empty())                                     \
      GTEST_SKIP() << "no X server for the OpenGL path: " << orvane::test::XServerReason(); \
  } while (0)
