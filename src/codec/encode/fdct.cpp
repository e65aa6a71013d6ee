/*
 * Computes an 8x8 forward DCT in two separable passes over a cosine table built once on first use:
 * each line of samples is turned into horizontal frequencies, then each column of those results
 * into vertical ones.
 */
#include "codec/encode/fdct.h"

#include <cmath>

namespace orvane::codec::encode {
namespace {

// basis[u][x] = c(u)/2 x cos((2x + 1) u pi / 16), c(0) = 1/sqrt(2), c(u) = 1 otherwise.
struct Basis {
  double b[8][8];
  Basis() {
    const double pi = std::acos(-1.0);
    for (int u = 0; u < 8; ++u)
      for (int x = 0; x < 8; ++x)
        b[u][x] = (u == 0 ? std::sqrt(0.5) : 1.0) / 2.0 * std::cos((2 * x + 1) * u * pi / 16.0);
  }
};

const Basis& GetBasis() {
  static const Basis basis;
  return basis;
}

}  // namespace

void ForwardDct(const uint8_t* src, int stride, double out[64]) {
  const auto& b = GetBasis().b;
  double rows[64];
  for (int y = 0; y < 8; ++y) {
    const uint8_t* line = src + y * stride;
    for (int u = 0; u < 8; ++u) {
      double s = 0;
      for (int x = 0; x < 8; ++x) s += b[u][x] * line[x];
      rows[y * 8 + u] = s;
    }
  }
  for (int u = 0; u < 8; ++u)
    for (int v = 0; v < 8; ++v) {
      double s = 0;
      // rows[y * 8 + u] holds horizontal frequency u of line y, so summing down column u with
      // basis v gives coefficient (v, u), stored at v x 8 + u.
      for (int y = 0; y < 8; ++y) s += b[v][y] * rows[y * 8 + u];
      out[v * 8 + u] = s;
    }
}

}  // namespace orvane::codec::encode
