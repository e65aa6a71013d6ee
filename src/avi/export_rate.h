// The frame rate of an AVI export.
#pragma once

#include <cstdint>

namespace orvane::avi {

// Player mode: with n channels in the current block's mask, A = 25 for 272-line pictures and
// 30 otherwise, B from the video format (formats 0 and 2: A; format 5: 100 or 120; others: 50
// or 60) and C = gap + 1, the rate is the whole part of min(A, B / C / n); n = 0 gives A.
int PlayerExportRate(uint16_t channelMask, int height, int videoFormat, int gap);

// Client mode: 25 for 272-line pictures or when pictures are written on the timer
// (`lowSpeedAnswer` 6), else 30.
int ClientExportRate(int height, int lowSpeedAnswer);

}  // namespace orvane::avi
