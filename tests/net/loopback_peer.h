// A scripted peer on 127.0.0.1 for the client tests: the test itself plays the recorder or the
// dynamic-IP service, step by step, on a real socket. Every wait has a real-time limit that a
// passing test never reaches.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/window_messages.h"
#include "support/wait_for.h"

namespace orvane::test {

inline constexpr int kLimitMs = 5000;

class PeerConnection {
 public:
  explicit PeerConnection(int fd = -1) : fd_(fd) {}
  PeerConnection(PeerConnection&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  PeerConnection& operator=(PeerConnection&& o) noexcept {
    Close();
    fd_ = std::exchange(o.fd_, -1);
    return *this;
  }
  ~PeerConnection() { Close(); }

  bool IsOpen() const { return fd_ >= 0; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  bool Send(std::string_view bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // Reads exactly `n` bytes; fewer when the peer closes or the limit passes.
  std::string Read(size_t n, int limitMs = kLimitMs) {
    std::string out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (out.size() < n) {
      const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            end - std::chrono::steady_clock::now())
                                            .count());
      if (left <= 0 || !Readable(left)) break;
      char buf[4096];
      const ssize_t got = ::recv(fd_, buf, std::min(sizeof buf, n - out.size()), 0);
      if (got <= 0) {
        closedByPeer_ = got == 0;
        break;
      }
      out.append(buf, static_cast<size_t>(got));
    }
    return out;
  }
  // Everything until the peer closes (or the limit passes).
  std::string ReadToEnd(int limitMs = kLimitMs) { return Read(SIZE_MAX, limitMs); }
  bool ClosedByPeer() const { return closedByPeer_; }

 private:
  bool Readable(int ms) {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
  }
  int fd_;
  bool closedByPeer_ = false;
};

class LoopbackListener {
 public:
  // A backlog of 0 holds one connection that nobody accepts; later connects stay unanswered.
  explicit LoopbackListener(int backlog = 8) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, backlog);
    socklen_t size = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
  }
  ~LoopbackListener() { Close(); }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  uint16_t Port() const { return port_; }
  // The next connection, or a closed one when none arrives in time.
  PeerConnection Accept(int limitMs = kLimitMs) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, limitMs) <= 0) return PeerConnection();
    return PeerConnection(::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC));
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// Clock of the tests: moves only when told (or when the code under test sleeps on it).
struct ManualTime : platform::ManualTimeSource {
  ManualTime() : platform::ManualTimeSource(100000) {}
};

}  // namespace orvane::test
