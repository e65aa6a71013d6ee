#include "codec/encode/test_pattern.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace orvane::codec::encode {
namespace {

// 5 x 7 glyphs, one byte per row, bit 4 the leftmost column.
struct Glyph {
  char ch;
  uint8_t rows[7];
};
constexpr Glyph kFont[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}}, {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
};

const Glyph* FindGlyph(char ch) {
  for (const Glyph& g : kFont)
    if (g.ch == ch) return &g;
  return nullptr;
}

struct Canvas {
  uint8_t* y;
  uint8_t* cb;
  uint8_t* cr;
  int w, h;

  void Fill(int x0, int y0, int rw, int rh, uint8_t vy, uint8_t vcb, uint8_t vcr) const {
    const int x1 = std::min(w, x0 + rw), y1 = std::min(h, y0 + rh);
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    for (int yy = y0; yy < y1; ++yy) std::memset(y + static_cast<size_t>(yy) * w + x0, vy, static_cast<size_t>(std::max(0, x1 - x0)));
    for (int yy = y0 / 2; yy < (y1 + 1) / 2; ++yy)
      for (int xx = x0 / 2; xx < (x1 + 1) / 2; ++xx) {
        cb[static_cast<size_t>(yy) * (w / 2) + xx] = vcb;
        cr[static_cast<size_t>(yy) * (w / 2) + xx] = vcr;
      }
  }
};

uint8_t Clamp8(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// Full-range BT.601 YCbCr of an RGB colour.
void ToYcc(double r, double g, double b, uint8_t* y, uint8_t* cb, uint8_t* cr) {
  const double yy = 0.299 * r + 0.587 * g + 0.114 * b;
  *y = Clamp8(yy);
  *cb = Clamp8(128 + (b - yy) * 0.564);
  *cr = Clamp8(128 + (r - yy) * 0.713);
}

}  // namespace

int DrawText(std::string_view text, int x, int y, int scale, uint8_t value, uint8_t* luma, int stride, int width,
             int height) {
  const int advance = 6 * scale;
  for (size_t i = 0; i < text.size(); ++i) {
    const Glyph* g = FindGlyph(text[i]);
    if (!g) continue;
    const int gx = x + static_cast<int>(i) * advance;
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col) {
        if (!(g->rows[row] & (0x10 >> col))) continue;
        for (int dy = 0; dy < scale; ++dy)
          for (int dx = 0; dx < scale; ++dx) {
            const int px = gx + col * scale + dx, py = y + row * scale + dy;
            if (px >= 0 && px < width && py >= 0 && py < height) luma[static_cast<size_t>(py) * stride + px] = value;
          }
      }
  }
  return static_cast<int>(text.size()) * advance;
}

void DrawTestPattern(int channel, double seconds, int width, int height, uint8_t* out) {
  const Canvas cv{out, out + static_cast<size_t>(width) * height,
                  out + static_cast<size_t>(width) * height * 5 / 4, width, height};
  const double pi = std::acos(-1.0);
  const double hue = channel * 2 * pi / 16;
  const uint8_t tintCb = Clamp8(128 + 36 * std::cos(hue));
  const uint8_t tintCr = Clamp8(128 + 36 * std::sin(hue));

  // Background: a vertical luma ramp over the channel's tint.
  for (int yy = 0; yy < height; ++yy)
    std::memset(out + static_cast<size_t>(yy) * width, 60 + 90 * yy / height, static_cast<size_t>(width));
  std::memset(cv.cb, tintCb, static_cast<size_t>(width) * height / 4);
  std::memset(cv.cr, tintCr, static_cast<size_t>(width) * height / 4);

  // Colour bars along the bottom (75 % white, yellow, cyan, green, magenta, red, blue, black).
  static const double bars[8][3] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                                    {191, 0, 191},   {191, 0, 0},   {0, 0, 191},   {16, 16, 16}};
  const int barTop = height - height / 6;
  for (int i = 0; i < 8; ++i) {
    uint8_t y, cb, cr;
    ToYcc(bars[i][0], bars[i][1], bars[i][2], &y, &cb, &cr);
    cv.Fill(i * width / 8, barTop, width / 8, height - barTop, y, cb, cr);
  }

  // A box travelling to and fro, at a speed and phase of the channel's own.
  const int box = width / 10;
  const int travel = width - box;
  const double pos = std::fmod(seconds * (80 + 10 * channel) + channel * 37.0, 2.0 * travel);
  const int bx = static_cast<int>(pos < travel ? pos : 2.0 * travel - pos);
  // Low in the picture, between the plate and the bars.
  const int by = height - height / 6 - box - height / 24;
  uint8_t boxY, boxCb, boxCr;
  ToYcc(230 - 8 * (channel % 4), 200, 40 + 12 * (channel % 8), &boxY, &boxCb, &boxCr);
  cv.Fill(bx, by, box, box, boxY, boxCb, boxCr);

  // Channel number and clock on a dark plate, a fifth of the way down: the viewer writes its own
  // label over the top of every cell, and a plate in the corner would sit under it.
  const int scale = width >= 640 ? 4 : 2;
  char label[8], clock[16];
  std::snprintf(label, sizeof label, "CH%02d", channel % 100 + 1);
  const long cs = std::max(0L, std::lround(seconds * 100));
  std::snprintf(clock, sizeof clock, "%02ld:%02ld.%02ld", cs / 6000 % 100, cs / 100 % 60, cs % 100);
  const int margin = 4 * scale;
  const int top = height / 5;
  const int line = 9 * scale;
  cv.Fill(margin, top, 6 * scale * 8 + 2 * scale, 2 * line + 2 * scale, 24, 128, 128);
  DrawText(label, margin + 2 * scale, top + 2 * scale, scale, 235, cv.y, width, width, height);
  DrawText(clock, margin + 2 * scale, top + 2 * scale + line, scale, 235, cv.y, width, width, height);
}

}  // namespace orvane::codec::encode
