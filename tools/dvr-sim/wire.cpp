/*
 * Builds and parses the recorder's control messages: four start-code bytes, then the total length
 * and the type as four ASCII hex digits each, then each parameter as four more digits.
 * ControlReader keeps the bytes a viewer sends in one buffer. Feed drops what Next has already
 * handed out and appends new bytes. Next scans for start codes and counts every skipped byte as
 * junk, which TakeJunk reports and resets. Login requests and lookup requests and replies are
 * fixed-size layouts read or written in place, and Printable escapes text for log lines.
 */
#include "wire.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace dvrsim {
namespace {

// Accepts both letter cases; callers treat -1 as a bad field.
int HexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

void AppendDigits(uint16_t value, Bytes* out) {
  char text[5];
  // snprintf needs room for four digits and the terminator, but only the four digits are appended;
  // a uint16_t always fits in four hex digits.
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
  out->insert(out->end(), text, text + 4);
}

uint16_t ReadDigits(const uint8_t* p) {
  unsigned v = 0;
  for (int i = 0; i < 4; ++i) {
    const int d = HexValue(p[i]);
    // One bad digit makes the whole field 0 rather than a partial value: "00G1" reads as 0, and a
    // length of 0 is then below the header size, so Next rejects it.
    if (d < 0) return 0;
    v = v << 4 | static_cast<unsigned>(d);
  }
  return static_cast<uint16_t>(v);
}

Bytes ControlMessage(uint16_t type, const std::vector<uint16_t>& params) {
  // The length is exactly the header plus four bytes per parameter (two parameters give 20), so no
  // padding is added.
  return PaddedControlMessage(type, params, static_cast<uint16_t>(kControlHeaderSize + 4 * params.size()));
}

Bytes PaddedControlMessage(uint16_t type, const std::vector<uint16_t>& params, uint16_t length) {
  Bytes m(kControlStartCode, kControlStartCode + 4);
  AppendDigits(length, &m);
  AppendDigits(type, &m);
  for (uint16_t p : params) AppendDigits(p, &m);
  // Padding only lengthens the message. One parameter with length 24 is 16 bytes built plus 8 '0'
  // bytes; a length below what was built leaves the bytes as they are.
  if (m.size() < length) m.resize(length, '0');
  return m;
}

std::optional<uint16_t> ControlMessageView::Param(size_t i) const {
  // Parameter i occupies bytes 4i to 4i+3 and must fit whole: with paramBytes 6, parameter 0 fits
  // (4 <= 6) and parameter 1 does not (8 > 6).
  if (4 * (i + 1) > paramBytes) return std::nullopt;
  return ReadDigits(params + 4 * i);
}

void ControlReader::Feed(const uint8_t* data, size_t size) {
  // Dropping the handed-out prefix moves the remaining bytes, which is why a view returned by Next
  // is invalid after Feed.
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(consumed_));
  consumed_ = 0;
  buffer_.insert(buffer_.end(), data, data + size);
}

std::optional<ControlMessageView> ControlReader::Next() {
  for (;;) {
    const uint8_t* begin = buffer_.data() + consumed_;
    const uint8_t* end = buffer_.data() + buffer_.size();
    const uint8_t* found = std::search(begin, end, kControlStartCode, kControlStartCode + 4);
    if (found == end) {
      // Keep a tail that may be the first bytes of a start code still on its way.
      const size_t keep = std::min<size_t>(3, static_cast<size_t>(end - begin));
      const size_t skip = static_cast<size_t>(end - begin) - keep;
      junk_ += skip;
      consumed_ += skip;
      return std::nullopt;
    }
    junk_ += static_cast<size_t>(found - begin);
    // consumed_ is left at the start code, so a call that returns early for want of bytes resumes
    // at the same message.
    consumed_ = static_cast<size_t>(found - buffer_.data());
    const size_t available = buffer_.size() - consumed_;
    // Eight bytes are the start code plus the length digits, the least needed to read the length.
    if (available < 8) return std::nullopt;
    const uint16_t length = ReadDigits(found + 4);
    if (length < kControlHeaderSize || length > kMaxIncomingControl) {
      // Only the four start-code bytes are skipped, so a real start code inside the rejected bytes
      // is still found by the next search.
      junk_ += 4;
      consumed_ += 4;
      continue;
    }
    // The incomplete message stays unconsumed and is parsed whole once Feed brings the rest.
    if (available < length) return std::nullopt;
    ControlMessageView v;
    v.length = length;
    v.type = ReadDigits(found + 8);
    // The view points into buffer_ itself; nothing is copied.
    v.params = found + kControlHeaderSize;
    v.paramBytes = length - kControlHeaderSize;
    consumed_ += length;
    return v;
  }
}

size_t ControlReader::TakeJunk() {
  const size_t j = junk_;
  junk_ = 0;
  return j;
}

std::optional<std::string> LoginDigestHex(const uint8_t* p, size_t size) {
  // A login request is exactly 44 bytes: the 12-byte header and 32 hex characters. Its length
  // field must say 44, and its type must be a login request.
  if (size < 44 || std::memcmp(p, kControlStartCode, 4) != 0) return std::nullopt;
  if (ReadDigits(p + 4) != 44 || ReadDigits(p + 8) != kLoginRequest) return std::nullopt;
  std::string hex;
  for (size_t i = 12; i < 44; ++i) {
    const int d = HexValue(p[i]);
    if (d < 0) return std::nullopt;
    // Re-encoding each digit in upper case lets a lower-case request compare equal to UpperHex of
    // the stored digest.
    hex.push_back("0123456789ABCDEF"[d]);
  }
  return hex;
}

std::string UpperHex(const uint8_t* digest, size_t size) {
  std::string s;
  for (size_t i = 0; i < size; ++i) {
    // High nibble first, so the byte 0x3A becomes "3A".
    s.push_back("0123456789ABCDEF"[digest[i] >> 4]);
    s.push_back("0123456789ABCDEF"[digest[i] & 15]);
  }
  return s;
}

std::optional<std::string> LookupName(const uint8_t* p, size_t size) {
  if (size < kLookupRequestSize || std::memcmp(p, kLookupMagic, 4) != 0) return std::nullopt;
  std::string name;
  // The name ends at the first zero byte or after 8 bytes (offsets 4 to 11), and is empty when
  // byte 4 is zero.
  for (size_t i = 4; i < kLookupRequestSize && p[i] != 0; ++i) name.push_back(static_cast<char>(p[i]));
  return name;
}

Bytes LookupReply(uint32_t address, uint16_t port) {
  Bytes r(kLookupMagic, kLookupMagic + 4);
  // The most significant byte goes first: 0x7F000001 is sent as 7F 00 00 01. Magic, address and
  // port make the 10 bytes of kLookupReplySize.
  for (int shift = 24; shift >= 0; shift -= 8) r.push_back(static_cast<uint8_t>(address >> shift));
  // Low byte first: port 8841 (0x2289) goes out as 89 22.
  r.push_back(static_cast<uint8_t>(port));
  r.push_back(static_cast<uint8_t>(port >> 8));
  return r;
}

std::string Printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    // The backslash is escaped too, so a literal '\' in a log line can never be read as the start
    // of an escape.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      char esc[5];
      // "\x", two digits and the terminator need exactly five chars.
      std::snprintf(esc, sizeof esc, "\\x%02x", c);
      out += esc;
    }
  }
  return out;
}

}  // namespace dvrsim
