// Temporary file names for the encoder tests: unique per process, so that tests running in
// parallel (and other checkouts sharing the temporary directory) never meet.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace orvane::codec::encode {

inline std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "encode_" + std::to_string(::getpid()) + "_" + name;
}

}  // namespace orvane::codec::encode
