// Control messages on the recorder connection, in both directions.
//
// A message is the start code 00 00 01 FE followed by four-digit upper-case hexadecimal
// fields: the total length (header included), the type, then the parameters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace orvane::net {

inline constexpr uint32_t kControlHeaderSize = 12;

// Types the client sends.
inline constexpr uint16_t kMsgLogin = 0x0081;
inline constexpr uint16_t kMsgKey = 0x0085;
inline constexpr uint16_t kMsgLogout = 0x0086;
inline constexpr uint16_t kMsgMouse = 0x0089;
// Types the recorder sends after the login.
inline constexpr uint16_t kMsgStatusValue = 0x0007;
inline constexpr uint16_t kMsgStatus = 0x0008;
inline constexpr uint16_t kMsgServerClosed = 0x000B;

// Login reply types.
inline constexpr uint16_t kLoginInProgress = 1;
inline constexpr uint16_t kLoginRefused = 2;
inline constexpr uint16_t kLoginAccepted = 3;
inline constexpr uint16_t kLoginRefusedToo = 4;

// What one receive during the login says. Only the first message of what arrived counts: a
// reply split over two receives, or one shorter than a message header, is not a reply.
enum class LoginReply { kAccepted, kInProgress, kRefused, kNotAReply };
LoginReply ClassifyLoginReply(const uint8_t* data, size_t size);

// Reason codes of a refused login.
inline constexpr int kRefusedTooManyClients = 1;
inline constexpr int kRefusedPassword = 2;
inline constexpr int kRefusedBadNetwork = 3;

// What one receive during the login says, with the reason of a refusal (0 when the refusal
// carries none). A recorder that answers at once may put its "in progress" and its decision
// into one receive: the messages after an "in progress" are read too, so the decision is not
// lost while the client goes on waiting for it.
struct LoginAnswer {
  LoginReply reply = LoginReply::kNotAReply;
  int reason = 0;
};
LoginAnswer ReadLoginAnswer(const uint8_t* data, size_t size);

// Reads a four-digit hexadecimal field, most significant digit first. 0-9, A-F and a-f are
// digits; any other character makes the whole field 0.
uint16_t ParseHex4(const uint8_t* p);
// Appends `value` as four upper-case hexadecimal digits.
void AppendHex4(std::string* out, uint16_t value);

// True when `p` holds at least the 12 header bytes and begins with 00 00 01 FE.
bool IsControlMessage(const uint8_t* p, size_t size);

// A message of `type` with the given four-digit parameters.
std::string BuildControlMessage(uint16_t type, std::initializer_list<uint16_t> parameters);
// A message of `type` whose content after the header is `content` as it is.
std::string BuildControlMessage(uint16_t type, std::string_view content);

// The 44-byte login request: the MD5 digest of `password` as 32 upper-case hex digits.
std::string BuildLoginRequest(std::string_view password);

}  // namespace orvane::net
