// Manual-reset events with a wait over several at once.
//
// An event stays signalled until it is reset. `WaitAny` returns as soon as one of the
// given events is signalled, which is how the live thread waits on its stop event, the
// two queue events and the AVI tick together.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

namespace orvane::platform {

inline constexpr uint32_t kWaitForever = 0xFFFFFFFFu;
inline constexpr int kWaitTimeout = -1;

class Event {
 public:
  explicit Event(bool initiallySet = false);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  bool IsSet() const;

  // Waits until the event is signalled or `timeoutMs` passes. True when signalled.
  bool Wait(uint32_t timeoutMs = kWaitForever) const;

 private:
  friend int WaitAny(std::span<const Event* const>, uint32_t);
  bool signalled_;
};

// Waits until one of `events` is signalled; returns the index of the first signalled one
// (lowest index wins when several are), or kWaitTimeout. Waiting uses real time, never the
// injectable clock: it is how threads give up the processor.
int WaitAny(std::span<const Event* const> events, uint32_t timeoutMs = kWaitForever);
int WaitAny(std::initializer_list<const Event*> events, uint32_t timeoutMs = kWaitForever);

}  // namespace orvane::platform
