/*
 * Builds and reads the recorder's control messages. AppendHeader writes the start code and two
 * four-digit hex fields, total length then type, and both BuildControlMessage forms append
 * parameters or raw content after it. On the reading side, IsControlMessage checks the start code,
 * ParseHex4 decodes fields, and ReadLoginAnswer classifies each message of one receive in turn,
 * stepping by its length field while the recorder still says in progress.
 */
#include "net/control_message.h"

#include "net/md5.h"

namespace orvane::net {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// Gives -1 for a non-hex byte so ParseHex4 can reject the whole field.
int DigitValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void AppendHeader(std::string* out, size_t contentSize, uint16_t type) {
  out->append("\x00\x00\x01\xFE", 4);
  // The length counts the header too: 32 content bytes give 12 + 32 = 44, written 002C.
  AppendHex4(out, static_cast<uint16_t>(kControlHeaderSize + contentSize));
  AppendHex4(out, type);
}

}  // namespace

uint16_t ParseHex4(const uint8_t* p) {
  unsigned v = 0;
  for (int i = 0; i < 4; ++i) {
    const int d = DigitValue(p[i]);
    // A zero field matches no login reply type, and as a length it is below the header size, so
    // ReadLoginAnswer stops.
    if (d < 0) return 0;
    v = (v << 4) | static_cast<unsigned>(d);
  }
  return static_cast<uint16_t>(v);
}

void AppendHex4(std::string* out, uint16_t value) {
  for (int shift = 12; shift >= 0; shift -= 4) out->push_back(kDigits[(value >> shift) & 0xF]);
}

bool IsControlMessage(const uint8_t* p, size_t size) {
  return size >= kControlHeaderSize && p[0] == 0x00 && p[1] == 0x00 && p[2] == 0x01 && p[3] == 0xFE;
}

LoginReply ClassifyLoginReply(const uint8_t* data, size_t size) {
  if (!IsControlMessage(data, size)) return LoginReply::kNotAReply;
  // The type is the second field, bytes 8 to 11.
  switch (ParseHex4(data + 8)) {
    case kLoginAccepted:
      return LoginReply::kAccepted;
    case kLoginInProgress:
      return LoginReply::kInProgress;
    case kLoginRefused:
    case kLoginRefusedToo:
      return LoginReply::kRefused;
    default:
      return LoginReply::kNotAReply;
  }
}

LoginAnswer ReadLoginAnswer(const uint8_t* data, size_t size) {
  LoginAnswer answer;
  size_t at = 0;
  for (;;) {
    answer.reply = ClassifyLoginReply(data + at, size - at);
    if (answer.reply == LoginReply::kRefused) {
      // The reason is the first parameter after the header; with fewer than 16 bytes left it is 0.
      answer.reason = size - at >= kControlHeaderSize + 4 ? ParseHex4(data + at + kControlHeaderSize) : 0;
      return answer;
    }
    if (answer.reply != LoginReply::kInProgress) return answer;
    // A length below a header cannot step on; what follows a whole message is looked at only
    // when it holds a header too.
    const size_t length = ParseHex4(data + at + 4);
    if (length < kControlHeaderSize || size - at < length + kControlHeaderSize) return answer;
    // A 12-byte in-progress reply moves `at` to 12, the start of the next message.
    at += length;
  }
}

std::string BuildControlMessage(uint16_t type, std::initializer_list<uint16_t> parameters) {
  std::string out;
  out.reserve(kControlHeaderSize + 4 * parameters.size());
  AppendHeader(&out, 4 * parameters.size(), type);
  for (uint16_t v : parameters) AppendHex4(&out, v);
  return out;
}

std::string BuildControlMessage(uint16_t type, std::string_view content) {
  std::string out;
  out.reserve(kControlHeaderSize + content.size());
  AppendHeader(&out, content.size(), type);
  out.append(content);
  return out;
}

std::string BuildLoginRequest(std::string_view password) {
  const auto digest = Md5::Digest(password.data(), password.size());
  std::string hex;
  hex.reserve(32);
  for (uint8_t b : digest) {
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 0xF]);
  }
  return BuildControlMessage(kMsgLogin, hex);
}

}  // namespace orvane::net
