// The manifest as JSON: what one export writes, another version's reader and Python's json
// module read back the same; anything that is not a manifest is refused with a reason, never
// half-read.
#include "evidence/manifest.h"

#include <gtest/gtest.h>

#include "support/find_program.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace {

using namespace orvane::test;

// The fields hold what JSON writing must escape: quotes, backslashes and a tab in strings, and a
// source size of 2^40 (1099511627776), which does not fit in 32 bits.
evidence::Manifest Sample() {
  evidence::Manifest m;
  m.version = "2.81";
  m.commandLine = "qrf export 'a b.QRF' --channels 0,3 --out \"x\"\\y";
  m.sourcePath = "/cases/2026\t01/a b.QRF";
  m.sourceSize = 1ull << 40;
  m.from = "2026-01-01 00:00:01";
  m.created = "2026-12-13T10:00:00Z";
  evidence::ManifestOutput o;
  o.path = "ch01_2026-01-01_00-00-01.mkv";
  o.kind = "video";
  o.channels = {0, 3};
  o.size = 123456789;
  o.sha256 = std::string(64, 'a');
  o.firstTime = "2026-01-01 00:00:01";
  o.lastTime = "2026-01-01 00:00:02";
  o.pictures = 2;
  o.frames = 27;
  o.rate = 27;
  // Each entry is tab-separated; the Python check below splits the first one on tabs and expects
  // its third field to be 640x272.
  o.pictureMd5 = {"0\t0\t640x272\t" + std::string(32, 'b'), "4\t-\t-\trejected"};
  // The second output differs in kind and path, so the reader must keep the two outputs apart
  // rather than repeat the first.
  m.outputs = {o, o};
  m.outputs[1].kind = "native";
  m.outputs[1].path = "/elsewhere/span.QRF";
  return m;
}

TEST(Manifest, RoundTripsThroughOurReaderAndPythons) {
  const evidence::Manifest m = Sample();
  const std::string json = evidence::ManifestToJson(m);
  evidence::Manifest back;
  std::string error;
  ASSERT_TRUE(evidence::ManifestFromJson(json, &back, &error)) << error;
  // Writing out what was read must give the same text byte for byte, which catches any field lost
  // or changed on reading.
  EXPECT_EQ(evidence::ManifestToJson(back), json);
  EXPECT_EQ(back.sourcePath, m.sourcePath);
  EXPECT_EQ(back.sourceSize, m.sourceSize);
  ASSERT_EQ(back.outputs.size(), 2u);
  EXPECT_EQ(back.outputs[0].pictureMd5, m.outputs[0].pictureMd5);
  EXPECT_EQ(back.outputs[0].channels, m.outputs[0].channels);

  const std::string python = FindProgram("python3");
  // Without python3 the rest is skipped rather than failed; our own round trip has already been
  // checked above.
  if (python.empty()) GTEST_SKIP() << "python3 is not installed";
  TempDir dir;
  WriteText(dir.File("m.json"), json);
  const CommandResult r =
      RunCommand({python, "-c",
                  "import json,sys; m=json.load(open(sys.argv[1])); o=m['outputs'][0];"
                  "print(m['schema'], m['source']['path'], m['source']['size'], m['command_line']);"
                  "print(o['channels'], o['picture_md5'][0].split('\\t')[2], o['size'])",
                  dir.File("m.json")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Python must print schema 1 and the path, size and command line exactly, so the escaping is
  // checked against a reader other than our own.
  EXPECT_EQ(r.out, "1 " + m.sourcePath + " 1099511627776 " + m.commandLine + "\n[0, 3] 640x272 123456789\n");
}

TEST(Manifest, WhatIsNotAManifestIsRefused) {
  const std::string good = evidence::ManifestToJson(Sample());
  // Each case pairs bad input with its description; every one must fail and leave an error text,
  // from deep nesting of 100000 brackets to bytes after a complete manifest.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "empty"},
      {good.substr(0, good.size() / 2), "cut short"},
      {"[1, 2]", "an array"},
      {"{\"outputs\": []}", "no schema"},
      {"{\"schema\": 2, \"outputs\": []}", "a later schema"},
      {"{\"schema\": 1}", "no outputs"},
      {"{\"schema\": 1, \"outputs\": [{\"path\": \"x\", \"size\": 1}]}", "an output without its hash"},
      {"{\"schema\": 1, \"outputs\": [\"x\"]}", "an output that is no object"},
      {std::string(100000, '[') + std::string(100000, ']'), "nested beyond reason"},
      {"{\"schema\": 1, \"outputs\": [], \"x\": \"\\u12\"}", "a broken escape"},
      {good + "x", "trailing bytes"},
  };
  for (const auto& [text, what] : cases) {
    evidence::Manifest m;
    std::string error;
    EXPECT_FALSE(evidence::ManifestFromJson(text, &m, &error)) << what;
    EXPECT_FALSE(error.empty()) << what;
  }
}

}  // namespace
