// Flat pictures of a known colour and what the converter makes of them.
#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <cstdint>
#include <vector>

#include "codec/colour_convert.h"

namespace orvane::test {

struct Yuv {
  uint8_t y, cb, cr;
};

inline std::vector<uint8_t> FlatPicture(int width, int height, Yuv c) {
  std::vector<uint8_t> p(static_cast<size_t>(width) * height * 3 / 2);
  std::fill(p.begin(), p.begin() + width * height, c.y);
  std::fill(p.begin() + width * height, p.begin() + width * height * 5 / 4, c.cb);
  std::fill(p.begin() + width * height * 5 / 4, p.end(), c.cr);
  return p;
}

// The colour the converter gives to a flat picture of `c`.
inline QColor Converted(Yuv c) {
  const auto p = FlatPicture(2, 2, c);
  uint8_t bgr[12];
  codec::YuvToBgr24(bgr, p.data(), 2, 2);
  return QColor(bgr[2], bgr[1], bgr[0]);
}

inline constexpr Yuv kRed{81, 90, 240}, kGreen{145, 54, 34}, kBlue{41, 240, 110}, kGrey{128, 128, 128},
    kWhite{235, 128, 128};

inline QColor Pixel(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }

inline void ProcessEvents() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

}  // namespace orvane::test
