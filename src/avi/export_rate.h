// The frame rate of an AVI export.
#pragma once

#include <cstdint>

namespace orvane::avi {

// Player mode: with n channels in the current block's mask, A = 25 for 272-line pictures and
// 30 otherwise, B from the video format (formats 0 and 2: A; format 5: 100 or 120; others: 50
// or 60) and C = gap + 1, the rate is the whole part of min(A, B / C / n); n = 0 gives A.
int PlayerExportRate(uint16_t channelMask, int height, int videoFormat, int gap);

// The answer to "Internet low speed?" of a live export. Yes: the AVI file gets the last decoded
// picture on every tick of the window's 40 ms AVI timer, so a slow line still gives an even
// rate; No: it gets every decoded picture. The values are the ones the engine has always kept.
enum class LowSpeedAnswer : int { Yes = 6, No = 7 };

// Client mode: 25 for 272-line pictures or when pictures are written on the timer (low speed),
// else 30.
int ClientExportRate(int height, LowSpeedAnswer lowSpeed);

}  // namespace orvane::avi
