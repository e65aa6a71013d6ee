// The process-wide millisecond clock and sleeping.
//
// Pacing reads one 32-bit millisecond counter that wraps like the platform tick it stands
// for. The counter and sleeping come from a `TimeSource`; tests install a manual one so
// that pacing is checked without waiting in real time.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "platform/event.h"

namespace orvane::platform {

class TimeSource {
 public:
  virtual ~TimeSource() = default;
  // Free-running milliseconds; wraps at 2^32.
  virtual uint32_t NowMs() = 0;
  virtual void SleepMs(uint32_t ms) = 0;
  // Sleeps up to `ms`, waking early when one of `events` is signalled; returns the index of
  // the signalled event or kWaitTimeout. The real source waits on the events; a manual one
  // advances its time and looks at them once.
  virtual int SleepOrWake(std::span<const Event* const> events, uint32_t ms);
};

// A time source moved by hand, and by the sleeps of the code that uses it: tests and
// benchmarks check or run pacing without waiting in real time.
class ManualTimeSource : public TimeSource {
 public:
  explicit ManualTimeSource(uint32_t start = 0) : now(start) {}
  uint32_t NowMs() override { return now.load(); }
  void SleepMs(uint32_t ms) override { now += ms; }
  std::atomic<uint32_t> now;
};

// The machine's monotonic clock.
TimeSource& RealTimeSource();

// Installs `source` for the whole process (nullptr restores the real one). The caller keeps
// it alive while installed.
void SetTimeSource(TimeSource* source);
TimeSource& CurrentTimeSource();

// Sleeps on the current time source.
void SleepMs(uint32_t ms);
int SleepOrWake(std::initializer_list<const Event*> events, uint32_t ms);

// The millisecond clock used for pacing. Start reads the time source into the counter;
// while running the counter follows the source; Stop freezes it. Start and Stop nest: the
// first Start starts it, the matching last Stop stops it (the engines count themselves
// through this, so the first engine starts it and the last one stops it).
void StartMillisecondClock();
void StopMillisecondClock();
bool MillisecondClockRunning();
uint32_t MillisecondClock();

}  // namespace orvane::platform
