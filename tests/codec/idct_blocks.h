// Shared by the inverse DCT tests: blocks, the double-precision transforms they are measured
// against, and the IEEE 1180 random block generator.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "codec/idct.h"

namespace orvane::codec::testing_idct {

struct alignas(16) Block {
  std::array<int16_t, 64> v{};
};

struct Transform {
  IdctKind kind;
  IdctFn fn;
};

// Every transform this build carries, portable first.
inline std::vector<Transform> AvailableTransforms() {
  std::vector<Transform> out;
  for (IdctKind k : {IdctKind::Portable, IdctKind::Mmx, IdctKind::Sse, IdctKind::Sse2, IdctKind::Avx2})
    if (IdctFn fn = IdctFunction(k)) out.push_back({k, fn});
  return out;
}

// What the slice decoder stores: the SIMD transforms leave signed values that the store
// saturates; the portable one is already in range.
inline int Stored(int16_t v) { return std::clamp<int>(v, 0, 255); }

inline Block Transformed(IdctFn fn, const Block& in) {
  Block b = in;
  fn(b.v.data());
  return b;
}

// Orthonormal 8-point DCT basis: kBasis[8 * u + x] = c(u)/2 * cos((2x+1)u*pi/16). Plain
// arrays and pointers below keep the sanitizer build of these double loops fast.
inline const double* Basis() {
  static const auto basis = [] {
    std::array<double, 64> m{};
    for (int u = 0; u < 8; ++u)
      for (int x = 0; x < 8; ++x)
        m[static_cast<size_t>(8 * u + x)] =
            (u == 0 ? 0.5 / std::numbers::sqrt2 : 0.5) * std::cos((2 * x + 1) * u * std::numbers::pi / 16);
    return m;
  }();
  return basis.data();
}

// The separable 2-D transform out = A^T in A (inverse) or A in A^T (forward) of an 8x8 block.
inline void Separable(const double* in, double* out, bool inverse) {
  const double* c = Basis();
  double rows[64];
  for (int r = 0; r < 8; ++r)
    for (int j = 0; j < 8; ++j) {
      double s = 0;
      for (int k = 0; k < 8; ++k) s += (inverse ? c[8 * k + j] : c[8 * j + k]) * in[8 * r + k];
      rows[8 * r + j] = s;
    }
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) {
      double s = 0;
      for (int k = 0; k < 8; ++k) s += (inverse ? c[8 * k + i] : c[8 * i + k]) * rows[8 * k + j];
      out[8 * i + j] = s;
    }
}

// Exact 2-D inverse DCT of 64 raster-order coefficients.
inline std::array<double, 64> ReferenceIdct(const Block& in) {
  double coefficients[64];
  for (int i = 0; i < 64; ++i) coefficients[i] = in.v[static_cast<size_t>(i)];
  std::array<double, 64> out{};
  Separable(coefficients, out.data(), true);
  return out;
}

// Exact 2-D forward DCT of 64 raster-order samples.
inline std::array<double, 64> ReferenceFdct(const std::array<int, 64>& in) {
  double samples[64];
  for (int i = 0; i < 64; ++i) samples[i] = in[static_cast<size_t>(i)];
  std::array<double, 64> out{};
  Separable(samples, out.data(), false);
  return out;
}

inline int RoundToInt(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// The random number generator of IEEE 1180: a value in -L..H. Unsigned, so the wrap of the
// 32-bit state is defined; only its low 31 bits are ever used.
class Ieee1180Random {
 public:
  int Next(int low, int high) {
    state_ = state_ * 1103515245u + 12345u;
    const double x = static_cast<double>(state_ & 0x7ffffffeu) / static_cast<double>(0x7fffffff);
    return static_cast<int>(x * (low + high + 1)) - low;
  }

 private:
  uint32_t state_ = 1;
};

// One IEEE 1180 input: random samples in -L..H (times `sign`), their exact forward DCT
// rounded to integers and clamped to the coefficient range.
inline Block Ieee1180Block(Ieee1180Random& random, int low, int high, int sign) {
  std::array<int, 64> samples{};
  for (int& s : samples) s = sign * random.Next(low, high);
  const auto f = ReferenceFdct(samples);
  Block b;
  for (size_t i = 0; i < 64; ++i) b.v[i] = static_cast<int16_t>(std::clamp(RoundToInt(f[i]), -2048, 2047));
  return b;
}

}  // namespace orvane::codec::testing_idct
