// dvr-sim: listens on loopback, answers viewers as a recorder would; see sim.h.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "net/md5.h"
#include "sim.h"
#include "version.h"

namespace dvrsim {

namespace {
// Serialises Log across the main thread and the detached session and lookup threads, so that their
// lines never interleave.
std::mutex logLock;
}

// Writes one formatted line to stdout and flushes it at once, so each event reaches a pipe as it
// happens rather than when the buffer fills.
void Log(const char* format, ...) {
  std::lock_guard<std::mutex> guard(logLock);
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

namespace {

// Returns the status it is given, so callers can write `return Fail(...)`; Main uses 2 for bad
// usage or configuration and 1 for socket failures.
int Fail(const std::string& message, int status) {
  std::fprintf(stderr, "dvr-sim: %s\n", message.c_str());
  return status;
}

// A listening TCP socket on `address`:`port`; the bound port comes back in `bound`.
int Listen(uint32_t address, int port, uint16_t* bound, std::string* error) {
  // SOCK_CLOEXEC keeps the listening socket out of any program this process might exec.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = std::strerror(errno);
    return -1;
  }
  // SO_REUSEADDR lets a restarted simulator bind a port whose old connections are still closing;
  // its result is not checked.
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(address);
  a.sin_port = htons(static_cast<uint16_t>(port));
  // getsockname reads back the port actually bound: with --port 0 the kernel picks a free one, and
  // that is what `bound` receives.
  socklen_t len = sizeof a;
  // A failure in bind, listen (backlog 16) or getsockname closes the socket and reports errno
  // together with the port that was asked for.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    *error = std::string("port ") + std::to_string(port) + ": " + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  *bound = ntohs(a.sin_port);
  return fd;
}

// The password: DVR_SIM_PASSWORD, or the first line of a file. Only its digest is kept.
bool LoadPassword(const Options& o, std::array<uint8_t, 16>* digest, std::string* error) {
  std::string password;
  if (!o.passwordFile.empty()) {
    std::ifstream in(o.passwordFile, std::ios::binary);
    if (!in) {
      *error = "cannot read the password file " + o.passwordFile;
      return false;
    }
    // Only the first line counts, and a trailing CR from a CRLF file is dropped so the digest
    // matches the typed password.
    std::getline(in, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
  } else if (const char* env = std::getenv("DVR_SIM_PASSWORD")) {
    password = env;
  } else {
    // The empty password is still hashed below, and logins are compared against that digest.
    std::fprintf(stderr, "dvr-sim: no password given; the empty password logs in\n");
  }
  *digest = orvane::net::Md5::Digest(password.data(), password.size());
  // Overwrites the plaintext copy before the string is destroyed.
  std::fill(password.begin(), password.end(), '\0');
  return true;
}

std::string PeerText(const sockaddr_in& a) {
  // "?" stays as the address if inet_ntop fails.
  char text[INET_ADDRSTRLEN] = "?";
  ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
  return std::string(text) + ":" + std::to_string(ntohs(a.sin_port));
}

int Main(int argc, char** argv) {
  std::string error;
  const std::optional<Options> options = ParseOptions(argc, argv, &error);
  if (!options) return Fail(error + " (see --help)", 2);
  // --help is checked before --version, so it wins when both are given.
  if (options->help) {
    std::fputs(Usage(), stdout);
    return 0;
  }
  if (options->version) {
    std::printf("dvr-sim %s\n", ORVANE_RELEASE);
    return 0;
  }
  // Threads hold references into `shared`, so it must outlive Main's stack frame.
  static Shared shared;  // sessions run on detached threads until the process ends
  shared.options = *options;
  in_addr bindAddress{};
  if (::inet_pton(AF_INET, options->bind.c_str(), &bindAddress) != 1)
    return Fail("--bind takes an IPv4 address, not " + options->bind, 2);
  // Stored in host order; Listen converts it back with htonl.
  shared.address = ntohl(bindAddress.s_addr);
  if (!LoadPassword(*options, &shared.digest, &error)) return Fail(error, 2);

  ::signal(SIGPIPE, SIG_IGN);
  const int dvr = Listen(shared.address, options->port, &shared.port, &error);
  if (dvr < 0) return Fail(error, 1);
  // Stays -1 without --ddns-port; poll then watches only the first entry.
  int lookup = -1;
  uint16_t lookupPort = 0;
  if (options->lookupPort) {
    lookup = Listen(shared.address, *options->lookupPort, &lookupPort, &error);
    if (lookup < 0) return Fail(error, 1);
  }
  // The bound ports are printed first, so with port 0 the kernel's choice is known.
  Log("port\t%u", static_cast<unsigned>(shared.port));
  if (lookup >= 0) Log("ddns-port\t%u", static_cast<unsigned>(lookupPort));

  for (;;) {
    pollfd fds[2] = {{dvr, POLLIN, 0}, {lookup, POLLIN, 0}};
    // Waits without a timeout; an interrupted poll is simply retried.
    if (::poll(fds, lookup >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      return Fail(std::string("poll: ") + std::strerror(errno), 1);
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & POLLIN)) continue;
      sockaddr_in peer{};
      socklen_t len = sizeof peer;
      const int fd = ::accept4(fds[i].fd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
      // A failed accept is skipped, and the loop goes on listening.
      if (fd < 0) continue;
      if (i == 1) {
        std::thread(ServeLookup, std::ref(shared), fd).detach();
      } else if (options->once) {
        RunSession(shared, fd, shared.nextId++, PeerText(peer));
        return 0;
      } else {
        // nextId is only incremented on this thread, so each session gets a distinct id.
        std::thread(RunSession, std::ref(shared), fd, shared.nextId++, PeerText(peer)).detach();
      }
    }
  }
}

}  // namespace
}  // namespace dvrsim

int main(int argc, char** argv) { return dvrsim::Main(argc, argv); }
