// Recordings made by our encoder for tests that play them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "codec/encode/synth.h"
#include "support/temp_dir.h"

namespace orvane::test {

// Writes the recording Synthesize makes from `o` into `dir` under `name` and returns its path even
// when something failed. A file that cannot be opened and a status other than kOk are recorded as
// non-fatal failures. The sink reports a short fwrite as false.
inline std::string Synth(const TempDir& dir, const std::string& name, codec::encode::SynthOptions o) {
  const std::string path = dir.File(name);
  FILE* f = std::fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  std::string error;
  codec::encode::SynthSummary summary;
  const auto status = codec::encode::Synthesize(
      o, [&](const uint8_t* d, size_t n) { return std::fwrite(d, 1, n, f) == n; }, &summary, &error);
  std::fclose(f);
  EXPECT_EQ(status, codec::encode::SynthStatus::kOk) << error;
  return path;
}

}  // namespace orvane::test
