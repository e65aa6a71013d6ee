// The client against a scripted recorder and lookup service on loopback. The tests play the
// peer's side step by step on real sockets; time-outs and pacing run on a manual clock.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <memory>
#include <string>

#include "loopback_peer.h"
#include "platform/event.h"
#include "platform/socket.h"
#include "net/md5.h"
#include "net/net_client.h"

namespace orvane::net {
namespace {

using platform::MSG_DVR_STATUS;
using platform::MSG_LOGIN_REJECTED;
using platform::MSG_SERVER_CLOSED;
using test::PeerConnection;
using test::WaitFor;

std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}
const std::string kStart = Bytes({0x00, 0x00, 0x01, 0xFE});

std::string LoginRequestFor(const std::string& password) {
  std::string hex = Md5::HexDigest(password.data(), password.size());
  for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return kStart + "002C0081" + hex;
}

class NetClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetTimeSource(&time);
    messages.Clear();
    client = std::make_unique<NetClient>();
    client->SetNotifyWindow(&messages);
  }
  void TearDown() override {
    client.reset();
    platform::SetTimeSource(nullptr);
    mouseRemoteMode = 1;
  }

  // Starts a direct connection to `dvr` and takes the client's login request.
  PeerConnection StartDirect(const std::string& password) {
    client->SetDirectLogin("127.0.0.1", dvr.Port(), password);
    EXPECT_EQ(client->Start(), 1u);
    PeerConnection c = dvr.Accept();
    EXPECT_TRUE(c.IsOpen());
    EXPECT_EQ(c.Read(44), LoginRequestFor(password));
    return c;
  }
  // A logged-in session.
  PeerConnection LoggedIn() {
    PeerConnection c = StartDirect("secret");
    c.Send(kStart + "00100003" + "0000");
    EXPECT_TRUE(WaitFor([&] { return client->GetConnectionState() == NetClient::kLoggedIn; }));
    return c;
  }
  bool EndedWithRejection() {
    return WaitFor([&] { return !client->HasThread(); }) &&
           messages.Get() == std::vector<uint32_t>{MSG_LOGIN_REJECTED};
  }

  test::ManualTime time;
  test::RecordedMessages messages;
  test::LoopbackListener dvr;
  std::unique_ptr<NetClient> client;
};

TEST_F(NetClientTest, LoginReplies) {
  using F = LoginFailure;
  struct Case {
    const char* what;
    std::string password;
    std::string reply;  // empty: the recorder closes without a reply
    bool accepted;
    LoginFailure failure;  // what the rejection carries, with the refusal's reason
    int reason;
  } cases[] = {
      {"accepted", "secret", kStart + "00100003" + "0002", true, F::kNone, 0},
      {"accepted, empty password", "", kStart + "000C0003", true, F::kNone, 0},
      {"in progress and accepted in one receive", "secret", kStart + "000C0001" + kStart + "000C0003", true,
       F::kNone, 0},
      {"refused: incorrect password", "secret", kStart + "00100002" + "0002", false, F::kRefused, 2},
      {"refused: too many clients", "secret", kStart + "00100004" + "0001", false, F::kRefused, 1},
      {"refused: bad network", "secret", kStart + "00100002" + "0003", false, F::kRefused, 3},
      {"refused without a reason", "secret", kStart + "000C0002", false, F::kRefused, 0},
      {"in progress and refused in one receive", "secret", kStart + "000C0001" + kStart + "00100002" + "0001",
       false, F::kRefused, 1},
      {"unknown reply type", "secret", kStart + "00100005" + "0000", false, F::kNotAReply, 0},
      {"not a control message", "secret", Bytes({0, 0, 1, 0xFD}) + "00100003" + "0000", false, F::kNotAReply, 0},
      {"type field not hexadecimal", "secret", kStart + "0010" + "00G3" + "0000", false, F::kNotAReply, 0},
      {"shorter than a header", "secret", kStart + "0010", false, F::kNotAReply, 0},
      {"in progress, then garbage", "secret", kStart + "000C0001" + "HTTP/1.0 400", false, F::kNotAReply, 0},
      {"recorder hangs up", "secret", "", false, F::kClosed, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    PeerConnection peer = StartDirect(c.password);
    if (c.reply.empty()) {
      peer.Close();
    } else {
      peer.Send(c.reply);
    }
    if (c.accepted) {
      EXPECT_TRUE(WaitFor([&] { return client->GetConnectionState() == NetClient::kLoggedIn; }));
      EXPECT_EQ(client->IsLoggedIn(), 1);
      EXPECT_TRUE(messages.Get().empty());
    } else {
      EXPECT_TRUE(EndedWithRejection()) << "a failed login ends the thread with one rejection";
      EXPECT_EQ(messages.ParamsOf(MSG_LOGIN_REJECTED),
                std::make_pair(static_cast<intptr_t>(c.failure), static_cast<intptr_t>(c.reason)))
          << "the rejection says why";
      EXPECT_EQ(client->GetLoginFailure(), c.failure);
      EXPECT_EQ(client->GetRefusalReason(), c.reason);
      EXPECT_EQ(client->IsLoggedIn(), 0);
      EXPECT_EQ(client->GetConnectionState(), NetClient::kIdle);
      if (peer.IsOpen()) {
        EXPECT_EQ(peer.ReadToEnd(), "");
        EXPECT_TRUE(peer.ClosedByPeer()) << "the client closed its socket";
      }
    }
  }
}

TEST_F(NetClientTest, ALoginInProgressKeepsTheClientWaiting) {
  PeerConnection peer = StartDirect("secret");
  peer.Send(kStart + "000C0001");
  // Let the client take the first reply on its own before the second one arrives.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  time.now += 3000;
  EXPECT_EQ(client->GetConnectionState(), NetClient::kLoggingIn);
  peer.Send(kStart + "000C0003");
  EXPECT_TRUE(WaitFor([&] { return client->IsLoggedIn() == 1; }));
  EXPECT_TRUE(messages.Get().empty());
}

TEST_F(NetClientTest, DynamicIpLookup) {
  struct Case {
    const char* what;
    bool answerWithDvr;  // reply with the recorder's loopback address and port
    std::string reply;   // otherwise this reply (empty: the service hangs up)
  } cases[] = {
      {"answered", true, ""},
      {"other magic", false, Bytes({0xAA, 0x55, 0xAA, 0x55, 127, 0, 0, 1, 0x22, 0x89})},
      {"service hangs up", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    test::LoopbackListener service;
    client->SetDynamicIpLogin("127.0.0.1", service.Port(), "frontdoor1", "secret");
    ASSERT_EQ(client->Start(), 1u);
    PeerConnection ask = service.Accept();
    ASSERT_TRUE(ask.IsOpen());
    EXPECT_EQ(ask.Read(12), Bytes({0x55, 0xAA, 0x55, 0xAA}) + "frontdoo");
    EXPECT_EQ(client->GetConnectionState(), NetClient::kAskingService);
    if (c.answerWithDvr) {
      ask.Send(Bytes({0x55, 0xAA, 0x55, 0xAA, 127, 0, 0, 1, dvr.Port() & 0xFF, dvr.Port() >> 8}));
      EXPECT_EQ(ask.ReadToEnd(), "");
      EXPECT_TRUE(ask.ClosedByPeer()) << "the client closes the lookup after the reply";
      PeerConnection peer = dvr.Accept();
      ASSERT_TRUE(peer.IsOpen()) << "the client went to the address the service gave";
      EXPECT_EQ(peer.Read(44), LoginRequestFor("secret"));
      peer.Send(kStart + "000C0003");
      EXPECT_TRUE(WaitFor([&] { return client->IsLoggedIn() == 1; }));
      EXPECT_TRUE(client->IsDdnsDone());
    } else {
      if (c.reply.empty()) {
        ask.Close();
      } else {
        ask.Send(c.reply);
      }
      EXPECT_TRUE(EndedWithRejection());
      EXPECT_FALSE(client->IsDdnsDone());
      EXPECT_FALSE(dvr.Accept(50).IsOpen()) << "no recorder is tried after a failed lookup";
    }
  }
}

TEST_F(NetClientTest, KeysGoOutWhileLoggedInAndStopSendsExactlyTheLogout) {
  EXPECT_FALSE(client->SendKey(0x0B)) << "not logged in";
  PeerConnection peer = LoggedIn();
  EXPECT_TRUE(client->SendKey(0x84));
  EXPECT_TRUE(client->SendKey(0x1FF));
  client->Stop();
  EXPECT_EQ(peer.ReadToEnd(), kStart + "00100085" + "0084" + kStart + "00100085" + "00FF" +
                                  kStart + "000C0086");
  EXPECT_TRUE(peer.ClosedByPeer());
  EXPECT_EQ(client->IsLoggedIn(), 0);
  EXPECT_EQ(client->GetConnectionState(), NetClient::kIdle);
  EXPECT_FALSE(client->SendKey(0x0B));
  EXPECT_TRUE(messages.Get().empty());
}

TEST_F(NetClientTest, StreamKeepsTheLinkAndSilenceReconnects) {
  PeerConnection peer = LoggedIn();
  const std::string status = kStart + "00200008" + "0001" "0002" "0003" "0004" "0005";
  const std::string closed = kStart + "000C000B";

  // Data every 4 s of a 5 s limit keeps the link.
  for (int i = 1; i <= 2; ++i) {
    time.now += 4000;
    peer.Send(status);
    ASSERT_TRUE(WaitFor([&] { return messages.Count(MSG_DVR_STATUS) == i; }));
  }
  EXPECT_EQ(client->GetDvrStatus(2), 3);
  EXPECT_FALSE(dvr.Accept(50).IsOpen());

  // More than the limit in silence: the client drops the link and logs in again, silently.
  time.now += 5001;
  EXPECT_EQ(peer.ReadToEnd(), "");
  EXPECT_TRUE(peer.ClosedByPeer());
  PeerConnection again = dvr.Accept();
  ASSERT_TRUE(again.IsOpen());
  EXPECT_EQ(again.Read(44), LoginRequestFor("secret"));
  again.Send(kStart + "000C0003");
  EXPECT_TRUE(WaitFor([&] { return client->GetConnectionState() == NetClient::kLoggedIn; }));

  // The recorder ends the session: the main window is told; the client leaves it to it.
  again.Send(closed);
  EXPECT_TRUE(WaitFor([&] { return messages.Count(MSG_SERVER_CLOSED) == 1; }));
  EXPECT_EQ(messages.Count(MSG_LOGIN_REJECTED), 0);
}

// Parses the mouse messages out of what the recorder received.
std::vector<std::string> MouseMessages(const std::string& bytes) {
  std::vector<std::string> out;
  for (size_t i = 0; i + 32 <= bytes.size(); i += 32) out.push_back(bytes.substr(i + 12, 20));
  EXPECT_EQ(bytes.size() % 32, 0u) << "whole mouse messages only";
  return out;
}

TEST_F(NetClientTest, MouseMessagesAtMostEvery250Ms) {
  MouseRecord mouse;
  client->SetMouseRecord(&mouse);
  mouseRemoteMode = 2;
  PeerConnection peer = LoggedIn();
  auto move = [&](int x, int buttons) {
    mouse.mouseX = x;
    mouse.mouseY = 7;
    mouse.mouseAreaWidth = 640;
    mouse.mouseAreaHeight = 448;
    mouse.mouseButtons = buttons;
    mouse.mousePending = 1;
  };

  // Ten moves within 100 ms.
  for (int i = 0; i < 10; ++i) {
    move(10 * i, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    time.now += 10;
  }
  std::vector<std::string> sent = MouseMessages(peer.Read(32));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].substr(0, 4), "0101") << "mode 2 shows the cursor on the recorder";
  EXPECT_EQ(peer.Read(32, 100), "") << "one message for the ten moves";

  // 250 ms later the last recorded position goes out.
  time.now += 250;
  sent = MouseMessages(peer.Read(32));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], "0101" "0280" "01C0" "005A" "0007");

  // Mode 0 forwards nothing.
  mouseRemoteMode = 0;
  move(1, 0);
  time.now += 250;
  EXPECT_TRUE(WaitFor([&] { return mouse.mousePending.load() == 0; }));
  mouseRemoteMode = 1;
  move(2, 0);
  time.now += 250;
  sent = MouseMessages(peer.Read(32));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], "0000" "0280" "01C0" "0002" "0007") << "mode 1: no cursor bit";
}

TEST_F(NetClientTest, AnUnreachableRecorderIsRetriedNotRejected) {
  const uint16_t port = dvr.Port();
  dvr.Close();  // nothing listens there any more
  client->SetDirectLogin("127.0.0.1", port, "secret");
  ASSERT_EQ(client->Start(), 1u);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(client->HasThread()) << "a refused connect is tried again";
  EXPECT_TRUE(messages.Get().empty()) << "a refused connect is not a rejected password";
  EXPECT_EQ(client->IsLoggedIn(), 0);
  client->Stop();
  EXPECT_EQ(client->GetConnectionState(), NetClient::kIdle);
  EXPECT_TRUE(messages.Get().empty());
}

TEST_F(NetClientTest, TheUnresolvedAddressReachesNothingAndIsRetried) {
  // A name that cannot be resolved becomes 0.0.0.0, which Linux would route to this machine.
  client->SetDirectLogin("0.0.0.0", dvr.Port(), "secret");
  ASSERT_EQ(client->Start(), 1u);
  // The client goes round its connect-and-pause loop many times meanwhile.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
  while (std::chrono::steady_clock::now() < end) {
    time.now += 100;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(dvr.Accept(0).IsOpen()) << "nothing listening here is contacted";
  EXPECT_TRUE(client->HasThread()) << "the client keeps trying as for a silent recorder";
  EXPECT_EQ(client->IsLoggedIn(), 0);
  EXPECT_TRUE(messages.Get().empty()) << "no rejected login is reported";
  client->Stop();
}

// Host names are looked up by the client's thread, never by the caller: the setter returns at
// once, the name leads to the recorder, and a name that does not exist ends the attempt with
// its own rejection instead of a silent retry for ever.
TEST_F(NetClientTest, HostNamesAreLookedUpByTheClientThread) {
  client->SetDirectLogin("localhost", dvr.Port(), "secret");
  ASSERT_EQ(client->Start(), 1u);
  PeerConnection peer = dvr.Accept();
  ASSERT_TRUE(peer.IsOpen()) << "localhost led to the recorder";
  EXPECT_EQ(peer.Read(44), LoginRequestFor("secret"));
  peer.Send(kStart + "000C0003");
  EXPECT_TRUE(WaitFor([&] { return client->IsLoggedIn() == 1; }));
  client->Stop();

  struct Case {
    const char* what;
    bool dynamicIp;
    LoginFailure failure;
  } cases[] = {
      {"recorder", false, LoginFailure::kNameNotFound},
      {"lookup service", true, LoginFailure::kServiceNameNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.Clear();
    // The reserved top-level name that never exists.
    if (c.dynamicIp) {
      client->SetDynamicIpLogin("no-such-host.invalid", dvr.Port(), "DVR000", "secret");
    } else {
      client->SetDirectLogin("no-such-host.invalid", dvr.Port(), "secret");
    }
    ASSERT_EQ(client->Start(), 1u);
    if (!WaitFor([&] { return !client->HasThread(); }, 15000)) {
      client->Stop();
      GTEST_SKIP() << "this machine's resolver gives no answer for a missing name; the client retries";
    }
    EXPECT_EQ(messages.Get(), std::vector<uint32_t>{MSG_LOGIN_REJECTED});
    EXPECT_EQ(messages.ParamsOf(MSG_LOGIN_REJECTED).first, static_cast<intptr_t>(c.failure));
    EXPECT_EQ(client->GetConnectionState(), NetClient::kIdle);
  }
}

TEST_F(NetClientTest, AStopDuringANameLookupEndsAtOnce) {
  // The stop comes first: the lookup is left to itself, the thread ends without waiting.
  platform::Event stop(true);
  std::string dotted;
  EXPECT_EQ(platform::ResolveIpv4Until("no-such-host.invalid", stop, &dotted), platform::ResolveStatus::kStopped);
  EXPECT_EQ(platform::ResolveIpv4Until("10.1.2.3", stop, &dotted), platform::ResolveStatus::kResolved)
      << "a dotted address needs no lookup";
  EXPECT_EQ(dotted, "10.1.2.3");
}

TEST_F(NetClientTest, AConnectThatDoesNotCompleteInTimeIsRetried) {
  test::LoopbackListener full(0);
  // Fill the listener's only place; the client's connect then gets no answer.
  const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in a{};
  ASSERT_TRUE(platform::MakeSocketAddress("127.0.0.1", full.Port(), &a));
  ::connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof a);
  pollfd done{filler, POLLOUT, 0};
  ASSERT_EQ(::poll(&done, 1, test::kLimitMs), 1) << "the filler holds the place";
  client->SetTimeout(7000);
  client->SetDirectLogin("127.0.0.1", full.Port(), "secret");
  ASSERT_EQ(client->Start(), 1u);
  ASSERT_TRUE(WaitFor([&] { return client->GetConnectionState() == NetClient::kConnecting; }));
  // The clock moves on while we look, so the time-out comes whenever the connect began to
  // count (the state says connecting a moment before the connect takes the time).
  EXPECT_TRUE(WaitFor([&] {
    time.now += 100;
    return client->GetConnectionState() == NetClient::kIdle;
  })) << "the connect gave up";
  EXPECT_TRUE(WaitFor([&] { return client->GetConnectionState() == NetClient::kConnecting; }))
      << "and starts again";
  EXPECT_TRUE(messages.Get().empty()) << "an unanswered connect is not a rejected login";
  client->Stop();
  ::close(filler);
}

}  // namespace
}  // namespace orvane::net
