// The login reply and the lookup service's reply as they arrive from a socket: the input is
// written into one end of a connected pair in pieces the input chooses, and each receive on
// the other end goes through the reading the network client does.
//
// Whatever arrives, a receive is taken as an accepted login only when it begins with a
// control message of type 3, and a lookup reply only when it carries the magic; an accepted
// lookup always names an address the client can connect to.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "net/control_message.h"
#include "net/ddns.h"
#include "net/net_client.h"
#include "platform/socket.h"

namespace {

struct Pair {
  int writer = -1, reader = -1;
  Pair() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) std::abort();
    writer = fds[0];
    reader = fds[1];
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane::net;
  static Pair pair;
  static uint8_t received[NetClient::kReplyBufferSize];
  if (size < 1 || size > 4096) return 0;  // a socket pair's buffer holds this much at once
  const bool lookup = data[0] & 0x80;
  const size_t piece = 1 + data[0] % 64;
  ++data, --size;

  for (size_t at = 0; at < size;) {
    const size_t n = std::min(piece, size - at);
    if (write(pair.writer, data + at, n) != static_cast<ssize_t>(n)) std::abort();
    const uint8_t* sent = data + at;
    at += n;
    const long got = orvane::platform::ReceiveOnce(pair.reader, received, sizeof received);
    if (got != static_cast<long>(n) || std::memcmp(received, sent, n) != 0) std::abort();
    if (lookup) {
      std::string address;
      uint16_t port = 0;
      const bool magic = n >= kDdnsReplySize && received[0] == 0x55 && received[1] == 0xAA && received[2] == 0x55 &&
                         received[3] == 0xAA;
      if (ParseDdnsReply(received, static_cast<size_t>(got), &address, &port) != magic) std::abort();
      if (!magic) continue;
      sockaddr_in a{};
      if (!orvane::platform::MakeSocketAddress(address, port, &a)) std::abort();
      return 0;  // the client reads one reply and closes
    }
    const LoginReply reply = ClassifyLoginReply(received, static_cast<size_t>(got));
    const bool control = n >= kControlHeaderSize && received[0] == 0 && received[1] == 0 && received[2] == 1 &&
                         received[3] == 0xFE;
    if (reply == LoginReply::kAccepted && (!control || ParseHex4(received + 8) != kLoginAccepted)) std::abort();
    if (reply != LoginReply::kInProgress) return 0;  // the login has its answer
  }
  return 0;
}
