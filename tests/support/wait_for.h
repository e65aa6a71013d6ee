// Waiting in real time for what other threads do, and the window messages they post.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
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
  void PostWindowMessage(uint32_t message, intptr_t wParam, intptr_t lParam) override {
    std::lock_guard<std::mutex> g(lock_);
    messages_.push_back(message);
    params_.push_back({wParam, lParam});
  }
  void Clear() {
    std::lock_guard<std::mutex> g(lock_);
    messages_.clear();
    params_.clear();
  }
  // wParam and lParam of the first `message` posted; {-1, -1} when there was none.
  std::pair<intptr_t, intptr_t> ParamsOf(uint32_t message) const {
    std::lock_guard<std::mutex> g(lock_);
    for (size_t i = 0; i < messages_.size(); ++i)
      if (messages_[i] == message) return params_[i];
    return {-1, -1};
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
  std::vector<std::pair<intptr_t, intptr_t>> params_;
};

}  // namespace orvane::test
