/*
 * Wraps POSIX socket calls in small helpers for IPv4 stream sockets that return plain results
 * instead of leaving callers to read errno. A dotted address is taken as it is; any other name
 * goes to getaddrinfo. ResolveIpv4Until runs that lookup on a detached helper thread, sharing a
 * Lookup record whose lifetime is held by both sides. A non-blocking connect starts with
 * StartConnect and is completed by the caller through WaitSocket and GetPendingError. The send and
 * receive calls retry only when a signal interrupts them.
 */
#include "platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/event.h"

namespace orvane::platform {

bool InitSocketLibrary() { return true; }

SocketHandle CreateTcpSocket() {
  // SOCK_CLOEXEC sets close-on-exec in the same call that creates the socket, so no exec in
  // between can inherit the descriptor.
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  return s < 0 ? kInvalidSocket : s;
}

bool MakeSocketAddress(std::string_view dotted, uint16_t port, sockaddr_in* out) {
  // inet_pton wants a terminated string; a dotted address is at most 15 characters.
  char text[16];
  if (dotted.size() >= sizeof text) return false;
  std::memcpy(text, dotted.data(), dotted.size());
  text[dotted.size()] = '\0';
  // The address is built in a local and copied out only on success, so a failed parse leaves *out
  // unchanged.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  // inet_pton returns 1 only for a whole dotted quad, so a host name such as "example.org" gives
  // false here.
  if (::inet_pton(AF_INET, text, &a.sin_addr) != 1) return false;
  *out = a;
  return true;
}

std::string FormatIpv4(const uint8_t bytes[4]) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
  return text;
}

namespace {

// getaddrinfo for the first IPv4 address of `host`; its error code, 0 when found.
int LookUpIpv4(const std::string& host, std::string* dotted) {
  addrinfo hints{};
  // Asking only for AF_INET and SOCK_STREAM keeps IPv6 entries and repeats for other socket types
  // out of the list.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const int error = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
  if (error != 0) return error;
  // Stays EAI_NONAME when no entry is a usable IPv4 address, which StatusOf reports as
  // kNoSuchName.
  int result = EAI_NONAME;
  for (addrinfo* p = list; p != nullptr; p = p->ai_next) {
    // The length check keeps the memcpy below from reading past a short ai_addr.
    if (p->ai_family != AF_INET || p->ai_addrlen < sizeof(sockaddr_in)) continue;
    sockaddr_in in;
    std::memcpy(&in, p->ai_addr, sizeof in);
    uint8_t bytes[4];
    // sin_addr is in network order, so its first byte is the first number of the dotted text.
    std::memcpy(bytes, &in.sin_addr, 4);
    *dotted = FormatIpv4(bytes);
    result = 0;
    break;
  }
  ::freeaddrinfo(list);
  return result;
}

// Missing-name codes, some defined only on certain systems (hence the #ifdefs), become
// kNoSuchName; every other error, EAI_AGAIN among them, becomes kTryAgain so the caller may retry.
ResolveStatus StatusOf(int error) {
  switch (error) {
    case 0:
      return ResolveStatus::kResolved;
    case EAI_NONAME:
#ifdef EAI_NODATA
    case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
#endif
      return ResolveStatus::kNoSuchName;
    default:
      return ResolveStatus::kTryAgain;
  }
}

// What the lookup thread and its waiter share; whichever lets go last frees it.
struct Lookup {
  std::string host;
  // Guards dotted and error between the helper's write and the waiter's read.
  std::mutex lock;
  std::string dotted;
  int error = EAI_AGAIN;
  Event done;
};

}  // namespace

bool ResolveIpv4(const std::string& host, std::string* dotted) {
  sockaddr_in a{};
  // Port 0 is never used; only whether the text parses as a dotted address matters.
  if (MakeSocketAddress(host, 0, &a)) {
    *dotted = host;
    return true;
  }
  return LookUpIpv4(host, dotted) == 0;
}

ResolveStatus ResolveIpv4Until(const std::string& host, const Event& stop, std::string* dotted) {
  sockaddr_in a{};
  if (MakeSocketAddress(host, 0, &a)) {
    *dotted = host;
    return ResolveStatus::kResolved;
  }
  // An empty name is reported as missing without starting a thread.
  if (host.empty()) return ResolveStatus::kNoSuchName;
  // The thread keeps one copy of this pointer and the function another, so the Lookup lives until
  // both have let go, even after an early return on stop.
  auto lookup = std::make_shared<Lookup>();
  lookup->host = host;
  // std::thread throws std::system_error when no thread can be created.
  try {
    std::thread([lookup] {
      std::string found;
      const int error = LookUpIpv4(lookup->host, &found);
      // The result is written under the lock before done is set, so a waiter woken by done sees
      // both fields.
      std::lock_guard<std::mutex> g(lookup->lock);
      lookup->dotted = found;
      lookup->error = error;
      lookup->done.Set();
    }).detach();
  } catch (const std::system_error&) {
    return ResolveStatus::kTryAgain;  // no thread to spare now
  }
  // Here 0 means stop was signalled first; the detached helper still finishes, and the last owner
  // frees the Lookup.
  if (WaitAny({&stop, &lookup->done}) == 0) return ResolveStatus::kStopped;
  std::lock_guard<std::mutex> g(lookup->lock);
  // *dotted is written only on success and otherwise keeps its earlier value.
  if (lookup->error == 0) *dotted = lookup->dotted;
  return StatusOf(lookup->error);
}

bool SetNonBlocking(SocketHandle s, bool on) {
  const int flags = ::fcntl(s, F_GETFL, 0);
  if (flags < 0) return false;
  // Only O_NONBLOCK changes; the other status flags are written back as they were read.
  const int wanted = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  return ::fcntl(s, F_SETFL, wanted) == 0;
}

ConnectStart StartConnect(SocketHandle s, const sockaddr_in& address) {
  // A non-blocking connect can succeed at once, for example to a local peer.
  if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
    return ConnectStart::kConnected;
  // With EINPROGRESS the connect goes on in the background: the caller waits for writability, then
  // reads the outcome with GetPendingError.
  return errno == EINPROGRESS ? ConnectStart::kInProgress : ConnectStart::kFailed;
}

int WaitSocket(SocketHandle s, bool wantRead, bool wantWrite, uint32_t timeoutUs,
               SocketReadiness* ready) {
  *ready = SocketReadiness{};
  pollfd p{};
  p.fd = s;
  // Only the requested directions are asked for; poll reports POLLERR and POLLHUP regardless.
  p.events = static_cast<short>((wantRead ? POLLIN : 0) | (wantWrite ? POLLOUT : 0));
  timespec t{};
  // Microseconds split into a timespec: 2500000 gives tv_sec 2 and tv_nsec 500000 * 1000 =
  // 500000000.
  t.tv_sec = timeoutUs / 1000000u;
  t.tv_nsec = static_cast<long>(timeoutUs % 1000000u) * 1000;
  int r;
  do {
    r = ::ppoll(&p, 1, &t, nullptr);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return -1;
  if (r == 0) return 0;
  // POLLNVAL means s is not an open descriptor, which is reported like a failed wait.
  if (p.revents & POLLNVAL) return -1;
  ready->readable = (p.revents & POLLIN) != 0;
  ready->writable = (p.revents & POLLOUT) != 0;
  ready->failed = (p.revents & (POLLERR | POLLHUP)) != 0;
  // A hung-up socket reads as end of stream, as select reports it readable.
  if (ready->failed && wantRead) ready->readable = true;
  return 1;
}

bool GetPendingError(SocketHandle s, int* error) {
  int e = 0;
  socklen_t size = sizeof e;
  // Reading SO_ERROR also clears it; after a non-blocking connect, 0 means it succeeded.
  if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &e, &size) != 0) return false;
  *error = e;
  return true;
}

long SendOnce(SocketHandle s, const void* data, size_t size, bool dontWait) {
  // MSG_DONTWAIT applies to this call alone, whatever the socket's blocking mode; a full buffer
  // then gives -1 with EAGAIN.
  const int flags = MSG_NOSIGNAL | (dontWait ? MSG_DONTWAIT : 0);
  ssize_t n;
  do {
    // Only EINTR is retried; a partial send returns its count and the rest is left to the caller.
    n = ::send(s, data, size, flags);
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

long ReceiveOnce(SocketHandle s, void* data, size_t size) {
  ssize_t n;
  do {
    n = ::recv(s, data, size, 0);
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

bool SetNoDelay(SocketHandle s, bool on) {
  const int v = on ? 1 : 0;
  // TCP_NODELAY turns off Nagle coalescing, so small writes go out without waiting to be merged.
  return ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &v, sizeof v) == 0;
}

bool SetKeepAlive(SocketHandle s, bool on) {
  const int v = on ? 1 : 0;
  return ::setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, &v, sizeof v) == 0;
}

bool SetLinger(SocketHandle s, bool on, int seconds) {
  linger l{};
  l.l_onoff = on ? 1 : 0;
  // With l_onoff 1 and 0 seconds, close drops unsent data and resets the connection.
  l.l_linger = seconds;
  return ::setsockopt(s, SOL_SOCKET, SO_LINGER, &l, sizeof l) == 0;
}

void ShutdownReceive(SocketHandle s) {
  if (s != kInvalidSocket) ::shutdown(s, SHUT_RD);
}

void ShutdownSend(SocketHandle s) {
  if (s != kInvalidSocket) ::shutdown(s, SHUT_WR);
}

void ShutdownAndClose(SocketHandle s) {
  // shutdown ends the connection itself, even where another descriptor still refers to the same
  // socket.
  if (s == kInvalidSocket) return;
  ::shutdown(s, SHUT_RDWR);
  ::close(s);
}

void CloseSocket(SocketHandle s) {
  if (s != kInvalidSocket) ::close(s);
}

}  // namespace orvane::platform
