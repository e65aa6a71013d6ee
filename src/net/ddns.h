// The dynamic-IP lookup: which address and port a recorder registered under a name has now.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::net {

inline constexpr size_t kDdnsRequestSize = 12;
inline constexpr size_t kDdnsReplySize = 10;

// The magic 55 AA 55 AA, then at most 8 bytes of `dvrName`, padded with zero bytes.
std::array<uint8_t, kDdnsRequestSize> BuildDdnsRequest(std::string_view dvrName);

// Reads a reply: the magic, four address bytes (first byte first) and a little-endian port.
// False when fewer than 10 bytes arrived or the magic is wrong; the outputs are then untouched.
bool ParseDdnsReply(const uint8_t* data, size_t size, std::string* address, uint16_t* port);

}  // namespace orvane::net
