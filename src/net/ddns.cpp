#include "net/ddns.h"

#include <algorithm>
#include <cstring>

#include "platform/socket.h"

namespace orvane::net {
namespace {
constexpr uint8_t kMagic[4] = {0x55, 0xAA, 0x55, 0xAA};
}

std::array<uint8_t, kDdnsRequestSize> BuildDdnsRequest(std::string_view dvrName) {
  std::array<uint8_t, kDdnsRequestSize> r{};
  std::memcpy(r.data(), kMagic, 4);
  const size_t n = std::min<size_t>(dvrName.size(), 8);
  std::memcpy(r.data() + 4, dvrName.data(), n);
  return r;
}

bool ParseDdnsReply(const uint8_t* data, size_t size, std::string* address, uint16_t* port) {
  // The reply is read with one receive; a shorter one cannot carry an address and port.
  if (size < kDdnsReplySize || std::memcmp(data, kMagic, 4) != 0) return false;
  *address = platform::FormatIpv4(data + 4);
  *port = static_cast<uint16_t>(data[8] | (data[9] << 8));
  return true;
}

}  // namespace orvane::net
