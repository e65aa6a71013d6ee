#include "platform/event.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace orvane::platform {
namespace {

// All events share one lock and one condition variable. A program has a handful of
// events, so a wake-up that concerns another event costs little, and waiting on any
// subset of them needs no bookkeeping at all.
//
// Both live until the process is gone, never destroyed: a thread that is still running when
// the program exits (a host-name lookup left to finish on its own) may set its event then.
std::mutex& Lock() {
  static std::mutex* m = new std::mutex;
  return *m;
}
std::condition_variable& Changed() {
  static std::condition_variable* cv = new std::condition_variable;
  return *cv;
}

}  // namespace

Event::Event(bool initiallySet) : signalled_(initiallySet) {}

Event::~Event() = default;

void Event::Set() {
  {
    std::lock_guard<std::mutex> g(Lock());
    signalled_ = true;
  }
  Changed().notify_all();
}

void Event::Reset() {
  std::lock_guard<std::mutex> g(Lock());
  signalled_ = false;
}

bool Event::IsSet() const {
  std::lock_guard<std::mutex> g(Lock());
  return signalled_;
}

bool Event::Wait(uint32_t timeoutMs) const {
  const Event* one[] = {this};
  return WaitAny(std::span<const Event* const>(one), timeoutMs) == 0;
}

int WaitAny(std::span<const Event* const> events, uint32_t timeoutMs) {
  std::unique_lock<std::mutex> g(Lock());
  auto firstSet = [&]() -> int {
    for (size_t i = 0; i < events.size(); ++i)
      if (events[i] != nullptr && events[i]->signalled_) return static_cast<int>(i);
    return kWaitTimeout;
  };
  int hit = firstSet();
  if (hit != kWaitTimeout || timeoutMs == 0) return hit;
  if (timeoutMs == kWaitForever) {
    Changed().wait(g, [&] { return (hit = firstSet()) != kWaitTimeout; });
    return hit;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  Changed().wait_until(g, deadline, [&] { return (hit = firstSet()) != kWaitTimeout; });
  return hit;
}

int WaitAny(std::initializer_list<const Event*> events, uint32_t timeoutMs) {
  return WaitAny(std::span<const Event* const>(events.begin(), events.size()), timeoutMs);
}

}  // namespace orvane::platform
