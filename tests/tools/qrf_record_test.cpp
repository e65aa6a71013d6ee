// qrf record against dvr-sim on loopback.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/dvr_sim_process.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace orvane::test {
namespace {

const std::string kQrf = ORVANE_QRF_PATH;

// qrf with QRF_PASSWORD set in its environment.
CommandResult Record(const std::string& password, std::vector<std::string> args) {
  setenv("QRF_PASSWORD", password.c_str(), 1);
  args.insert(args.begin(), {kQrf, "record"});
  CommandResult r = RunCommand(args);
  unsetenv("QRF_PASSWORD");
  return r;
}

TEST(QrfRecord, RecordsPlaysBackAndLogsOut) {
  TempDir dir;
  Sim sim({"--port", "0", "--fps", "25", "--key-interval", "2"});
  const std::string out = dir.File("live.QRF");
  const CommandResult r = Record("secret", {"127.0.0.1", std::to_string(sim.port), "--out", out, "--seconds", "2"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_TRUE(std::filesystem::exists(out));
  EXPECT_EQ(std::filesystem::file_size(out) % 4096, 0u);
  const CommandResult decoded = RunCommand({kQrf, "decode", out, "--framemd5"});
  ASSERT_EQ(decoded.exitCode, 0);
  const auto lines = Lines(decoded.out);
  EXPECT_GE(lines.size(), 2u) << "pictures from the first key picture on (few on a slow machine)";
  for (const auto& line : lines) EXPECT_EQ(line.find("rejected"), std::string::npos) << line;
  bool logout = false;
  for (const auto& line : sim.LinesUntil("disconnect\t")) logout = logout || line.rfind("logout\t", 0) == 0;
  EXPECT_TRUE(logout);
}

TEST(QrfRecord, RefusedEndedAndUnansweredSessions) {
  TempDir dir;
  {
    Sim sim({"--port", "0"});
    const CommandResult r =
        Record("wrong", {"127.0.0.1", std::to_string(sim.port), "--out", dir.File("a.QRF"), "--seconds", "3"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Incorrect password.\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("a.QRF")));
  }
  {
    Sim sim({"--port", "0", "--end-after", "700", "--key-interval", "3"});
    const std::string out = dir.File("b.QRF");
    const CommandResult r = Record("secret", {"127.0.0.1", std::to_string(sim.port), "--out", out, "--seconds", "5"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Disconnected by server.\n");
    ASSERT_TRUE(std::filesystem::exists(out)) << "the file is completed";
    EXPECT_EQ(std::filesystem::file_size(out) % 4096, 0u);
  }
  {
    Sim sim({"--port", "0", "--slow-login", "3000"});
    const CommandResult r =
        Record("secret", {"127.0.0.1", std::to_string(sim.port), "--out", dir.File("c.QRF"), "--seconds", "1"});
    EXPECT_EQ(r.exitCode, 1) << "no login within the time";
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
  }
}

TEST(QrfRecord, ThroughTheLookupService) {
  TempDir dir;
  Sim sim({"--port", "0", "--ddns-port", "0", "--ddns-name", "SHOP"});
  const auto second = sim.NextLine();
  ASSERT_TRUE(second && second->rfind("ddns-port\t", 0) == 0);
  const std::string ddns = "127.0.0.1:" + second->substr(10);
  const std::string out = dir.File("d.QRF");
  const CommandResult r = Record("secret", {"--ddns", ddns, "--name", "SHOP", "--out", out, "--seconds", "1"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(out));
}

TEST(QrfRecord, BadInvocations) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"127.0.0.1", "8841", "--out", "x.QRF", "--seconds", "1", "--password", "secret"},
           {"127.0.0.1", "--out", "x.QRF", "--seconds", "1"},
           {"127.0.0.1", "99999", "--out", "x.QRF", "--seconds", "1"},
           {"127.0.0.1", "8841", "--seconds", "1"},
           {"127.0.0.1", "8841", "--out", "x.QRF"},
           {"--ddns", "127.0.0.1", "--name", "A", "--out", "x.QRF", "--seconds", "1"},
           {"--ddns", "127.0.0.1:1800", "--out", "x.QRF", "--seconds", "1"},
       }) {
    const CommandResult r = Record("", args);
    EXPECT_EQ(r.exitCode, 2) << args[0] << " " << args[1];
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
  }
}

}  // namespace
}  // namespace orvane::test
