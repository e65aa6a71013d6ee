// The recorder's side of the wire: control messages, login replies, the lookup service's
// request and reply. Written from the recorder's point of view and kept apart from the
// viewer's network client, so that the two meet only on the wire.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dvrsim {

using Bytes = std::vector<uint8_t>;

inline constexpr uint8_t kControlStartCode[4] = {0x00, 0x00, 0x01, 0xFE};
inline constexpr size_t kControlHeaderSize = 12;
// The longest control message we take from a viewer: its own are at most 44 bytes.
inline constexpr size_t kMaxIncomingControl = 1024;

enum MessageType : uint16_t {
  kLoginReplyInProgress = 0x0001,
  kLoginReplyRefused = 0x0002,
  kLoginReplyAccepted = 0x0003,
  kStatusOne = 0x0007,
  kStatusFive = 0x0008,
  kServerClose = 0x000B,
  kLoginRequest = 0x0081,
  kKey = 0x0085,
  kLogout = 0x0086,
  kMouse = 0x0089,
};

// Four upper-case hexadecimal digits.
void AppendDigits(uint16_t value, Bytes* out);
// A four-digit field: most significant digit first, 0-9 A-F a-f; anything else makes it 0.
uint16_t ReadDigits(const uint8_t* p);

// 00 00 01 FE, total length, type, the parameters as four digits each.
Bytes ControlMessage(uint16_t type, const std::vector<uint16_t>& params = {});
// A control message of `length` bytes: the parameters, then '0' characters to the length.
Bytes PaddedControlMessage(uint16_t type, const std::vector<uint16_t>& params, uint16_t length);

struct ControlMessageView {
  uint16_t length = 0;
  uint16_t type = 0;
  const uint8_t* params = nullptr;  // length - 12 bytes
  size_t paramBytes = 0;
  // Parameter i (four digits), or nullopt when the message is too short to hold it.
  std::optional<uint16_t> Param(size_t i) const;
};

// Cuts control messages out of what a viewer sends. Bytes that are not part of a message
// are counted as junk; a length field below 12 or above kMaxIncomingControl makes the
// start code junk too, and the search goes on after it.
class ControlReader {
 public:
  void Feed(const uint8_t* data, size_t size);
  // The next complete message, or nothing until more bytes arrive. The view stays valid
  // until the next Feed or Next.
  std::optional<ControlMessageView> Next();
  // Junk bytes seen since the last call.
  size_t TakeJunk();

 private:
  Bytes buffer_;
  size_t consumed_ = 0;  // bytes of buffer_ already handed out or skipped
  size_t junk_ = 0;
};

// The 32 hex characters of a login request, read in either case; nullopt for a request that
// is not a well-formed login (wrong start code, length, type or digits).
std::optional<std::string> LoginDigestHex(const uint8_t* p, size_t size);
// Upper-case hex of an MD5 digest, as a viewer sends it.
std::string UpperHex(const uint8_t* digest, size_t size);

// Lookup service.
inline constexpr uint8_t kLookupMagic[4] = {0x55, 0xAA, 0x55, 0xAA};
inline constexpr size_t kLookupRequestSize = 12;
inline constexpr size_t kLookupReplySize = 10;
// The name in a request (bytes 4-11 up to the first zero), nullopt when the magic is wrong.
std::optional<std::string> LookupName(const uint8_t* p, size_t size);
// Magic, IPv4 address (`address` in host order, sent first byte first), port little-endian.
Bytes LookupReply(uint32_t address, uint16_t port);

// Text for a log line: printable ASCII as is, other bytes and '\' as \xHH.
std::string Printable(const std::string& s);

}  // namespace dvrsim
