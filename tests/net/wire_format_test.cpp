// Byte layouts on the wire: control messages, the login request, addresses and ports, and the
// dynamic-IP lookup.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "net/control_message.h"
#include "net/ddns.h"
#include "platform/socket.h"

namespace orvane::net {
namespace {

// Each int is cut to one char, so values such as 0xFE or 0xAA become single raw bytes, and zeros
// stay in the string where a plain literal would end at its first zero byte.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}
// Every message built by BuildControlMessage and BuildLoginRequest begins with these four bytes;
// another fourth byte, as in the start-code case below, is not a control message.
const std::string kStart = Bytes({0x00, 0x00, 0x01, 0xFE});

TEST(ControlMessage, LoginRequestOfAnEmptyPasswordCarriesTheDigestOfNoBytes) {
  // After the start code come two four-hex-digit fields and the 32-digit MD5 of the password: the
  // empty one gives the digest of no bytes, "abc" the standard test vector. 0x2C = 44 = 4 start
  // bytes + 8 field digits + 32 digest digits, so the first field holds the whole length.
  EXPECT_EQ(BuildLoginRequest(""), kStart + "002C0081" + "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(BuildLoginRequest("abc"), kStart + "002C0081" + "900150983CD24FB0D6963F7D28E17F72");
}

TEST(ControlMessage, ClientMessages) {
  // Each argument adds four uppercase hex digits to the 12-byte header: one argument gives 0x10 =
  // 16, none gives 0x0C, and five give 0x20 = 32, with 640 written as 0280 and 448 as 01C0.
  EXPECT_EQ(BuildControlMessage(kMsgKey, {0x84}), kStart + "00100085" + "0084");
  EXPECT_EQ(BuildControlMessage(kMsgLogout, {}), kStart + "000C0086");
  EXPECT_EQ(BuildControlMessage(kMsgMouse, {0x101, 640, 448, 0xFFFF, 0}),
            kStart + "00200089" + "0101" "0280" "01C0" "FFFF" "0000");
}

TEST(ControlMessage, FourDigitFields) {
  struct Case {
    const char* text;
    uint16_t value;
  } cases[] = {
      {"0000", 0}, {"002C", 0x2C}, {"002c", 0x2C}, {"FFFF", 0xFFFF}, {"aBcD", 0xABCD},
      {"12G4", 0}, {"-123", 0},    {" 123", 0},    {"12:4", 0},      {"0x12", 0},
  };
  // ParseHex4 reads exactly four bytes in either case, and a sign, space, ':' (just after '9') or
  // "0x" prefix gives 0, so 0 stands for both a real zero and a failure.
  for (const Case& c : cases)
    EXPECT_EQ(ParseHex4(reinterpret_cast<const uint8_t*>(c.text)), c.value) << c.text;
}

TEST(ControlMessage, LoginReplies) {
  const struct {
    std::string bytes;
    LoginReply expected;
  } cases[] = {
      {BuildControlMessage(kLoginAccepted, {}), LoginReply::kAccepted},
      {BuildControlMessage(kLoginAccepted, {}) + "trailing bytes", LoginReply::kAccepted},
      {BuildControlMessage(kLoginInProgress, {}), LoginReply::kInProgress},
      {BuildControlMessage(kLoginRefused, {}), LoginReply::kRefused},
      {BuildControlMessage(kLoginRefusedToo, {}), LoginReply::kRefused},
      {BuildControlMessage(kLoginAccepted, {}).substr(0, 11), LoginReply::kNotAReply},  // cut short
      {BuildControlMessage(kMsgStatus, {}), LoginReply::kNotAReply},
      {std::string("\x00\x00\x01\xF8", 4) + "000C0003", LoginReply::kNotAReply},  // a video start code
      {std::string("\x00\x00\x01\xFE", 4) + "000C00G3", LoginReply::kNotAReply},  // not hexadecimal
      {"", LoginReply::kNotAReply},
  };
  // Only the header decides: bytes after it are ignored, 11 bytes are too few, a status message is
  // no reply, and both refusal types map to kRefused.
  for (const auto& c : cases)
    EXPECT_EQ(ClassifyLoginReply(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.expected)
        << c.bytes;
}

TEST(SocketAddress, PortAndAddressInNetworkByteOrder) {
  sockaddr_in a{};
  ASSERT_TRUE(platform::MakeSocketAddress("127.0.0.1", 8841, &a));
  uint8_t port[2], address[4];
  std::memcpy(port, &a.sin_port, 2);
  std::memcpy(address, &a.sin_addr, 4);
  // 8841 is 0x2289, so network byte order stores 0x22 first; the address keeps its first octet
  // first.
  EXPECT_EQ(port[0], 0x22);
  EXPECT_EQ(port[1], 0x89);
  EXPECT_EQ(address[0], 127);
  EXPECT_EQ(address[3], 1);
  // Rejected: empty text, a name, three or five parts, an octet above 255 and zero-padded octets.
  for (const char* bad : {"", "localhost", "1.2.3", "1.2.3.4.5", "256.1.1.1", "127.000.000.0001"})
    EXPECT_FALSE(platform::MakeSocketAddress(bad, 1, &a)) << bad;

  std::string dotted;
  EXPECT_TRUE(platform::ResolveIpv4("127.0.0.1", &dotted));
  EXPECT_EQ(dotted, "127.0.0.1");
}

TEST(Ddns, RequestCarriesAtMostEightNameBytes) {
  struct Case {
    std::string name;
    std::string sent;
  } cases[] = {
      {"abc", Bytes({0x55, 0xAA, 0x55, 0xAA, 'a', 'b', 'c', 0, 0, 0, 0, 0})},
      {"ABCDEFGHIJ", Bytes({0x55, 0xAA, 0x55, 0xAA, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'})},
      {"", Bytes({0x55, 0xAA, 0x55, 0xAA, 0, 0, 0, 0, 0, 0, 0, 0})},
  };
  for (const Case& c : cases) {
    // The request is always 12 bytes: four magic bytes, then the name in eight, zero-padded when
    // shorter ("abc") and cut when longer ("ABCDEFGHIJ" loses "IJ").
    const auto r = BuildDdnsRequest(c.name);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data()), r.size()), c.sent) << c.name;
  }
}

TEST(Ddns, Replies) {
  struct Case {
    const char* what;
    std::string reply;
    bool ok;
    const char* address;
    uint16_t port;
  } cases[] = {
      {"address first byte first, port little-endian",
       Bytes({0x55, 0xAA, 0x55, 0xAA, 0xC0, 0x00, 0x02, 0x0A, 0x91, 0x22}), true, "192.0.2.10", 8849},
      {"bytes after the reply are ignored",
       Bytes({0x55, 0xAA, 0x55, 0xAA, 127, 0, 0, 1, 0x01, 0x00, 0xEE}), true, "127.0.0.1", 1},
      {"other magic", Bytes({0xAA, 0x55, 0xAA, 0x55, 127, 0, 0, 1, 1, 0}), false, "", 0},
      {"too short for the port", Bytes({0x55, 0xAA, 0x55, 0xAA, 127, 0, 0, 1, 1}), false, "", 0},
      {"magic alone", Bytes({0x55, 0xAA, 0x55, 0xAA}), false, "", 0},
  };
  for (const Case& c : cases) {
    // Sentinels that a failed parse must leave untouched.
    std::string address = "unchanged";
    uint16_t port = 7;
    // A reply needs ten bytes: magic, four address bytes in order, then the port low byte first,
    // so 0x91, 0x22 gives 0x2291 = 8849.
    EXPECT_EQ(ParseDdnsReply(reinterpret_cast<const uint8_t*>(c.reply.data()), c.reply.size(),
                             &address, &port),
              c.ok)
        << c.what;
    EXPECT_EQ(address, c.ok ? c.address : "unchanged") << c.what;
    EXPECT_EQ(port, c.ok ? c.port : 7) << c.what;
  }
}

}  // namespace
}  // namespace orvane::net
