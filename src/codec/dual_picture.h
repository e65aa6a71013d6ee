// Splitting a picture that carries two channels side by side.
#pragma once

#include <cstdint>

#include "codec/video_decoder.h"

namespace orvane::codec {

// Largest half: 320 x 272 planar 4:2:0.
inline constexpr uint32_t kHalfPictureSize = 207360;

// Splits a planar 4:2:0 picture of W x H into its left and right halves, each a planar
// picture of W/2 x H (luma, then the two chroma planes). Every byte is copied once.
void SplitDualPicture(const uint8_t* picture, int width, int height, uint8_t* halfA, uint8_t* halfB);

// The picture test of playback, after ParseFrame: a single picture always shows, a dual one
// when at least one of its halves is present.
inline bool ShowsAPicture(const VideoDecoder& d) {
  return d.dualChannel == 0 || d.channelAAbsent == 0 || d.channelBAbsent == 0;
}

// For a frame just decoded into `picture`, calls show(channel, data, width, height) for what
// it shows: the whole picture, or each present half of a dual one (channel A first), split
// into `halfA` and `halfB`.
template <typename Show>
void ForEachShownPicture(const VideoDecoder& d, const uint8_t* picture, uint8_t* halfA, uint8_t* halfB, Show&& show) {
  const int width = d.GetWidth(), height = d.GetHeight();
  if (d.dualChannel == 0) {
    show(d.GetChannel(), picture, width, height);
    return;
  }
  SplitDualPicture(picture, width, height, halfA, halfB);
  if (d.channelAAbsent == 0) show(d.channelA, static_cast<const uint8_t*>(halfA), width / 2, height);
  if (d.channelBAbsent == 0) show(d.channelB, static_cast<const uint8_t*>(halfB), width / 2, height);
}

}  // namespace orvane::codec
