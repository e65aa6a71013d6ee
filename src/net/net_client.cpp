#include "net/net_client.h"

#include <netinet/in.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "net/control_message.h"
#include "net/ddns.h"
#include "platform/clock.h"
#include "platform/message_box.h"

namespace orvane::net {

std::atomic<int> mouseRemoteMode{1};

const char* LoginFailureText(LoginFailure failure) {
  switch (failure) {
    case LoginFailure::kNone:
      return "no failure";
    case LoginFailure::kRefused:
      return "the recorder refused the password";
    case LoginFailure::kNotAReply:
      return "the recorder sent something that is not a login reply";
    case LoginFailure::kClosed:
      return "the recorder closed the connection without replying";
    case LoginFailure::kTimedOut:
      return "the recorder did not reply within the time-out";
    case LoginFailure::kSendFailed:
      return "the login could not be sent";
    case LoginFailure::kLookupNoAddress:
      return "the lookup service gave no address for that name";
    case LoginFailure::kLookupClosed:
      return "the lookup service closed the connection without answering";
    case LoginFailure::kLookupTimedOut:
      return "the lookup service did not answer within the time-out";
    case LoginFailure::kLookupSendFailed:
      return "the lookup request could not be sent";
    case LoginFailure::kNameNotFound:
      return "the recorder's host name does not resolve";
    case LoginFailure::kServiceNameNotFound:
      return "the lookup service's host name does not resolve";
  }
  return "unknown failure";
}

std::string LoginFailureMessage(LoginFailure failure, int reason, const std::string& name) {
  switch (failure) {
    case LoginFailure::kRefused:
      switch (reason) {
        case kRefusedPassword:
          return "Incorrect password.";
        case kRefusedTooManyClients:
          return "The DVR refused the login: too many clients are connected to it.";
        case kRefusedBadNetwork:
          return "The DVR refused the login: bad network.";
        case 0:
          return "The DVR refused the login.";
        default:
          return "The DVR refused the login (reason " + std::to_string(reason) + ").";
      }
    case LoginFailure::kNotAReply:
      return "The device at this address did not answer like a DVR.";
    case LoginFailure::kClosed:
    case LoginFailure::kSendFailed:
      return "The DVR closed the connection during the login.";
    case LoginFailure::kTimedOut:
      return "The DVR did not answer the login in time.";
    case LoginFailure::kLookupNoAddress:
      return "The dynamic IP service has no address for this DVR name.";
    case LoginFailure::kLookupClosed:
      return "The dynamic IP service closed the connection without answering.";
    case LoginFailure::kLookupTimedOut:
      return "The dynamic IP service did not answer in time.";
    case LoginFailure::kLookupSendFailed:
      return "The request could not be sent to the dynamic IP service.";
    case LoginFailure::kNameNotFound:
      return "The DVR address \"" + name + "\" could not be found.";
    case LoginFailure::kServiceNameNotFound:
      return "The dynamic IP service address \"" + name + "\" could not be found.";
    case LoginFailure::kNone:
      break;
  }
  return "The login failed.";
}

namespace {

using platform::kInvalidSocket;
using platform::SocketHandle;

// The platform tick: time-outs, silence and mouse pacing all read it.
uint32_t Now() { return platform::CurrentTimeSource().NowMs(); }

// One wait of the non-blocking connect; the stop event is looked at between waits.
constexpr uint32_t kConnectWaitUs = 100000;
// One wait for a login or lookup reply.
constexpr uint32_t kReplyWaitUs = 5000000;
// One wait for stream data; short, so that stop requests and mouse sends are served at once.
constexpr uint32_t kReceiveWaitUs = 500;
constexpr uint32_t kIdleSleepMs = 3;
constexpr uint32_t kReconnectPauseMs = 1000;
// A refused connect fails at once; without a pause the loop would spin making sockets for as
// long as the recorder is unreachable.
constexpr uint32_t kRetryPauseMs = 100;

// Wipes a secret before its memory goes back to the allocator.
void Wipe(std::string* s) {
  volatile char* p = s->data();
  for (size_t i = 0; i < s->size(); ++i) p[i] = 0;
  s->clear();
}

}  // namespace

NetClient::NetClient() : receiveBuffer_(new uint8_t[kReceiveBufferSize]) {
  if (!platform::InitSocketLibrary()) platform::ShowMessage("Socket Init Fail");
  // The assembly buffers begin with their start codes: a video frame keeps its own, and a
  // control message is handled from its first byte.
  const uint8_t video[4] = {0x00, 0x00, 0x01, 0xF8};
  const uint8_t control[4] = {0x00, 0x00, 0x01, 0xFE};
  std::memcpy(videoRecord_.data.get(), video, 4);
  std::memcpy(controlRecord_.data.get(), control, 4);
  videoQueue_.Allocate(kVideoBufferSize, kQueueBuffers);
  audioQueue_.Allocate(kAudioBufferSize, kQueueBuffers);
}

NetClient::~NetClient() {
  // Run uses the members below; the thread must end before they go.
  Stop();
  CloseDvrSocket();
  platform::ShutdownAndClose(ddnsSocket_);
  Wipe(&password_);
}

bool NetClient::SetDirectLogin(const std::string& address, uint16_t port, const std::string& password) {
  useDynamicIp_ = 0;
  dvrAddress_ = address;
  dvrPort_ = port;
  Wipe(&password_);
  password_ = password;
  return true;
}

bool NetClient::SetDynamicIpLogin(const std::string& serviceAddress, uint16_t servicePort,
                                  const std::string& dvrName, const std::string& password) {
  useDynamicIp_ = 1;
  ddnsAddress_ = serviceAddress;
  ddnsPort_ = servicePort;
  dvrName_ = dvrName;
  Wipe(&password_);
  password_ = password;
  return true;
}

void NetClient::Post(uint32_t message, intptr_t wParam, intptr_t lParam) {
  if (platform::WindowMessageSink* w = notifyWindow_.load()) w->PostWindowMessage(message, wParam, lParam);
}

void NetClient::PostRejection() {
  // An attempt cut short by a disconnect is not a rejection.
  if (stopEvent_.IsSet()) return;
  Post(platform::MSG_LOGIN_REJECTED, static_cast<intptr_t>(loginFailure_.load()), refusalReason_.load());
}

bool NetClient::ResolveForConnect(const std::string& host, LoginFailure notFound, std::string* dotted) {
  switch (platform::ResolveIpv4Until(host, stopEvent_, dotted)) {
    case platform::ResolveStatus::kResolved:
      return true;
    case platform::ResolveStatus::kNoSuchName:
      loginFailure_.store(notFound);
      refusalReason_.store(0);
      nameNotFound_ = true;
      lastConnectError_.store(EADDRNOTAVAIL);
      return false;
    case platform::ResolveStatus::kTryAgain:
      // The resolver may answer on a later pass, as a recorder that is not up yet may.
      lastConnectError_.store(EAGAIN);
      return false;
    case platform::ResolveStatus::kStopped:
      break;
  }
  return false;
}

void NetClient::CloseDvrSocket() {
  std::lock_guard<std::mutex> g(sendLock_);
  platform::ShutdownAndClose(dvrSocket_.exchange(kInvalidSocket));
  loggedIn_.store(0);
}

bool NetClient::ConnectSocket(SocketHandle s, const std::string& address, uint16_t port,
                              bool setOptions) {
  sockaddr_in target{};
  if (!platform::MakeSocketAddress(address, port, &target)) {
    lastConnectError_.store(EINVAL);
    return false;
  }
  // 0.0.0.0 is what a name that did not resolve becomes. Linux would take it for this
  // machine, and a mistyped recorder name would log in to whatever listens here: it is an
  // address nothing can be reached at, and the loop goes on trying as for a silent recorder.
  if (target.sin_addr.s_addr == htonl(INADDR_ANY)) {
    lastConnectError_.store(EADDRNOTAVAIL);
    return false;
  }
  if (!platform::SetNonBlocking(s, true)) return false;
  const uint32_t start = Now();
  const platform::ConnectStart started = platform::StartConnect(s, target);
  if (started == platform::ConnectStart::kFailed) {
    lastConnectError_.store(errno != 0 ? errno : ECONNREFUSED);
    return false;
  }
  if (setOptions) {
    platform::SetNoDelay(s, true);
    platform::SetKeepAlive(s, true);
    platform::SetLinger(s, true, 1);
  }
  while (!stopEvent_.IsSet()) {
    platform::SocketReadiness ready;
    int r;
    if (started == platform::ConnectStart::kConnected) {
      r = 1;
      ready.writable = true;
    } else {
      r = platform::WaitSocket(s, true, true, kConnectWaitUs, &ready);
    }
    if (r < 0) return false;
    if (r == 0) {
      // A connect that has not completed in time is a failed connect: the loop tries again,
      // where reporting success would make the login's send fail and show the user a
      // rejected password for a recorder that never answered.
      if (Now() - start > timeoutMs_.load()) {
        lastConnectError_.store(ETIMEDOUT);
        return false;
      }
      continue;
    }
    if (!ready.readable && !ready.writable && !ready.failed) return false;
    // The connect has ended; its pending error says how. A refused or unreachable recorder is
    // a failed connect, not a connection.
    int error = 0;
    if (!platform::GetPendingError(s, &error) || error != 0) {
      lastConnectError_.store(error != 0 ? error : ECONNREFUSED);
      return false;
    }
    lastConnectError_.store(0);
    return platform::SetNonBlocking(s, false);
  }
  return false;
}

SocketHandle NetClient::OpenConnection(const std::string& address, uint16_t port, bool setOptions) {
  const SocketHandle s = platform::CreateTcpSocket();
  if (s == kInvalidSocket) return kInvalidSocket;
  if (!ConnectSocket(s, address, port, setOptions)) {
    platform::ShutdownAndClose(s);
    return kInvalidSocket;
  }
  return s;
}

namespace {
// A socket left from an earlier attempt is dropped; the attempt after it starts afresh.
void DropLeftSocket(SocketHandle s) {
  platform::ShutdownReceive(s);
  platform::CloseSocket(s);
}
}  // namespace

bool NetClient::ConnectDvr() {
  if (dvrSocket_.load() != kInvalidSocket) {
    std::lock_guard<std::mutex> g(sendLock_);
    DropLeftSocket(dvrSocket_.exchange(kInvalidSocket));
    loggedIn_.store(0);
    return false;
  }
  if (resolvedAddress_.empty() &&
      !ResolveForConnect(dvrAddress_, LoginFailure::kNameNotFound, &resolvedAddress_)) {
    resolvedAddress_.clear();
    loggedIn_.store(0);
    return false;
  }
  const SocketHandle s = OpenConnection(resolvedAddress_, dvrPort_, false);
  if (s == kInvalidSocket) {
    loggedIn_.store(0);
    return false;
  }
  std::lock_guard<std::mutex> g(sendLock_);
  dvrSocket_.store(s);
  return true;
}

NetClient::WaitResult NetClient::WaitForReply(SocketHandle s) {
  platform::SocketReadiness ready;
  const int r = platform::WaitSocket(s, true, false, kReplyWaitUs, &ready);
  if (r < 0) return WaitResult::kFailed;
  if (r == 0) return WaitResult::kTimedOut;
  return WaitResult::kData;
}

bool NetClient::Login() {
  const SocketHandle s = dvrSocket_.load();
  {
    std::string request = BuildLoginRequest(password_);
    const long sent = platform::SendOnce(s, request.data(), request.size());
    const bool whole = sent == static_cast<long>(request.size());
    Wipe(&request);  // the digest stands for the password on this link
    if (!whole) {
      loginFailure_.store(LoginFailure::kSendFailed);
      refusalReason_.store(0);
      CloseDvrSocket();
      return false;
    }
  }
  const uint32_t start = Now();
  LoginFailure failure = LoginFailure::kClosed;
  int reason = 0;
  while (!stopEvent_.IsSet()) {
    const WaitResult w = WaitForReply(s);
    if (w == WaitResult::kFailed) break;
    if (w == WaitResult::kTimedOut) {
      // The limit is looked at only when a whole wait passed in silence.
      if (Now() - start > timeoutMs_.load()) {
        failure = LoginFailure::kTimedOut;
        break;
      }
      continue;
    }
    const long n = platform::ReceiveOnce(s, receiveBuffer_.get(), kReplyBufferSize);
    if (n <= 0) break;  // closed, or the connection failed
    const LoginAnswer answer = ReadLoginAnswer(receiveBuffer_.get(), static_cast<size_t>(n));
    if (answer.reply == LoginReply::kAccepted) {
      loginFailure_.store(LoginFailure::kNone);
      refusalReason_.store(0);
      loggedIn_.store(1);
      return true;
    }
    if (answer.reply == LoginReply::kInProgress) continue;
    // Refused, with the recorder's reason, or not a reply at all.
    failure = answer.reply == LoginReply::kRefused ? LoginFailure::kRefused : LoginFailure::kNotAReply;
    reason = answer.reply == LoginReply::kRefused ? answer.reason : 0;
    break;
  }
  refusalReason_.store(reason);
  loginFailure_.store(failure);
  CloseDvrSocket();
  return false;
}

bool NetClient::ConnectService() {
  if (ddnsSocket_ != kInvalidSocket) {
    DropLeftSocket(std::exchange(ddnsSocket_, kInvalidSocket));
    return false;
  }
  std::string service;
  if (!ResolveForConnect(ddnsAddress_, LoginFailure::kServiceNameNotFound, &service)) {
    if (stopEvent_.IsSet()) ddnsDone_.store(0);
    return false;
  }
  const SocketHandle s = OpenConnection(service, ddnsPort_, true);
  if (s == kInvalidSocket) {
    if (stopEvent_.IsSet()) ddnsDone_.store(0);
    return false;
  }
  ddnsSocket_ = s;
  return true;
}

bool NetClient::AskService() {
  const auto request = BuildDdnsRequest(dvrName_);
  bool found = false;
  LoginFailure failure = LoginFailure::kLookupSendFailed;
  if (platform::SendOnce(ddnsSocket_, request.data(), request.size()) ==
      static_cast<long>(request.size())) {
    failure = LoginFailure::kLookupClosed;
    const uint32_t start = Now();
    while (!stopEvent_.IsSet()) {
      const WaitResult w = WaitForReply(ddnsSocket_);
      if (w == WaitResult::kFailed) break;
      if (w == WaitResult::kTimedOut) {
        if (Now() - start > timeoutMs_.load()) {
          failure = LoginFailure::kLookupTimedOut;
          break;
        }
        continue;
      }
      const long n = platform::ReceiveOnce(ddnsSocket_, receiveBuffer_.get(), kReplyBufferSize);
      std::string address;
      uint16_t port = 0;
      if (n > 0 && ParseDdnsReply(receiveBuffer_.get(), static_cast<size_t>(n), &address, &port)) {
        dvrAddress_ = address;
        dvrPort_ = port;
        found = true;
      } else if (n > 0) {
        failure = LoginFailure::kLookupNoAddress;
      }
      break;
    }
  }
  refusalReason_.store(0);
  loginFailure_.store(found ? LoginFailure::kNone : failure);
  platform::ShutdownAndClose(ddnsSocket_);
  ddnsSocket_ = kInvalidSocket;
  ddnsDone_.store(found ? 1 : 0);
  return found;
}

bool NetClient::SendKey(int key) {
  const std::string message = BuildControlMessage(kMsgKey, {static_cast<uint16_t>(key & 0xFF)});
  std::lock_guard<std::mutex> g(sendLock_);
  const SocketHandle s = dvrSocket_.load();
  if (loggedIn_.load() == 0 || s == kInvalidSocket) return false;
  return platform::SendOnce(s, message.data(), message.size(), true) ==
         static_cast<long>(message.size());
}

bool NetClient::SendMouse(int buttons, int width, int height, int x, int y) {
  const int mode = mouseRemoteMode.load();
  if (mode == 0) return false;
  if (mode == 2) buttons |= 0x100;
  const std::string message = BuildControlMessage(
      kMsgMouse, {static_cast<uint16_t>(buttons), static_cast<uint16_t>(width),
                  static_cast<uint16_t>(height), static_cast<uint16_t>(x),
                  static_cast<uint16_t>(y)});
  std::lock_guard<std::mutex> g(sendLock_);
  const SocketHandle s = dvrSocket_.load();
  if (loggedIn_.load() == 0 || s == kInvalidSocket) return false;
  return platform::SendOnce(s, message.data(), message.size(), true) ==
         static_cast<long>(message.size());
}

void NetClient::DrainBriefly(SocketHandle s) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLogoutDrainMs);
  while (std::chrono::steady_clock::now() < until) {
    platform::SocketReadiness ready;
    if (platform::WaitSocket(s, true, false, 20000, &ready) <= 0) continue;
    if (platform::ReceiveOnce(s, receiveBuffer_.get(), kReceiveBufferSize) <= 0) return;
  }
}

int NetClient::Run() {
  uint32_t lastReceive = Now();
  resolvedAddress_.clear();
  nameNotFound_ = false;
  while (running_.load() != 0) {
    if (stopEvent_.IsSet()) {
      SocketHandle s = kInvalidSocket;
      {
        std::lock_guard<std::mutex> g(sendLock_);
        s = dvrSocket_.load();
        if (loggedIn_.load() != 0 && s != kInvalidSocket) {
          const std::string logout = BuildControlMessage(kMsgLogout, {});
          // A recorder that no longer reads must not hold up the disconnect.
          platform::SendOnce(s, logout.data(), logout.size(), true);
          platform::ShutdownSend(s);
        } else {
          s = kInvalidSocket;
        }
      }
      // Closing with unread bytes would reset the connection, and the recorder could lose
      // the logout with the rest of its receive buffer: read what is still coming, briefly.
      if (s != kInvalidSocket) DrainBriefly(s);
      break;
    }

    if (useDynamicIp_ != 0 && ddnsDone_.load() == 0) {
      connectionState_.store(kConnectingService);
      if (!ConnectService()) {
        connectionState_.store(kIdle);
        if (nameNotFound_) {
          PostRejection();
          break;
        }
        stopEvent_.Wait(kRetryPauseMs);
        continue;
      }
      connectionState_.store(kAskingService);
      if (!AskService()) {
        connectionState_.store(kIdle);
        PostRejection();
        break;
      }
      connectionState_.store(kServiceAnswered);
      lastReceive = Now();
    }

    if (loggedIn_.load() == 0) {
      connectionState_.store(kConnecting);
      if (!ConnectDvr()) {
        connectionState_.store(kIdle);
        if (nameNotFound_) {
          PostRejection();
          break;
        }
        stopEvent_.Wait(kRetryPauseMs);
        continue;
      }
      connectionState_.store(kLoggingIn);
      if (!Login()) {
        connectionState_.store(kIdle);
        PostRejection();
        break;
      }
      connectionState_.store(kLoggedIn);
      lastReceive = Now();
    }

    MouseRecord* mouse = mouseRecord_.load();
    const uint32_t now = Now();
    if (mouse != nullptr && loggedIn_.load() != 0 && mouse->mousePending.load() != 0 &&
        now >= nextMouseTime_) {
      // Cleared before the fields are read: a move recorded meanwhile waits for the next send.
      mouse->mousePending.store(0);
      SendMouse(mouse->mouseButtons.load(), mouse->mouseAreaWidth.load(),
                mouse->mouseAreaHeight.load(), mouse->mouseX.load(), mouse->mouseY.load());
      nextMouseTime_ = now + kMouseIntervalMs;
    }

    // The recorder streams without pause, so silence means the link is gone.
    if (Now() - lastReceive > timeoutMs_.load()) {
      CloseDvrSocket();
      resolvedAddress_.clear();
      platform::SleepMs(kReconnectPauseMs);
      continue;
    }

    platform::SocketReadiness ready;
    const int r = platform::WaitSocket(dvrSocket_.load(), true, false, kReceiveWaitUs, &ready);
    if (r < 0) continue;
    if (r == 0) {
      stopEvent_.Wait(kIdleSleepMs);
      continue;
    }
    const long n = platform::ReceiveOnce(dvrSocket_.load(), receiveBuffer_.get(), kReceiveBufferSize);
    if (n > 0) {
      FeedStream(receiveBuffer_.get(), static_cast<size_t>(n));
      lastReceive = Now();
    } else {
      // End of stream or an error: the silence check ends this link. Until then a closed
      // socket stays readable, so wait as an idle pass does instead of spinning.
      stopEvent_.Wait(kIdleSleepMs);
    }
  }

  CloseDvrSocket();
  platform::ShutdownAndClose(ddnsSocket_);
  ddnsSocket_ = kInvalidSocket;
  ddnsDone_.store(0);
  connectionState_.store(kIdle);
  return 0;
}

}  // namespace orvane::net
