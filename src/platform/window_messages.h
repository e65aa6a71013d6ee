// Private messages to the main window, posted from worker threads and controls.
//
// The core never touches the window: it posts a message code with two integers through a
// `WindowMessageSink` that the user interface provides (a posted Qt event there; a recorder
// of messages in tests and tools). Posting must be safe from any thread. The controls' own
// messages to their window live with them (ui/skin/control_messages.h).
#pragma once

#include <cstdint>

namespace orvane::platform {

inline constexpr uint32_t MSG_DVR_STATUS = 0x2A68;
inline constexpr uint32_t MSG_SERVER_CLOSED = 0x2A69;
inline constexpr uint32_t MSG_LOGIN_REJECTED = 0x2A6B;
inline constexpr uint32_t MSG_SPLIT_CHANGED = 0x2AD6;

class WindowMessageSink {
 public:
  virtual ~WindowMessageSink() = default;
  virtual void PostWindowMessage(uint32_t message, intptr_t wParam, intptr_t lParam) = 0;
};

}  // namespace orvane::platform
