// dvr-sim from the outside, through plain sockets: the login exchange, the live stream, the
// log of what a viewer sends, the lookup service and misbehaviour on request.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "codec/video_decoder.h"
#include "net/md5.h"
#include "support/dvr_sim_process.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

extern char** environ;

namespace orvane::test {
namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// The simulator's executable, defined at build time. PasswordIsNeverTakenFromTheCommandLine runs
// it through RunCommand, because Sim's constructor waits for a port line.
const std::string kSim = ORVANE_DVR_SIM_PATH;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A control message is the start code 00 00 01 FE followed by ASCII hex digits. The first four
// digits give the whole message's length, start code included. For example, Control("000C0003") is
// 4 + 8 = 12 bytes, and 0x000C = 12.
Bytes Control(const std::string& digits) {
  Bytes m = {0x00, 0x00, 0x01, 0xFE};
  const Bytes d = Text(digits);
  m.insert(m.end(), d.begin(), d.end());
  return m;
}

// The digest goes out in upper-case hex after the header. 0x002C = 44 = 4 start-code bytes + 8
// header digits + 32 digest digits, so the digest occupies bytes 12..43.
Bytes LoginRequest(const std::string& password) {
  std::string hex = net::Md5::HexDigest(password.data(), password.size());
  for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return Control("002C0081" + hex);
}

// Both answers are 12 bytes long, which is why Login and the tests read each of them with
// Receive(12).
const Bytes kInProgress = Control("000C0001");
const Bytes kAccepted = Control("000C0003");

class Connection {
 public:
  // A failed connect only leaves `connected` false instead of failing the test, so each test
  // asserts it where it matters.
  explicit Connection(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    connected = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Connection() { close(fd_); }

  // MSG_NOSIGNAL stops a send to a closed peer from raising SIGPIPE and ending the whole test
  // program. The ASSERT returns only from Send, so the calling test keeps running.
  void Send(const Bytes& b) { ASSERT_EQ(send(fd_, b.data(), b.size(), MSG_NOSIGNAL), static_cast<ssize_t>(b.size())); }

  // Exactly `n` bytes, or fewer when the connection ends or nothing comes for `ms`.
  Bytes Receive(size_t n, int ms = 5000) {
    Bytes out;
    // `ms` bounds each wait for data, not the whole call, so a peer that trickles bytes can
    // stretch it well beyond `ms`.
    while (out.size() < n && Wait(ms)) {
      uint8_t buf[65536];
      // Asks for no more than is still missing, so bytes after the n-th stay in the socket for the
      // next call.
      const ssize_t got = recv(fd_, buf, std::min(sizeof buf, n - out.size()), 0);
      // Both an orderly close (0) and an error (-1) mark the connection closed.
      if (got <= 0) {
        closed = true;
        break;
      }
      out.insert(out.end(), buf, buf + got);
    }
    return out;
  }
  // Everything that arrives within `ms`, or until the connection ends.
  Bytes ReceiveFor(int ms) {
    // A predicate that is never satisfied leaves only the deadline and the close to end the wait.
    return ReceiveUntil([](const Bytes&) { return false; }, ms);
  }
  Bytes ReceiveUntilClosed(int ms = 10000) { return ReceiveFor(ms); }
  // Receives until what came so far satisfies done, or the connection closes, or ms pass: a
  // slow sanitizer build or a loaded machine may need far longer than the sender's pace.
  template <typename Done>
  Bytes ReceiveUntil(Done done, int ms = 10000) {
    Bytes out;
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (!done(out)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      // Each poll gets only the time left until the shared deadline, so the whole call stays
      // within `ms`.
      if (left <= 0 || !Wait(static_cast<int>(left))) return out;
      uint8_t buf[65536];
      const ssize_t got = recv(fd_, buf, sizeof buf, 0);
      if (got <= 0) {
        closed = true;
        return out;
      }
      out.insert(out.end(), buf, buf + got);
    }
    return out;
  }

  bool Login(const std::string& password = "secret") {
    Send(LoginRequest(password));
    // A refusal is 16 bytes long, and its first 12 bytes differ from kAccepted, so a refused login
    // gives false.
    return Receive(12) == kInProgress && Receive(12) == kAccepted;
  }

  bool connected = false;
  bool closed = false;

 private:
  // POLLIN is also reported when the peer hangs up. The recv that follows then returns 0, which
  // sets `closed`.
  bool Wait(int ms) {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, ms) > 0;
  }
  int fd_ = -1;
};

// The stream cut at its start codes: a control message by its length, anything else up to
// the next start code.
struct Item {
  uint8_t code;
  Bytes bytes;
};

std::vector<Item> Split(const Bytes& s) {
  auto isStart = [&](size_t i) {
    return i + 3 < s.size() && s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1 && s[i + 3] >= 0xF8 && s[i + 3] <= 0xFE;
  };
  std::vector<Item> items;
  size_t i = 0;
  while (i < s.size() && !isStart(i)) ++i;
  while (i < s.size()) {
    // A non-control item, or a control message too short to hold its four length digits, runs to
    // the next start code or to the end.
    size_t end = i + 4;
    if (s[i + 3] == 0xFE && i + 8 <= s.size()) {
      // The length digits give the end relative to the start code. The end is capped at the data's
      // end, so an oversized or cut-off message shows up shorter than its stated length.
      end = i + std::stoul(std::string(s.begin() + static_cast<long>(i) + 4, s.begin() + static_cast<long>(i) + 8), nullptr, 16);
      end = std::min(end, s.size());
    } else {
      while (end < s.size() && !isStart(end)) ++end;
    }
    // `code` keeps the start code's fourth byte, which tells the item's kind.
    items.push_back({s[i + 3], Bytes(s.begin() + static_cast<long>(i), s.begin() + static_cast<long>(end))});
    i = end;
  }
  return items;
}

TEST(DvrSim, LoginExchange) {
  TempDir dir;
  // The file ends with a newline, yet the "password file" case logs in with "from a file" and is
  // accepted.
  WriteText(dir.File("pw"), "from a file\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // std::nullopt removes DVR_SIM_PASSWORD from the child's environment, so that case has only
    // the file to go by.
    std::optional<std::string> password;  // in the environment
    std::string typed;                    // what the viewer logs in with
    Bytes answer;
    std::string log;
  };
  const Case cases[] = {
      {"right password", {}, "secret", "secret", kAccepted, "login\t1\taccepted"},
      {"wrong password", {}, "secret", "Secret", Control("001000020002"), "login\t1\trefused\t2"},
      {"empty password", {}, "", "", kAccepted, "login\t1\taccepted"},
      {"password file", {"--password-file", dir.File("pw")}, std::nullopt, "from a file", kAccepted,
       "login\t1\taccepted"},
      {"refusing", {"--refuse", "3"}, "secret", "secret", Control("001000020003"), "login\t1\trefused\t3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--port", "0", "--slow-login", "0"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Sim sim(args, c.password);
    ASSERT_NE(sim.port, 0);
    Connection conn(sim.port);
    ASSERT_TRUE(conn.connected);
    conn.Send(LoginRequest(c.typed));
    EXPECT_EQ(conn.Receive(12), kInProgress);
    EXPECT_EQ(conn.Receive(c.answer.size()), c.answer);
    // LinesUntil stops at the first line beginning "login", so back() is that line.
    EXPECT_EQ(sim.LinesUntil("login").back(), c.log);
    if (c.answer != kAccepted) {
      // After a refusal nothing more arrives and the simulator closes the connection.
      // ReceiveUntilClosed allows up to 10 s for that.
      EXPECT_TRUE(conn.ReceiveUntilClosed().empty()) << "nothing after a refusal";
      EXPECT_TRUE(conn.closed);
    }
  }
}

TEST(DvrSim, MalformedLoginAndTooManyViewers) {
  // All three viewers connect before anyone logs in. The log numbers them 1, 2 and 3 in connection
  // order, and with --max-clients 1 the second is refused with reason 1.
  Sim sim({"--port", "0", "--max-clients", "1", "--slow-login", "0"});
  Connection first(sim.port), second(sim.port), third(sim.port);
  ASSERT_TRUE(first.Login());
  // Consumes the first viewer's login line, so the next LinesUntil finds the second's.
  sim.LinesUntil("login");
  second.Send(LoginRequest("secret"));
  EXPECT_EQ(second.Receive(12), kInProgress);
  EXPECT_EQ(second.Receive(16), Control("001000020001"));
  EXPECT_EQ(sim.LinesUntil("login").back(), "login\t2\trefused\t1");

  Bytes bad = LoginRequest("secret");
  // Byte 20 lies inside the digest, which spans bytes 12..43, so the header stays valid while the
  // digest does not.
  bad[20] = 'x';  // not a hex digit
  third.Send(bad);
  EXPECT_EQ(third.Receive(12), kInProgress);
  EXPECT_EQ(third.Receive(16), Control("001000020003"));
  EXPECT_EQ(sim.LinesUntil("login").back(), "login\t3\tmalformed");
}

TEST(DvrSim, SlowLoginAnswersAfterInProgress) {
  Sim sim({"--port", "0", "--slow-login", "800"});
  Connection conn(sim.port);
  conn.Send(LoginRequest("secret"));
  EXPECT_EQ(conn.Receive(12), kInProgress);
  // The 300 ms of silence falls within the 800 ms hold-back. The Receive that follows then waits
  // up to 5 s for the answer.
  EXPECT_TRUE(conn.ReceiveFor(300).empty()) << "the answer is held back";
  EXPECT_EQ(conn.Receive(12), kAccepted);
}

TEST(DvrSim, LiveStreamIsParseable) {
  // The counter starts at 65500, close to the 16-bit limit. At --fps 10, the 1.3 s read should
  // hold at least 5 pictures, and --key-interval 4 should give at least 2 keys. Audio every 20 ms
  // should reach at least 20 frames, and the 250 ms status interval at least 2 status messages.
  Sim sim({"--port", "0", "--fps", "10", "--key-interval", "4", "--status-interval", "250", "--first-counter", "65500"});
  Connection conn(sim.port);
  ASSERT_TRUE(conn.Login());
  const auto items = Split(conn.ReceiveFor(1300));

  codec::VideoDecoder decoder;
  ASSERT_EQ(decoder.Init(2), 1);
  // Room for 640*272*3/2 = 261120 bytes, the buffer DecodeFrame writes one picture into.
  std::vector<uint8_t> picture(640 * 272 * 3 / 2);
  int video = 0, audio = 0, status = 0, keys = 0;
  int lastCounter = -1, step = -1;
  for (const Item& item : items) {
    const Bytes& b = item.bytes;
    if (item.code == 0xF8) {
      ASSERT_GE(b.size(), 7u);
      // The top bit of the first byte after the start code marks a key picture. Bytes 5 and 6 hold
      // the counter, high byte first.
      const bool key = b[4] & 0x80;
      const int counter = b[5] << 8 | b[6];
      if (video == 0) {
        EXPECT_TRUE(key) << "the stream opens with a key picture";
        EXPECT_EQ(counter, 65500);
      }
      keys += key;
      if (lastCounter >= 0) {
        // The mask keeps the difference right across a wrap. For example, from 65534 to 1 gives (1
        // - 65534) & 0xFFFF = 3.
        const int d = (counter - lastCounter) & 0xFFFF;  // the counter wraps
        // The first difference sets the step, and every later picture must advance by exactly that
        // amount.
        if (step < 0) step = d;
        EXPECT_GT(step, 0);
        EXPECT_EQ(d, step) << "frame " << video;
      }
      lastCounter = counter;
      EXPECT_NE(decoder.ParseFrame(b.data(), static_cast<uint32_t>(b.size())), 0u) << "frame " << video;
      EXPECT_EQ(decoder.GetWidth(), 640);
      EXPECT_EQ(decoder.GetHeight(), 272);
      EXPECT_EQ(decoder.DecodeFrame(b.data(), static_cast<uint32_t>(b.size()), picture.data()), 1) << "frame " << video;
      ++video;
    } else if (item.code == 0xFA) {
      // 4 + 2 + 320 = 326 bytes per audio frame.
      EXPECT_EQ(b.size(), 4u + 2u + 320u) << "20 ms of A-law after the two skipped bytes";
      ++audio;
    } else if (item.code == 0xFE) {
      const std::string m(b.begin() + 4, b.end());
      // Status messages start with one of two eight-digit length-and-type headers.
      EXPECT_TRUE(m.rfind("00200008", 0) == 0 || m.rfind("00100007", 0) == 0) << m;
      ++status;
    } else {
      ADD_FAILURE() << "start code " << int{item.code};
    }
  }
  EXPECT_GE(video, 5);
  EXPECT_GE(keys, 2);
  EXPECT_GE(audio, 20);
  EXPECT_GE(status, 2);
}

TEST(DvrSim, RemoteControlIsLogged) {
  Sim sim({"--port", "0"});
  Connection conn(sim.port);
  ASSERT_TRUE(conn.Login());
  std::vector<std::string> expected;
  // Each key goes out as a type 0085 message with the code in upper-case hex. It is logged in
  // lower case, e.g. 0x0B as "key\t1\t000b".
  for (int code : {0x09, 0x07, 0x0B, 0x0A, 0x08, 0x06, 0x01, 0x02, 0x03, 0x04, 0x84, 0x0C, 0x0D, 0x0E, 0x0F}) {
    char digits[16], line[32];
    std::snprintf(digits, sizeof digits, "00100085%04X", code);
    std::snprintf(line, sizeof line, "key\t1\t%04x", code);
    conn.Send(Control(digits));
    expected.push_back(line);
  }
  // Junk before a message, and a message that arrives in two pieces.
  const Bytes key = Control("00100085000a");
  // All six bytes count as junk, the viewer-sent video start code included. The key message then
  // follows in two sends, split after the start code and two digits.
  conn.Send(Bytes{'?', 0x00, 0x00, 0x01, 0xF8, '!'});
  conn.Send(Bytes(key.begin(), key.begin() + 6));
  conn.Send(Bytes(key.begin() + 6, key.end()));
  expected.push_back("junk\t1\t6");
  expected.push_back("key\t1\t000a");
  // 0x20 = 32 bytes = 4 + 8 + five 4-digit fields. The last four are logged in decimal: 0x0280 =
  // 640, 0x01C0 = 448, 0x000A = 10 and 0x0014 = 20.
  conn.Send(Control("00200089" "0101" "0280" "01C0" "000A" "0014"));
  expected.push_back("mouse\t1\t0101\t640\t448\t10\t20");
  // An unknown type, 0099, is logged with its type and its length, 12.
  conn.Send(Control("000C0099"));
  expected.push_back("message\t1\t0099\t12");
  conn.Send(Control("000C0086"));
  expected.push_back("logout\t1");
  expected.push_back("disconnect\t1");

  std::vector<std::string> lines = sim.LinesUntil("disconnect");
  // Sim's constructor has already consumed the port line, so only connect and login lines come
  // first.
  lines.erase(lines.begin(), lines.begin() + 2);  // connect, login
  EXPECT_EQ(lines, expected);
}

TEST(DvrSim, MisbehaviourOnRequest) {
  struct Case {
    std::vector<std::string> args;
    std::string log;
  };
  // The oversized-control case has no log line. Its empty `log` skips the log check.
  const Case cases[] = {
      {{"--end-after", "200"}, "end\t1"},
      {{"--drop-after", "200"}, "drop\t1"},
      {{"--silence-after", "200"}, "silent\t1"},
      {{"--oversized-control", "--status-interval", "100"}, ""},
      {{"--garbage-every", "200"}, "garbage\t1\t512"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<std::string> args = {"--port", "0", "--slow-login", "0"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Sim sim(args);
    Connection conn(sim.port);
    ASSERT_TRUE(conn.Login());
    sim.LinesUntil("login");
    if (!c.log.empty()) {
      // The text before the first tab is the event name, used as the prefix to wait for.
      EXPECT_EQ(sim.LinesUntil(c.log.substr(0, c.log.find('\t'))).back(), c.log);
    }
    const std::string option = c.args[0];
    if (option == "--end-after") {
      const Bytes rest = conn.ReceiveUntilClosed();
      ASSERT_TRUE(conn.closed);
      // The last 12 bytes before the close must be the 000B control message.
      EXPECT_EQ(Bytes(rest.end() - 12, rest.end()), Control("000C000B")) << "the session ends with type 000B";
    } else if (option == "--drop-after") {
      const Bytes rest = conn.ReceiveUntilClosed();
      ASSERT_TRUE(conn.closed);
      const auto items = Split(rest);
      ASSERT_FALSE(items.empty());
      // The final item is video, so the stream stopped before that frame's next start code.
      EXPECT_EQ(items.back().code, 0xF8) << "the connection ends inside a video frame";
    } else if (option == "--silence-after") {
      // Discards bytes already on their way before the silence began. The 400 ms that follow must
      // bring nothing while the connection stays open.
      conn.ReceiveFor(100);  // what was on its way
      EXPECT_TRUE(conn.ReceiveFor(400).empty());
      EXPECT_FALSE(conn.closed);
    } else if (option == "--oversized-control") {
      // Until one whole oversized message is in, and none is cut off at the end.
      const auto items = Split(conn.ReceiveUntil([](const Bytes& s) {
        const auto got = Split(s);
        const auto whole = [](const Item& i) { return i.code == 0xFE && i.bytes.size() == 4096; };
        return std::any_of(got.begin(), got.end(), whole) &&
               (got.back().code != 0xFE || whole(got.back()));
      }));
      int oversized = 0;
      for (const Item& item : items)
        if (item.code == 0xFE) {
          EXPECT_EQ(item.bytes.size(), 4096u);
          // The length digits 1000 are hex for 4096, the message's real size.
          EXPECT_EQ(std::string(item.bytes.begin() + 4, item.bytes.begin() + 8), "1000");
          ++oversized;
        }
      EXPECT_GE(oversized, 1);
    } else {
      // The garbage case passes once the byte sequence of Control("ZZZZ") appears anywhere in the
      // stream.
      const Bytes bogus = Control("ZZZZ");
      const Bytes s = conn.ReceiveUntil([&](const Bytes& got) {
        return std::search(got.begin(), got.end(), bogus.begin(), bogus.end()) != got.end();
      });
      EXPECT_NE(std::search(s.begin(), s.end(), bogus.begin(), bogus.end()), s.end());
    }
  }
}

TEST(DvrSim, LookupService) {
  // The constructor consumed the port line, so the next line carries the lookup port.
  Sim sim({"--port", "0", "--ddns-port", "0", "--ddns-name", "CAMERA-ONE"});
  const auto line = sim.NextLine();
  ASSERT_TRUE(line && line->rfind("ddns-port\t", 0) == 0);
  const uint16_t lookupPort = static_cast<uint16_t>(std::stoi(line->substr(10)));
  struct Case {
    std::string name;  // up to 8 bytes go out
    bool found;
    std::string log;
  };
  const Case cases[] = {
      {"CAMERA-O", true, "ddns\tCAMERA-O\tfound"},  // the registered name, cut to 8 bytes
      {"CAM", false, "ddns\tCAM\tunknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Connection conn(lookupPort);
    Bytes request = {0x55, 0xAA, 0x55, 0xAA};
    request.insert(request.end(), c.name.begin(), c.name.end());
    // A request is 12 bytes: the four magic bytes, then the name zero-padded or truncated to 8.
    // The registered CAMERA-ONE therefore goes out as "CAMERA-O".
    request.resize(12, 0);
    conn.Send(request);
    const Bytes reply = conn.Receive(10);
    if (c.found)
      EXPECT_EQ(reply, (Bytes{0x55, 0xAA, 0x55, 0xAA, 127, 0, 0, 1, static_cast<uint8_t>(sim.port),
                              static_cast<uint8_t>(sim.port >> 8)}));
    else
      EXPECT_TRUE(reply.size() < 4 || !std::equal(reply.begin(), reply.begin() + 4, request.begin()))
          << "no magic: the lookup fails";
    EXPECT_EQ(sim.NextLine(), c.log);
  }
}

TEST(DvrSim, PasswordIsNeverTakenFromTheCommandLine) {
  const CommandResult r = RunCommand({kSim, "--port", "0", "--password", "secret"});
  // Exit code 2 with a single line on standard error and nothing on standard output.
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
}

}  // namespace
}  // namespace orvane::test
