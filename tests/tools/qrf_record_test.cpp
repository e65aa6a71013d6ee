// qrf record against dvr-sim on loopback.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "net/loopback_peer.h"
#include "support/dvr_sim_process.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace orvane::test {
namespace {

// The qrf executable under test, whose path is fixed when the test is built.
const std::string kQrf = ORVANE_QRF_PATH;

// qrf with QRF_PASSWORD set in its environment.
// A run that waits for --seconds where it should fail at once is killed well before then.
CommandResult Record(const std::string& password, std::vector<std::string> args, int limitSeconds = 300) {
  // The password is placed in this process's environment for the child to see, overwriting any
  // earlier value; unsetenv afterwards keeps it out of later commands.
  setenv("QRF_PASSWORD", password.c_str(), 1);
  args.insert(args.begin(), {kQrf, "record"});
  RunOptions options;
  // Any run longer than this limit is killed and counts as a failure.
  options.timeoutSeconds = limitSeconds;
  CommandResult r = RunCommand(args, options);
  unsetenv("QRF_PASSWORD");
  return r;
}

TEST(QrfRecord, RecordsPlaysBackAndLogsOut) {
  TempDir dir;
  // Port 0 lets the simulator choose a free port, which is then read from sim.port.
  Sim sim({"--port", "0", "--fps", "25", "--key-interval", "2"});
  const std::string out = dir.File("live.QRF");
  const CommandResult r = Record("secret", {"127.0.0.1", std::to_string(sim.port), "--out", out, "--seconds", "2"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_TRUE(std::filesystem::exists(out));
  // Even when --seconds cuts the session short, the recording must consist of whole 4096-byte
  // blocks.
  EXPECT_EQ(std::filesystem::file_size(out) % 4096, 0u);
  const CommandResult decoded = RunCommand({kQrf, "decode", out, "--framemd5"});
  ASSERT_EQ(decoded.exitCode, 0);
  const auto lines = Lines(decoded.out);
  EXPECT_GE(lines.size(), 2u) << "pictures from the first key picture on (few on a slow machine)";
  for (const auto& line : lines) EXPECT_EQ(line.find("rejected"), std::string::npos) << line;
  bool logout = false;
  // Reads the simulator's log up to its disconnect line; rfind(..., 0) == 0 checks for a
  // "logout\t" prefix, so a logout must come before the disconnect.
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
    // With a wrong password, stderr holds exactly two lines: the viewer's message and qrf's
    // reason. No output file may be left behind.
    EXPECT_EQ(r.err, "Incorrect password.\nqrf: the recorder refused the password\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("a.QRF")));
  }
  {
    // The session is ended by the simulator at 700, well before --seconds 5 runs out, so the run
    // fails, but the file must still be complete in whole blocks.
    Sim sim({"--port", "0", "--end-after", "700", "--key-interval", "3"});
    const std::string out = dir.File("b.QRF");
    const CommandResult r = Record("secret", {"127.0.0.1", std::to_string(sim.port), "--out", out, "--seconds", "5"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Disconnected by server.\n");
    ASSERT_TRUE(std::filesystem::exists(out)) << "the file is completed";
    EXPECT_EQ(std::filesystem::file_size(out) % 4096, 0u);
  }
  {
    // The login is delayed by 3000 while only one second of recording is asked for, so the run
    // must fail with a single line.
    Sim sim({"--port", "0", "--slow-login", "3000"});
    const CommandResult r =
        Record("secret", {"127.0.0.1", std::to_string(sim.port), "--out", dir.File("c.QRF"), "--seconds", "1"});
    EXPECT_EQ(r.exitCode, 1) << "no login within the time";
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
  }
}

// Every way a login can fail keeps the viewer's message as its first line and says on the
// second what really happened; a port where nothing listens fails at once, not after --seconds.
TEST(QrfRecord, LoginFailuresSayWhatHappened) {
  TempDir dir;
  // Each case acts as a fake recorder on a bare listener: it either sends something that is not a
  // login reply or closes at once.
  const struct {
    const char* name;
    std::function<void(PeerConnection&)> recorder;
    const char* second;
  } cases[] = {
      {"random bytes", [](PeerConnection& c) { c.Send("\x13\x37 not a reply at all"); }, "not a login reply"},
      {"closed at once", [](PeerConnection& c) { c.Close(); }, "closed the connection"},
  };
  for (const auto& c : cases) {
    LoopbackListener listener;
    CommandResult r;
    // Record blocks until qrf exits, so it runs on another thread while this thread accepts qrf's
    // connection and plays the recorder; r is read only after join.
    std::thread run([&] {
      // The 120-second limit is far shorter than --seconds 600, so a qrf that waited out the whole
      // duration instead of failing would be killed and fail.
      r = Record("secret", {"127.0.0.1", std::to_string(listener.Port()), "--out", dir.File("x.QRF"), "--seconds", "600"},
                 120);
    });
    PeerConnection peer = listener.Accept(60000);
    c.recorder(peer);
    run.join();
    EXPECT_EQ(r.exitCode, 1) << c.name;
    const auto lines = Lines(r.err);
    ASSERT_EQ(lines.size(), 2u) << c.name << ": " << r.err;
    EXPECT_EQ(lines[0], "Incorrect password.");
    EXPECT_NE(lines[1].find(c.second), std::string::npos) << c.name << ": " << lines[1];
  }
  {
    Sim sim({"--port", "0", "--ddns-port", "0", "--ddns-name", "SHOP"});
    const auto second = sim.NextLine();
    ASSERT_TRUE(second && second->rfind("ddns-port\t", 0) == 0);
    // The simulator's second line is "ddns-port\t" followed by the port, and substr(10) skips that
    // 10-character prefix; for example "ddns-port\t40123" gives "40123". The name OTHER is not the
    // one the service holds.
    const CommandResult r = Record(
        "secret", {"--ddns", "127.0.0.1:" + second->substr(10), "--name", "OTHER", "--out", dir.File("y.QRF"), "--seconds", "600"},
        120);
    EXPECT_EQ(r.exitCode, 1);
    const auto lines = Lines(r.err);
    ASSERT_EQ(lines.size(), 2u) << r.err;
    EXPECT_EQ(lines[0], "Incorrect password.");
    EXPECT_NE(lines[1].find("lookup service"), std::string::npos) << lines[1];
  }
  {
    uint16_t closedPort = 0;
    {
      // The listener is destroyed when this scope ends, which leaves a port that just had a
      // listener and now has none.
      LoopbackListener gone;
      closedPort = gone.Port();
    }
    const CommandResult r =
        Record("secret", {"127.0.0.1", std::to_string(closedPort), "--out", dir.File("z.QRF"), "--seconds", "600"}, 120);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Connection refused"), std::string::npos) << r.err;
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    // A connection that fails must not create the output file.
    EXPECT_FALSE(std::filesystem::exists(dir.File("z.QRF")));
  }
}

// A recorder that goes away mid-session: each loss is told with its time, and a recording that
// ends without the recorder is a failure, with the file complete.
TEST(QrfRecord, RecorderLostForGood) {
  TempDir dir;
  // After 1500 the simulator drops the session, and --once makes it refuse every later one; the
  // one-second --timeout lets qrf notice the loss well within --seconds.
  Sim sim({"--port", "0", "--drop-after", "1500", "--once", "--key-interval", "2"});
  const std::string out = dir.File("lost.QRF");
  const CommandResult r =
      Record("secret", {"127.0.0.1", std::to_string(sim.port), "--out", out, "--seconds", "5", "--timeout", "1"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  const auto lines = Lines(r.err);
  ASSERT_GE(lines.size(), 2u) << r.err;
  EXPECT_NE(lines[0].find("connection to the recorder lost"), std::string::npos) << r.err;
  // The first stderr line reports the loss with its time, and the last is the viewer's "Connection
  // lost." message.
  EXPECT_EQ(lines.back(), "Connection lost.");
  ASSERT_TRUE(std::filesystem::exists(out));
  EXPECT_EQ(std::filesystem::file_size(out) % 4096, 0u);
}

// A recorder that drops each session but takes the next one: the reconnection is told.
TEST(QrfRecord, ReconnectionsAreReported) {
  TempDir dir;
  // Without --once, the simulator accepts each new session after a drop, so both a loss and a
  // reconnection should appear in stderr.
  Sim sim({"--port", "0", "--drop-after", "1500"});
  const CommandResult r = Record("secret", {"127.0.0.1", std::to_string(sim.port), "--out", dir.File("r.QRF"),
                                            "--seconds", "8", "--timeout", "1"});
  EXPECT_NE(r.err.find("connection to the recorder lost"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("reconnected to the recorder"), std::string::npos) << r.err;
  // Whether the last drop came just before the end decides the status; each agrees with the text.
  if (r.exitCode == 1) EXPECT_EQ(Lines(r.err).back(), "Connection lost.");
  else EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(QrfRecord, ThroughTheLookupService) {
  TempDir dir;
  Sim sim({"--port", "0", "--ddns-port", "0", "--ddns-name", "SHOP"});
  const auto second = sim.NextLine();
  ASSERT_TRUE(second && second->rfind("ddns-port\t", 0) == 0);
  const std::string ddns = "127.0.0.1:" + second->substr(10);
  const std::string out = dir.File("d.QRF");
  // This name matches the one the lookup service was started with, so the lookup succeeds and
  // recording goes ahead.
  const CommandResult r = Record("secret", {"--ddns", ddns, "--name", "SHOP", "--out", out, "--seconds", "1"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(out));
}

TEST(QrfRecord, BadInvocations) {
  // Each argument list must be refused. They cover a password given on the command line, a missing
  // port, port 99999 (above 65535), a missing --out, a missing --seconds, --ddns with no port,
  // --ddns with no --name, a nine-character name and a password file that is a directory.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"127.0.0.1", "8841", "--out", "x.QRF", "--seconds", "1", "--password", "secret"},
           {"127.0.0.1", "--out", "x.QRF", "--seconds", "1"},
           {"127.0.0.1", "99999", "--out", "x.QRF", "--seconds", "1"},
           {"127.0.0.1", "8841", "--seconds", "1"},
           {"127.0.0.1", "8841", "--out", "x.QRF"},
           {"--ddns", "127.0.0.1", "--name", "A", "--out", "x.QRF", "--seconds", "1"},
           {"--ddns", "127.0.0.1:1800", "--out", "x.QRF", "--seconds", "1"},
           {"--ddns", "127.0.0.1:1800", "--name", "NINEBYTES", "--out", "x.QRF", "--seconds", "1"},
           {"127.0.0.1", "8841", "--out", "x.QRF", "--seconds", "1", "--password-file", "/"},
       }) {
    // No simulator is started for these runs; each must exit with 2 and a single stderr line.
    const CommandResult r = Record("", args);
    EXPECT_EQ(r.exitCode, 2) << args[0] << " " << args[1];
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
  }
}

}  // namespace
}  // namespace orvane::test
