// Replies of the dynamic-IP service. An accepted reply always yields an address that the
// client can connect to; a refused one leaves the outputs alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/ddns.h"
#include "platform/socket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string address = "-";
  uint16_t port = 0;
  if (orvane::net::ParseDdnsReply(data, size, &address, &port)) {
    sockaddr_in a{};
    if (!orvane::platform::MakeSocketAddress(address, port, &a)) std::abort();
    if (port != (data[8] | (data[9] << 8))) std::abort();
  } else if (address != "-" || port != 0) {
    std::abort();
  }
  return 0;
}
