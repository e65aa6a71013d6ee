// Reads the windows of a recording that come next in the direction of reading, on a thread of
// its own, while the caller scans the window before. A long scan then takes about as long as
// reading the medium alone, instead of the read and the scan one after the other: forward, and
// backward too, where the system's own read-ahead does not help.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/file.h"

namespace orvane::stream {

class ReadAhead {
 public:
  // Windows read ahead of the one the caller holds.
  static constexpr uint32_t kAhead = 7;

  explicit ReadAhead(uint32_t windowSize) : windowSize_(windowSize) {}
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Starts reading windows of `data` of `windowSize` bytes (fewer at the end of the data), cut
  // to whole 4096-byte blocks and word-swapped when `swapWords` is set: the first at `first`,
  // then each next one a window further up, or down to the one at 0 when `backward`. A window
  // with fewer bytes than asked for ends the run. `data` must allow reads from another thread
  // and stay open until Stop().
  void Start(const platform::RandomAccessData* data, bool swapWords, uint64_t first, bool backward);
  // Forgets every window, the one handed out last included; returns once no read is under way.
  void Stop();
  // The run's next window if it starts at `start`: waits until it has been read, then hands out
  // its bytes and their number (possibly fewer than a window, possibly none), valid until the
  // next Take() or Stop(). Gives the window handed out before back to the reading thread.
  // False when the run is stopped, ended, or goes on elsewhere: the caller reads for itself.
  bool Take(uint64_t start, const uint8_t** bytes, uint32_t* count);

 private:
  static constexpr uint32_t kSlots = kAhead + 1;
  struct Slot {
    std::unique_ptr<uint8_t[]> bytes;
    uint64_t start = 0;
    uint32_t count = 0;
    bool ready = false;
  };
  void Run();
  void StopLocked(std::unique_lock<std::mutex>& lock);

  const uint32_t windowSize_;
  std::mutex mutex_;
  std::condition_variable work_;   // the reading thread waits for room or a run
  std::condition_variable ready_;  // the caller waits for a window or the end of a read
  // All below under mutex_.
  Slot slots_[kSlots];
  const platform::RandomAccessData* data_ = nullptr;
  bool swapWords_ = false;
  bool backward_ = false;
  bool running_ = false;
  bool ended_ = false;    // no window after the queued ones
  bool reading_ = false;  // the thread is in a read, outside the lock
  bool held_ = false;     // the caller holds the slot before head_
  bool quit_ = false;
  uint64_t next_ = 0;     // where the next window to be queued starts
  uint64_t run_ = 0;      // counts Start/Stop, so that a read of a stopped run is dropped
  uint32_t head_ = 0;     // the oldest queued window
  uint32_t queued_ = 0;   // windows being read or read, not yet taken
  // Counts finished reads; the caller watches it for a moment before it sleeps.
  std::atomic<uint64_t> finished_{0};
  std::thread thread_;
};

}  // namespace orvane::stream
