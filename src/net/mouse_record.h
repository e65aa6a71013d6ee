// The mouse activity that the client forwards to the recorder.
//
// The video window writes the record on the user-interface thread; the network client reads
// it and clears `mousePending` on its own thread. Each field is atomic, so the two threads
// share it without a lock; the window stores the position and size before it sets
// `mousePending`, and the client clears `mousePending` before it reads them, so a record
// written while the client sends is kept for the next message.
#pragma once

#include <atomic>
#include <cstdint>

namespace orvane::net {

struct MouseRecord {
  // 0 none or released, 1 left button down or dragging, 2 right button dragging,
  // 3 left double-click, 4 right double-click.
  std::atomic<int32_t> mouseButtons{0};
  std::atomic<int32_t> mouseX{0};
  std::atomic<int32_t> mouseY{0};
  // The window's client size when the event happened; the recorder scales by it.
  std::atomic<int32_t> mouseAreaWidth{0};
  std::atomic<int32_t> mouseAreaHeight{0};
  std::atomic<int32_t> mousePending{0};
};

// Forwarding of mouse input, one setting for the process: 0 off, 1 on with the recorder's
// cursor hidden, 2 on with it shown. Initially 1.
extern std::atomic<int> mouseRemoteMode;

}  // namespace orvane::net
