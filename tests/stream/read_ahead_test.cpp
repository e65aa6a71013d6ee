#include "stream/read_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "stream/block_header.h"

namespace orvane::stream {
namespace {

constexpr uint32_t kWindow = 4 * kBlockSize;

// Bytes whose value tells where they are; reads can be slowed down and made to fail.
class PatternData final : public platform::RandomAccessData {
 public:
  explicit PatternData(uint64_t size) : size_(size) {}
  static uint8_t At(uint64_t offset) { return static_cast<uint8_t>(offset * 7 + (offset >> 12)); }
  int64_t ReadAt(uint64_t offset, void* buffer, size_t count) const override {
    reads.fetch_add(1);
    if (delay.count() != 0) std::this_thread::sleep_for(delay);
    if (offset == failAt) return -1;
    if (offset >= size_) return 0;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, size_ - offset));
    auto* out = static_cast<uint8_t*>(buffer);
    for (size_t i = 0; i < n; ++i) out[i] = At(offset + i);
    return static_cast<int64_t>(n);
  }
  bool Size(uint64_t* size) const override {
    *size = size_;
    return true;
  }
  std::chrono::milliseconds delay{0};
  uint64_t failAt = ~uint64_t{0};
  mutable std::atomic<int> reads{0};

 private:
  uint64_t size_;
};

bool HoldsPattern(const uint8_t* bytes, uint64_t start, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i)
    if (bytes[i] != PatternData::At(start + i)) return false;
  return true;
}

// Windows come in order, whole blocks only; a short window ends a forward run, the window at 0
// a backward one; a window asked for out of turn is refused.
TEST(ReadAhead, WindowsComeInTheirOrderAndTheRunEnds) {
  struct Case {
    const char* name;
    uint64_t size;
    uint64_t first;
    bool backward;
    std::vector<std::pair<uint64_t, uint32_t>> windows;  // start, count
  };
  const Case cases[] = {
      {"forward to a part block", 5 * kWindow + 2 * kBlockSize + 100, kWindow, false,
       {{kWindow, kWindow}, {2 * kWindow, kWindow}, {3 * kWindow, kWindow}, {4 * kWindow, kWindow},
        {5 * kWindow, 2 * kBlockSize}}},
      {"forward to the exact end", 3 * kWindow, 0, false, {{0, kWindow}, {kWindow, kWindow}, {2 * kWindow, kWindow}, {3 * kWindow, 0}}},
      {"backward to 0", 20 * kWindow, 2 * kWindow + 3 * kBlockSize, true,
       {{2 * kWindow + 3 * kBlockSize, kWindow}, {kWindow + 3 * kBlockSize, kWindow}, {3 * kBlockSize, kWindow}, {0, kWindow}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PatternData data(c.size);
    ReadAhead ahead(kWindow);
    ahead.Start(&data, false, c.first, c.backward);
    for (const auto& [start, count] : c.windows) {
      const uint8_t* bytes = nullptr;
      uint32_t n = 0;
      ASSERT_TRUE(ahead.Take(start, &bytes, &n)) << start;
      EXPECT_EQ(n, count) << start;
      EXPECT_TRUE(HoldsPattern(bytes, start, n)) << start;
    }
    const uint8_t* bytes = nullptr;
    uint32_t n = 0;
    const uint64_t after = c.backward ? 0 : c.windows.back().first + kWindow;
    EXPECT_FALSE(ahead.Take(after, &bytes, &n)) << "the run has ended";
    EXPECT_LE(data.reads.load(), static_cast<int>(c.windows.size())) << "nothing read past the end";
  }
  PatternData data(10 * kWindow);
  ReadAhead ahead(kWindow);
  ahead.Start(&data, false, 0, false);
  const uint8_t* bytes = nullptr;
  uint32_t n = 0;
  EXPECT_FALSE(ahead.Take(kWindow, &bytes, &n)) << "not the run's next window";
  EXPECT_TRUE(ahead.Take(0, &bytes, &n));
}

// A disk's windows are word-swapped by the reading thread; a failed read is an empty window that
// ends the run.
TEST(ReadAhead, SwapsWordsAndEndsAtAFailedRead) {
  PatternData data(8 * kWindow);
  data.failAt = 2 * kWindow;
  ReadAhead ahead(kWindow);
  ahead.Start(&data, true, 0, false);
  std::vector<uint8_t> expected(kWindow);
  for (uint32_t i = 0; i < kWindow; ++i) expected[i] = PatternData::At(kWindow + (i ^ 1));
  const uint8_t* bytes = nullptr;
  uint32_t n = 0;
  ASSERT_TRUE(ahead.Take(0, &bytes, &n));
  ASSERT_TRUE(ahead.Take(kWindow, &bytes, &n));
  ASSERT_EQ(n, kWindow);
  EXPECT_EQ(std::memcmp(bytes, expected.data(), kWindow), 0);
  ASSERT_TRUE(ahead.Take(2 * kWindow, &bytes, &n));
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(ahead.Take(3 * kWindow, &bytes, &n));
}

// Stopping while a slow read is under way waits for it and drops it: a run started elsewhere
// right after hands out only its own bytes, and the data can be closed once Stop returns.
TEST(ReadAhead, StopWaitsForTheReadAndDropsIt) {
  PatternData data(64 * kWindow);
  data.delay = std::chrono::milliseconds(20);
  ReadAhead ahead(kWindow);
  for (int round = 0; round < 3; ++round) {
    ahead.Start(&data, false, 0, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int before = data.reads.load();
    ahead.Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(data.reads.load(), before) << "no read after Stop";
    ahead.Start(&data, false, 40 * kWindow, true);
    const uint8_t* bytes = nullptr;
    uint32_t n = 0;
    EXPECT_FALSE(ahead.Take(0, &bytes, &n));
    ahead.Start(&data, false, 40 * kWindow, true);
    ASSERT_TRUE(ahead.Take(40 * kWindow, &bytes, &n));
    ASSERT_EQ(n, kWindow);
    EXPECT_TRUE(HoldsPattern(bytes, 40 * kWindow, n));
    ASSERT_TRUE(ahead.Take(39 * kWindow, &bytes, &n));
    EXPECT_TRUE(HoldsPattern(bytes, 39 * kWindow, n));
  }
  // Destroyed in the middle of a run.
}

}  // namespace
}  // namespace orvane::stream
