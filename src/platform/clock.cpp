/*
 * Provides the process-wide millisecond counter and sleeping through whichever TimeSource is
 * installed, falling back to a steady-clock source when none is. The free functions look up the
 * current source on every call, so installing or removing one takes effect at once. The clock is
 * reference-counted under a mutex. The first Start marks it running. The last Stop stores the
 * current reading in g_frozen before clearing the running flag, so reads while stopped return that
 * value.
 */
#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace orvane::platform {
namespace {

class SteadyTimeSource final : public TimeSource {
 public:
  uint32_t NowMs() override {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    // Truncating to 32 bits makes the counter wrap at 2^32 milliseconds, about 49.7 days.
    return static_cast<uint32_t>(ms.count());
  }
  void SleepMs(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  int SleepOrWake(std::span<const Event* const> events, uint32_t ms) override;
};

std::atomic<TimeSource*> g_source{nullptr};

std::mutex g_clockLock;
int g_clockUsers = 0;
// Starting reads the source's time into the counter, so while running the counter is the
// source's time; a stopped clock keeps the value it had when it stopped.
std::atomic<bool> g_running{false};
std::atomic<uint32_t> g_frozen{0};

}  // namespace

// This is the fallback for sources that cannot block on events, such as the manual one. It checks
// the events, sleeps the full time (which advances a manual clock), then checks once more.
int TimeSource::SleepOrWake(std::span<const Event* const> events, uint32_t ms) {
  const int hit = WaitAny(events, 0);
  if (hit != kWaitTimeout) return hit;
  SleepMs(ms);
  return WaitAny(events, 0);
}

int SteadyTimeSource::SleepOrWake(std::span<const Event* const> events, uint32_t ms) {
  return WaitAny(events, ms);
}

TimeSource& RealTimeSource() {
  static SteadyTimeSource real;
  return real;
}

void SetTimeSource(TimeSource* source) { g_source.store(source); }

TimeSource& CurrentTimeSource() {
  TimeSource* s = g_source.load();
  return s != nullptr ? *s : RealTimeSource();
}

void SleepMs(uint32_t ms) { CurrentTimeSource().SleepMs(ms); }

int SleepOrWake(std::initializer_list<const Event*> events, uint32_t ms) {
  return CurrentTimeSource().SleepOrWake(std::span<const Event* const>(events.begin(), events.size()), ms);
}

void StartMillisecondClock() {
  std::lock_guard<std::mutex> g(g_clockLock);
  if (g_clockUsers++ > 0) return;
  g_running.store(true);
}

void StopMillisecondClock() {
  std::lock_guard<std::mutex> g(g_clockLock);
  // A Stop with no matching Start is ignored, so the count never goes negative.
  if (g_clockUsers == 0 || --g_clockUsers > 0) return;
  // The freeze must come before clearing g_running: MillisecondClock reads the source only while
  // running, so this still returns the live time.
  g_frozen.store(MillisecondClock());
  g_running.store(false);
}

bool MillisecondClockRunning() { return g_running.load(); }

uint32_t MillisecondClock() {
  if (!g_running.load()) return g_frozen.load();
  return CurrentTimeSource().NowMs();
}

}  // namespace orvane::platform
