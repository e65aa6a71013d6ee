// Every kernel at every processor level this machine has, against its portable twin.
//
// Each kernel family fills its function table from feature flags in one init function. For
// each level (the named masks the processor fully has), the table filled at that level is
// compared with the table filled with no flags at all, kernel by kernel, on random inputs,
// with guard bytes around every destination so that a write beside it is caught as well as a
// wrong value. A kernel that is its portable twin at some level has nothing to compare there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "codec/colour_convert.h"
#include "codec/idct.h"
#include "idct_blocks.h"
#include "platform/cpu.h"
#include "stream/start_code_search.h"

namespace orvane::codec {
namespace {

using namespace testing_idct;

constexpr uint8_t kGuard = 0xA5;
constexpr size_t kGuardBytes = 64;

// A destination of `size` bytes with guard bytes on both sides, all set to kGuard.
struct Guarded {
  explicit Guarded(size_t size) : bytes(size + 2 * kGuardBytes, kGuard), size(size) {}
  uint8_t* Data() { return bytes.data() + kGuardBytes; }
  std::vector<uint8_t> Inside() const {
    return {bytes.begin() + kGuardBytes, bytes.begin() + static_cast<ptrdiff_t>(kGuardBytes + size)};
  }
  bool GuardsIntact() const {
    return std::all_of(bytes.begin(), bytes.begin() + kGuardBytes, [](uint8_t b) { return b == kGuard; }) &&
           std::all_of(bytes.end() - kGuardBytes, bytes.end(), [](uint8_t b) { return b == kGuard; });
  }
  std::vector<uint8_t> bytes;
  size_t size;
};

// The levels this machine has in full, weakest first, without "none" (the twins' level) and
// "auto" (one of the others).
std::vector<platform::CpuLevel> MachineLevels() {
  std::vector<platform::CpuLevel> out;
  const uint32_t processor = platform::ProcessorFlags();
  for (const platform::CpuLevel& level : platform::CpuLevels())
    if (level.mask != 0 && level.name != "auto" && (processor & level.mask) == level.mask) out.push_back(level);
  return out;
}

// ---- colour converters: bit for bit, on both decoded sizes, on pictures that clip every
// channel at both ends, and on sizes whose lines end in squares the wide steps do not cover.

void CheckForwardConverter(ForwardConverter variant, ForwardConverter twin, size_t bytesPerPixel) {
  const struct {
    int w, h, pictures;
  } sizes[] = {{640, 224, 12}, {640, 272, 12}, {16, 2, 200}, {30, 6, 200}, {34, 4, 200},
               {47, 9, 200},   {14, 2, 50},    {2, 2, 50},   {1, 1, 5},    {0, 4, 1}};
  std::mt19937 rng(2024);
  for (const auto& s : sizes) {
    for (int i = 0; i < s.pictures; ++i) {
      // Exactly the bytes a converter may read, so that ASan sees an overrun of the input.
      std::vector<uint8_t> picture(PictureBytes(s.w, s.h));
      for (auto& b : picture) b = static_cast<uint8_t>(rng());
      if (i % 4 == 1)  // every sample at 0 or 255: clips in every direction
        for (auto& b : picture) b = (rng() & 1) ? 255 : 0;
      const size_t bytes = bytesPerPixel * static_cast<size_t>(s.w) * static_cast<size_t>(s.h);
      Guarded want(bytes), got(bytes);
      twin(want.Data(), picture.data(), s.w, s.h);
      variant(got.Data(), picture.data(), s.w, s.h);
      ASSERT_EQ(got.Inside(), want.Inside()) << s.w << "x" << s.h << " picture " << i;
      ASSERT_TRUE(got.GuardsIntact()) << s.w << "x" << s.h << " picture " << i << ": wrote beside its lines";
    }
  }
}

// ---- inverse transforms: not bit for bit (AP-922 against Chen-Wang), but within 1 in every
// stored sample wherever the exact transform stays within -256..511, where the SIMD column
// pass keeps its 16-bit sums unsaturated. Beyond that range it departs on purpose; real
// pictures never get there.

struct IdctInputs {
  std::vector<Block> any;       // dense IEEE 1180 style and decoder style blocks
  std::vector<Block> firstRow;  // coefficients only in row 0
};

bool InRange(const Block& b) {
  const auto exact = ReferenceIdct(b);
  return *std::min_element(exact.begin(), exact.end()) >= -256 && *std::max_element(exact.begin(), exact.end()) <= 511;
}

const IdctInputs& Inputs() {
  static const IdctInputs inputs = [] {
    IdctInputs in;
    std::mt19937 random(2024);
    // IEEE 1180 style: dense blocks from random pictures, at a random level.
    Ieee1180Random ieee;
    for (int n = 0; n < 3000; ++n) {
      const int span = 1 << (random() % 9);
      Block b = Ieee1180Block(ieee, span, span - 1, 1);
      b.v[0] = static_cast<int16_t>(std::clamp(b.v[0] + 8 * static_cast<int>(random() % 256), -2048, 2047));
      if (InRange(b)) in.any.push_back(b);
    }
    // Decoder style: a DC of 8 * d and a few AC values of any size.
    for (int n = 0; n < 20000; ++n) {
      Block b;
      b.v[0] = static_cast<int16_t>(8 * static_cast<int>(random() % 256));
      const int count = 1 + static_cast<int>(random() % 12);
      const int size = 1 << (1 + random() % 11);
      for (int k = 0; k < count; ++k)
        b.v[1 + random() % 63] =
            static_cast<int16_t>(std::clamp(static_cast<int>(random() % (2 * size)) - size, -2048, 2047));
      if (InRange(b)) in.any.push_back(b);
    }
    for (int n = 0; n < 4000; ++n) {
      Block r;
      r.v[0] = static_cast<int16_t>(8 * static_cast<int>(random() % 256));
      for (size_t k = 1; k < 8; ++k)
        if (n >= 256 && random() % 2) r.v[k] = static_cast<int16_t>(static_cast<int>(random() % 64) - 32);
      if (InRange(r)) in.firstRow.push_back(r);
    }
    return in;
  }();
  return inputs;
}

// The in-place transform: a block between two guard blocks.
void CheckTransform(IdctFn variant, IdctFn twin, const char* level) {
  struct alignas(16) Guarded3 {
    Block before, block, after;
  };
  Block guard;
  guard.v.fill(static_cast<int16_t>(0x5A5A));
  long long samples = 0, differing = 0;
  const std::vector<Block>& blocks = Inputs().any;
  for (size_t n = 0; n < blocks.size(); ++n) {
    Guarded3 work{guard, blocks[n], guard};
    variant(work.block.v.data());
    const Block portable = Transformed(twin, blocks[n]);
    for (size_t i = 0; i < 64; ++i) {
      const int d = Stored(work.block.v[i]) - Stored(portable.v[i]);
      ASSERT_LE(std::abs(d), 1) << "block " << n << " sample " << i;
      differing += d != 0;
      ++samples;
    }
    ASSERT_EQ(work.before.v, guard.v) << "block " << n;
    ASSERT_EQ(work.after.v, guard.v) << "block " << n;
  }
  std::printf("idct %s vs portable: %zu blocks, %.2f%% of samples differ by 1\n", level, blocks.size(),
              100.0 * static_cast<double>(differing) / static_cast<double>(samples));
  EXPECT_GT(blocks.size(), 10000u);
}

// A fused transform-and-store: 8 lines at a stride wider than the block inside guard bytes,
// nothing written between the lines or beside them, and the block left all zero.
void CheckPut(IdctPutFn variant, IdctPutFn twin, const std::vector<Block>& blocks) {
  constexpr ptrdiff_t kStride = 19;
  for (size_t n = 0; n < blocks.size(); ++n) {
    Guarded want(8 * kStride), got(8 * kStride);
    Block a = blocks[n], b = blocks[n];
    twin(a.v.data(), want.Data(), kStride);
    variant(b.v.data(), got.Data(), kStride);
    const std::vector<uint8_t> w = want.Inside(), g = got.Inside();
    for (size_t i = 0; i < w.size(); ++i) {
      const bool sample = static_cast<ptrdiff_t>(i) % kStride < 8;
      if (sample)
        ASSERT_LE(std::abs(int{g[i]} - int{w[i]}), 1) << "block " << n << " byte " << i;
      else
        ASSERT_EQ(g[i], kGuard) << "block " << n << " byte " << i << " between the lines";
    }
    ASSERT_TRUE(got.GuardsIntact()) << "block " << n;
    ASSERT_EQ(b.v, Block{}.v) << "block " << n << " not cleared";
  }
}


// ---- start-code search: the same position, and for the copying form the same bytes written and
// nothing beside them, on runs of every short length at every alignment and on long ones, made of
// the bytes that matter (00, 01, the frame codes, slice codes 00 00 01 01..AF) and random ones.

std::vector<uint8_t> StartCodeBytes(std::mt19937& rng, size_t n) {
  std::vector<uint8_t> v(n);
  // Random bytes, the bytes that matter among random ones, or (style 3) no 00 or 01 byte but in
  // the planted codes, so that long runs hold no 01 byte at all.
  const int style = static_cast<int>(rng() % 4);
  for (auto& b : v) {
    const unsigned r = rng() % 16;
    if (style == 3)
      b = static_cast<uint8_t>(2 + rng() % 254);
    else if (style == 0 || r >= 8)
      b = static_cast<uint8_t>(rng());
    else
      b = r < 3 ? 0x00 : r < 5 ? 0x01 : r < 7 ? static_cast<uint8_t>(0xF8 + rng() % 6) : static_cast<uint8_t>(0xF7 + (rng() % 8));
  }
  // Whole codes, frame codes and slice codes, at random places.
  for (size_t k = rng() % 4; k-- > 0 && n >= 4;) {
    const size_t at = rng() % (n - 3);
    v[at] = 0;
    v[at + 1] = 0;
    v[at + 2] = 1;
    v[at + 3] = rng() % 2 ? static_cast<uint8_t>(0xF8 + rng() % 6) : static_cast<uint8_t>(1 + rng() % 0xAF);
  }
  return v;
}

void CheckStartCodeSearch(const stream::StartCodeDsp& variant, const stream::StartCodeDsp& twin) {
  std::mt19937 rng(77);
  for (int trial = 0; trial < 40000; ++trial) {
    const size_t n = trial % 4 == 0 ? 200 + rng() % 5000 : 3 + rng() % 300;
    const size_t shift = rng() % 64;  // where the bytes sit against a 64-byte line
    // The run ends at the end of its allocation, so that a read past b[hi] is caught.
    const std::vector<uint8_t> bytes = StartCodeBytes(rng, n);
    std::vector<uint8_t> store(shift + n);
    std::copy(bytes.begin(), bytes.end(), store.begin() + static_cast<ptrdiff_t>(shift));
    const uint8_t* b = store.data() + shift;
    const size_t lo = 2 + rng() % (n - 2);
    const size_t hi = n - 1 - (trial % 3 == 0 ? 0 : rng() % (n - lo));
    SCOPED_TRACE("n " + std::to_string(n) + " lo " + std::to_string(lo) + " hi " + std::to_string(hi));
    // The twin itself against the plain definition.
    size_t first = hi, last = hi;
    for (size_t j = lo; j < hi; ++j)
      if (stream::IsStartCodeAt(b, j)) {
        if (first == hi) first = j;
        last = j;
      }
    ASSERT_EQ(twin.findForward(b, lo, hi), first);
    ASSERT_EQ(twin.findBackward(b, lo, hi), last);
    ASSERT_EQ(variant.findForward(b, lo, hi), first);
    ASSERT_EQ(variant.findBackward(b, lo, hi), last);
    Guarded want(hi + 3 - lo), got(hi + 3 - lo);
    const size_t w = twin.copyFindForward(want.Data(), b, lo, hi);
    ASSERT_EQ(variant.copyFindForward(got.Data(), b, lo, hi), w);
    ASSERT_EQ(got.Inside(), want.Inside());
    ASSERT_TRUE(got.GuardsIntact()) << "wrote beside the copy";
  }
}

// ---- the table: every kernel of every family, and how to get it at some flags.

struct Kernel {
  const char* name;
  // Checks the kernel as the family's table holds it at `flags` against the table at no flags;
  // returns false when the two are the same function (nothing to compare).
  std::function<bool(uint32_t flags, const char* level)> check;
};

ColourDsp Colour(uint32_t flags) {
  ColourDsp dsp{};
  InitColourDsp(dsp, flags);
  return dsp;
}

IdctDsp Idct(uint32_t flags) {
  IdctDsp dsp{};
  InitIdctDsp(dsp, flags);
  return dsp;
}

const std::vector<Kernel>& Kernels() {
  static const std::vector<Kernel> kernels = {
      {"colour yuvToBgr24BottomUp",
       [](uint32_t flags, const char*) {
         const ForwardConverter v = Colour(flags).yuvToBgr24BottomUp, t = Colour(0).yuvToBgr24BottomUp;
         if (v == t) return false;
         CheckForwardConverter(v, t, 3);
         return true;
       }},
      {"colour yuvToXrgb32",
       [](uint32_t flags, const char*) {
         const ForwardConverter v = Colour(flags).yuvToXrgb32, t = Colour(0).yuvToXrgb32;
         if (v == t) return false;
         CheckForwardConverter(v, t, 4);
         return true;
       }},
      {"idct transform",
       [](uint32_t flags, const char* level) {
         const IdctFn v = Idct(flags).transform, t = Idct(0).transform;
         if (v == t) return false;
         CheckTransform(v, t, level);
         return true;
       }},
      {"idct put",
       [](uint32_t flags, const char*) {
         const IdctPutFn v = Idct(flags).put.any, t = Idct(0).put.any;
         if (v == t) return false;
         CheckPut(v, t, Inputs().any);
         return true;
       }},
      {"stream start-code search",
       [](uint32_t flags, const char*) {
         stream::StartCodeDsp v{}, t{};
         stream::InitStartCodeDsp(v, flags);
         stream::InitStartCodeDsp(t, 0);
         if (v.findForward == t.findForward) return false;
         CheckStartCodeSearch(v, t);
         return true;
       }},
      {"idct put first row",
       [](uint32_t flags, const char*) {
         const IdctPutFn v = Idct(flags).put.firstRow, t = Idct(0).put.firstRow;
         if (v == t) return false;
         CheckPut(v, t, Inputs().firstRow);
         return true;
       }},
  };
  return kernels;
}

TEST(KernelCheck, EveryKernelAtEveryLevelMatchesItsPortableTwin) {
  int compared = 0, comparedAtSse2 = 0;
  for (const platform::CpuLevel& level : MachineLevels()) {
    const std::string levelName(level.name);
    for (const Kernel& k : Kernels()) {
      SCOPED_TRACE(std::string(k.name) + " at " + levelName);
      if (k.check(level.mask, levelName.c_str())) {
        ++compared;
        comparedAtSse2 += levelName == "sse2";
      }
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
  if (compared == 0) GTEST_SKIP() << "this machine and build have no processor-specific kernels";
#if defined(__x86_64__)
  // Every x86-64 processor has SSE2, and this build carries SSE2 forms of every kernel above.
  EXPECT_EQ(comparedAtSse2, static_cast<int>(Kernels().size()));
#endif
}

// Wider forms of the SIMD transform give the samples of the SSE2 form bit for bit, on every
// block, even those whose 16-bit sums saturate: the choice between them never changes a
// picture. Dense blocks at every scale up to the largest inputs, and decoder-style ones.
TEST(KernelCheck, WiderTransformsMatchSse2Exactly) {
  const IdctDsp sse2 = Idct(platform::kCpuMmx | platform::kCpuCmov | platform::kCpuSse | platform::kCpuSse2);
  if (sse2.kind != IdctKind::Sse2) GTEST_SKIP() << "no SSE2 transform in this build";
  std::vector<Block> blocks = Inputs().any;
  std::mt19937 random(77);
  for (int n = 0; n < 20000; ++n) {
    Block b;
    const int span = 1 << (random() % 12);
    for (auto& v : b.v) v = static_cast<int16_t>(std::clamp(static_cast<int>(random() % (2 * span + 1)) - span, -2048, 2047));
    blocks.push_back(b);
  }
  int compared = 0;
  for (const platform::CpuLevel& level : MachineLevels()) {
    const IdctDsp wide = Idct(level.mask);
    if (wide.kind <= IdctKind::Sse2) continue;
    SCOPED_TRACE(std::string(level.name));
    ++compared;
    constexpr ptrdiff_t kStride = 21;
    for (size_t n = 0; n < blocks.size(); ++n) {
      ASSERT_EQ(Transformed(wide.transform, blocks[n]).v, Transformed(sse2.transform, blocks[n]).v) << "block " << n;
      Guarded want(8 * kStride), got(8 * kStride);
      Block a = blocks[n], b = blocks[n];
      sse2.put.any(a.v.data(), want.Data(), kStride);
      wide.put.any(b.v.data(), got.Data(), kStride);
      ASSERT_EQ(got.bytes, want.bytes) << "block " << n;  // the guards and the gaps between lines too
      ASSERT_EQ(b.v, Block{}.v) << "block " << n << " not cleared";
    }
  }
  if (compared == 0) GTEST_SKIP() << "this machine has no transform wider than SSE2";
}

// The tables are filled from the flags alone: no flags is the portable table in every family,
// the mask in force reaches the tables in force, and none of the levels leaves an entry empty.
TEST(KernelCheck, TablesFollowTheFlags) {
  const ColourDsp none = Colour(0);
  EXPECT_EQ(none.yuvToBgr24BottomUp, &YuvToBgr24BottomUpPortable);
  EXPECT_EQ(none.yuvToXrgb32, &YuvToXrgb32Portable);
  const IdctDsp idct = Idct(0);
  EXPECT_EQ(idct.kind, IdctKind::Portable);
  EXPECT_EQ(idct.transform, &IdctPortable);
  EXPECT_EQ(idct.put.any, &IdctPortablePut);
  EXPECT_EQ(idct.put.firstRow, &IdctPortablePutFirstRow);

  for (const platform::CpuLevel& level : platform::CpuLevels()) {
    SCOPED_TRACE(std::string(level.name));
    const ColourDsp c = Colour(level.mask);
    const IdctDsp d = Idct(level.mask);
    EXPECT_NE(c.yuvToBgr24BottomUp, nullptr);
    EXPECT_NE(c.yuvToXrgb32, nullptr);
    EXPECT_NE(d.transform, nullptr);
    EXPECT_NE(d.put.any, nullptr);
    EXPECT_NE(d.put.firstRow, nullptr);
  }

  const ColourDsp inForce = Colour(platform::CpuFlags());
  EXPECT_EQ(ColourDspInForce().yuvToBgr24BottomUp, inForce.yuvToBgr24BottomUp);
  EXPECT_EQ(ColourDspInForce().yuvToXrgb32, inForce.yuvToXrgb32);
  EXPECT_EQ(SelectDecoder(), Idct(platform::CpuFlags()).kind);
}

}  // namespace
}  // namespace orvane::codec
