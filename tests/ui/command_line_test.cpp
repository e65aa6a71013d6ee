#include "ui/command_line.h"

#include <gtest/gtest.h>

namespace orvane::ui {
namespace {

TEST(CommandLine, FileOptionsAndQuotes) {
  const struct {
    std::vector<std::string> args;
    std::string file, address, port;
    bool connect;
  } cases[] = {
      {{}, "", "", "", false},
      {{"/data/rec.QRF"}, "/data/rec.QRF", "", "", false},
      // A path with spaces arrives as one argument, or quoted in a single one.
      {{"/data/my rec.QRF"}, "/data/my rec.QRF", "", "", false},
      {{"\"/data/my rec.QRF\""}, "/data/my rec.QRF", "", "", false},
      // Both options: the whole text is still offered as a file first.
      {{"/IP:127.0.0.1", "/PORT:8841"}, "/IP:127.0.0.1 /PORT:8841", "127.0.0.1", "8841", true},
      {{"/PORT:9000", "/IP:dvr.local"}, "/PORT:9000 /IP:dvr.local", "dvr.local", "9000", true},
      // One option alone does nothing more.
      {{"/IP:127.0.0.1"}, "/IP:127.0.0.1", "127.0.0.1", "", false},
      {{"/PORT:8841"}, "/PORT:8841", "", "8841", false},
      {{"/IP:", "/PORT:1"}, "/IP: /PORT:1", "", "1", false},
  };
  for (const auto& c : cases) {
    const CommandLine r = ParseCommandLine(c.args);
    EXPECT_EQ(r.file, c.file);
    EXPECT_EQ(r.address, c.address) << c.file;
    EXPECT_EQ(r.port, c.port) << c.file;
    EXPECT_EQ(r.connectPending, c.connect) << c.file;
  }
}

TEST(CommandLine, LongTextsAreCutWithoutSplittingCharacters) {
  const CommandLine r = ParseCommandLine({std::string(2000, 'a'), "/IP:" + std::string(40, 'b') + "ü", "/PORT:1"});
  EXPECT_EQ(r.file.size(), CommandLine::kMaxFile);
  EXPECT_EQ(r.address, std::string(31, 'b'));
  const CommandLine u = ParseCommandLine({"/IP:" + std::string(30, 'c') + "ü"});
  EXPECT_EQ(u.address, std::string(30, 'c'));  // the two-byte character would not fit whole
  EXPECT_EQ(LeadingNumber("8841"), 8841);
  EXPECT_EQ(LeadingNumber("80x"), 80);
  EXPECT_EQ(LeadingNumber("x80"), 0);
  EXPECT_EQ(LeadingNumber(""), 0);
  EXPECT_EQ(LeadingNumber("99999999999"), 0x7FFFFFFF);
}

}  // namespace
}  // namespace orvane::ui
