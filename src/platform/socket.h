// A small TCP layer over POSIX sockets for the network client.
//
// Only what the client needs: IPv4 stream sockets, a non-blocking connect that the caller
// completes with waits of its own, readiness waits, single-call send and receive, and the few
// socket options the client sets. Waits use poll, so a descriptor number of any size is safe.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::platform {

class Event;

using SocketHandle = int;
inline constexpr SocketHandle kInvalidSocket = -1;

// Nothing to start on POSIX systems; kept so that callers read the same everywhere.
bool InitSocketLibrary();

// An IPv4 stream socket (close-on-exec), or kInvalidSocket.
SocketHandle CreateTcpSocket();

// Dotted IPv4 text to an address with `port` in network byte order. False for anything that
// is not a dotted IPv4 address.
bool MakeSocketAddress(std::string_view dotted, uint16_t port, sockaddr_in* out);

// The four address bytes, first byte first, as dotted text.
std::string FormatIpv4(const uint8_t bytes[4]);

// The first IPv4 address of `host` as dotted text: a dotted address is taken as it is, a name
// goes through getaddrinfo. False when the name does not resolve.
bool ResolveIpv4(const std::string& host, std::string* dotted);

enum class ResolveStatus {
  kResolved,
  kNoSuchName,  // the resolver says the name does not exist (or has no IPv4 address)
  kTryAgain,    // the resolver could not answer now (no server reachable, say)
  kStopped,     // `stop` was signalled first
};
// As ResolveIpv4, for a thread that must stay stoppable: a name lookup can take as long as the
// resolver's servers make it, so it runs on a helper thread of its own, and a signalled `stop`
// returns at once, leaving the lookup to finish and free itself in the background.
ResolveStatus ResolveIpv4Until(const std::string& host, const Event& stop, std::string* dotted);

bool SetNonBlocking(SocketHandle s, bool on);

enum class ConnectStart { kFailed, kInProgress, kConnected };
// Starts a connect on a non-blocking socket.
ConnectStart StartConnect(SocketHandle s, const sockaddr_in& address);

struct SocketReadiness {
  bool readable = false;
  bool writable = false;
  // The peer hung up or the socket has an error; a connect has ended either way.
  bool failed = false;
};
// Waits up to `timeoutUs` microseconds for the socket to become readable (`wantRead`) or
// writable (`wantWrite`). Returns -1 on an error of the wait itself, 0 on time-out, 1 when
// something is ready (`ready` says what).
int WaitSocket(SocketHandle s, bool wantRead, bool wantWrite, uint32_t timeoutUs,
               SocketReadiness* ready);

// The socket's pending error (SO_ERROR). False when the query itself fails.
bool GetPendingError(SocketHandle s, int* error);

// One send call; never raises SIGPIPE. `dontWait` makes it give up at once instead of blocking
// when the send buffer is full. Returns the bytes sent or -1.
long SendOnce(SocketHandle s, const void* data, size_t size, bool dontWait = false);
// One receive call. Returns the bytes received, 0 when the peer has closed, or -1.
long ReceiveOnce(SocketHandle s, void* data, size_t size);

bool SetNoDelay(SocketHandle s, bool on);
bool SetKeepAlive(SocketHandle s, bool on);
bool SetLinger(SocketHandle s, bool on, int seconds);

void ShutdownReceive(SocketHandle s);
// Ends our sending side (FIN after what was sent); receiving goes on.
void ShutdownSend(SocketHandle s);
// Shuts down both directions and closes. Harmless on kInvalidSocket.
void ShutdownAndClose(SocketHandle s);
void CloseSocket(SocketHandle s);

}  // namespace orvane::platform
