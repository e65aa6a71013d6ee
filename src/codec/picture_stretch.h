// A picture of one size in an AVI frame made for another: stretched as the video window
// stretches a picture into its cell.
#pragma once

#include <cstdint>

namespace orvane::codec {

// The source index that destination index d of n samples when n destination pixels cover
// `sourceLength` source pixels: the source pixel under the centre of d, no smoothing.
inline int NearestSourceIndex(int d, int n, int sourceLength) {
  return static_cast<int>((static_cast<int64_t>(2 * d + 1) * sourceLength) / (2 * static_cast<int64_t>(n)));
}

// Fills a 24-bit bottom-up AVI frame of W x 2H as MakeAviFrame does, from a planar 4:2:0 picture
// of w x h: the picture is converted to RGB at its own size (into `scratch`, 3 x w x h bytes) and
// stretched to W x H nearest neighbour. The frame's last row is left as it was.
void MakeStretchedAviFrame(uint8_t* destination, int width, int height, const uint8_t* picture, int pictureWidth,
                           int pictureHeight, uint8_t* scratch);

}  // namespace orvane::codec
