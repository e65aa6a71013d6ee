// Messages the skinned controls post to their parent window (as WindowMessageEvents), next to
// the ones the core posts (platform/window_messages.h); the codes do not overlap.
#pragma once

#include <cstdint>

namespace orvane::skin {

// A slider moved: while its thumb is dragged (TRACK), and on release or after a key (SET);
// wParam is the control id, lParam the position.
inline constexpr uint32_t MSG_SLIDER_TRACK = 0x28D1;
inline constexpr uint32_t MSG_SLIDER_SET = 0x28D2;

}  // namespace orvane::skin
