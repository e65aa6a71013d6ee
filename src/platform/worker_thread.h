// A thread object with a stop event: the base of the playback engine and the network client.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/event.h"

namespace orvane::platform {

class WorkerThread {
 public:
  WorkerThread();
  // Stops a thread that still runs. A derived class whose Run uses its own members must end
  // the thread in its own destructor, before those members go.
  virtual ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Sets running to 1, resets the stop event and starts a thread that calls Run. The body must
  // not reset the event itself: a Stop that comes before the new thread runs would be lost
  // and the join would wait for ever. Returns 1; 0 when a thread already
  // exists; 0x80070000 | errno when the thread cannot be created. The priority is accepted
  // for the callers' sake; threads here all run at the normal priority.
  uint32_t Start(int priority = 0);
  // Signals the stop event and waits without a time limit for the thread to end. Returns 1.
  int Stop();
  // Clears running, then polls every 10 ms until the thread has ended or 5000 ms have passed.
  // Returns true when the thread has ended.
  bool WaitEnd(uint32_t limitMs = 5000);

  bool HasThread() const { return alive_.load(); }
  bool IsRunning() const { return running_.load() != 0; }

 protected:
  virtual int Run() = 0;

  std::atomic<int> running_{0};
  Event stopEvent_;

 private:
  void JoinEnded();

  std::mutex lock_;
  std::thread thread_;
  std::atomic<bool> alive_{false};
};

}  // namespace orvane::platform
