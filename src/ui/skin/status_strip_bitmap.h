// The layout of the status strip's pictures, bitmap 320 (386 x 96): six rows of 16 pixels.
//   columns   0..15   play-state icons: row 0 dim play, 1 play, 2 reverse play, 3 pause,
//                     4 stop, 5 search
//   columns  16..117  connection labels, 102 x 16: row 0 not connected, 1 and 2 connecting,
//                     3 connected
//   columns 128+24i .. 151+24i (i = 0..8)  channel icons "1".."9", 24 x 16: row 0 dim,
//                     1 ready, 2 orange, 3 blue, 4 half orange and half blue, 5 red
//   columns 356..376  link icon, 21 x 16: row 0 dim, 1 ready, 2 linked
// The strip's own background is black, so are the unused parts of the bitmap.
#pragma once

#include "ui/skin/frame_geometry.h"

namespace orvane::skin::strip {

inline constexpr int kBitmapId = 320;
inline constexpr int kRowHeight = 16;
inline constexpr int kRows = 6;

enum PlayIconRow { kDimPlay = 0, kPlay = 1, kReversePlay = 2, kPause = 3, kStop = 4, kSearch = 5 };
enum ConnectionRow { kNotConnected = 0, kConnecting = 1, kConnectingToo = 2, kConnected = 3 };
enum LinkRow { kLinkDim = 0, kLinkReady = 1, kLinked = 2 };
enum ChannelRow { kChannelDim = 0, kChannelReady = 1, kChannelOrange = 2, kChannelBlue = 3,
                  kChannelOrangeBlue = 4, kChannelRed = 5 };

constexpr PixelRect PlayIcon(int row) { return {0, row * kRowHeight, 16, kRowHeight}; }
constexpr PixelRect ConnectionLabel(int row) { return {16, row * kRowHeight, 102, kRowHeight}; }
constexpr PixelRect ChannelIcon(int index, int row) { return {128 + 24 * index, row * kRowHeight, 24, kRowHeight}; }
constexpr PixelRect LinkIcon(int row) { return {356, row * kRowHeight, 21, kRowHeight}; }

}  // namespace orvane::skin::strip
