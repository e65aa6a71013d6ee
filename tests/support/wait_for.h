// Waiting in real time for what other threads do, and the window messages they post.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/window_messages.h"

namespace orvane::test {

// Polls `condition` every millisecond; false when `limitMs` passes first.
template <typename F>
bool WaitFor(F condition, int limitMs = 8000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Keeps every message posted to the main window.
class RecordedMessages : public platform::WindowMessageSink {
 public:
  void PostWindowMessage(uint32_t message, intptr_t, intptr_t) override {
    std::lock_guard<std::mutex> g(lock_);
    messages_.push_back(message);
  }
  void Clear() {
    std::lock_guard<std::mutex> g(lock_);
    messages_.clear();
  }
  std::vector<uint32_t> Get() const {
    std::lock_guard<std::mutex> g(lock_);
    return messages_;
  }
  int Count(uint32_t message) const {
    const auto all = Get();
    return static_cast<int>(std::count(all.begin(), all.end(), message));
  }
  bool Has(uint32_t message) const { return Count(message) != 0; }

 private:
  mutable std::mutex lock_;
  std::vector<uint32_t> messages_;
};

}  // namespace orvane::test
