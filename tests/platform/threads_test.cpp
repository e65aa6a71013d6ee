/*
 * Tests the thread primitives: manual-reset events and WaitAny, which returns the lowest signalled
 * index or kWaitTimeout; a WorkerThread whose Run body loops until its stop event or running flag
 * ends it; and a shared millisecond clock read from a settable time source and kept going by a
 * count of its users.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/clock.h"
#include "platform/event.h"
#include "platform/worker_thread.h"

namespace orvane::platform {
namespace {

TEST(Event, ManualResetAndWaitAny) {
  Event a, b, c;
  EXPECT_FALSE(a.IsSet());
  // A zero timeout returns at once; 20 waits and then times out because nothing was set.
  EXPECT_EQ(WaitAny({&a, &b, &c}, 0), kWaitTimeout);
  EXPECT_EQ(WaitAny({&a, &b, &c}, 20), kWaitTimeout);

  c.Set();
  b.Set();
  EXPECT_EQ(WaitAny({&a, &b, &c}, 0), 1) << "the lowest signalled index wins";
  EXPECT_EQ(WaitAny({&a, &b, &c}), 1) << "manual reset: it stays signalled";
  b.Reset();
  EXPECT_EQ(WaitAny({&a, &b, &c}), 2);
  c.Reset();

  // A set from another thread wakes a waiter.
  std::thread t([&] { a.Set(); });
  EXPECT_EQ(WaitAny({&c, &a}), 1);
  t.join();
  EXPECT_TRUE(a.Wait(0));
  EXPECT_TRUE(Event(true).IsSet());
}

class CountingThread : public WorkerThread {
 public:
  ~CountingThread() override { Stop(); }
  std::atomic<int> loops{0};
  std::atomic<bool> ignoreStop{false};

 protected:
  int Run() override {
    while (running_.load() != 0) {
      // Without ignoreStop the loop ends on the stop event within one tick; with it only clearing
      // running_ ends it, and the 1 ms sleep keeps each pass counted.
      if (!ignoreStop.load() && stopEvent_.Wait(1)) break;
      if (ignoreStop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ++loops;
    }
    return 0;
  }
};

TEST(WorkerThread, StartStopAndWaitEnd) {
  CountingThread t;
  EXPECT_EQ(t.Start(), 1u);
  EXPECT_TRUE(t.IsRunning());
  EXPECT_EQ(t.Start(), 0u) << "one thread at a time";
  t.Stop();
  EXPECT_FALSE(t.HasThread());
  EXPECT_FALSE(t.IsRunning()) << "running clears when the body returns";
  // The count is read, then 20 ms pass: no change shows Stop joined the body before returning.
  const int loops = t.loops.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(t.loops.load(), loops) << "the body ran on after Stop returned";

  EXPECT_EQ(t.Start(), 1u) << "a stopped thread can be started again; the stop event was reset";
  while (t.loops.load() < 3) std::this_thread::yield();
  EXPECT_TRUE(t.WaitEnd()) << "clearing running ends the loop";
  EXPECT_FALSE(t.HasThread());
  EXPECT_EQ(t.Start(), 1u);
  t.Stop();
}

TEST(WorkerThread, WaitEndGivesUpOnAThreadThatDoesNotEnd) {
  class Stubborn : public WorkerThread {
   public:
    ~Stubborn() override { Stop(); }
    std::atomic<bool> release{false};

   protected:
    int Run() override {
      while (!release.load()) stopEvent_.Wait(1);
      return 0;
    }
  } t;
  ASSERT_EQ(t.Start(), 1u);
  EXPECT_FALSE(t.WaitEnd(30));
  EXPECT_TRUE(t.HasThread());
  t.release = true;
  EXPECT_TRUE(t.WaitEnd(5000));
}

TEST(MillisecondClock, FollowsTheSourceWhileAnyUserHoldsIt) {
  ManualTimeSource time;
  time.now = 0xFFFFFFF0u;
  SetTimeSource(&time);
  StartMillisecondClock();
  EXPECT_TRUE(MillisecondClockRunning());
  EXPECT_EQ(MillisecondClock(), 0xFFFFFFF0u) << "starting reads the time into the counter";
  // Moving the source on by 0x20 from 0xFFFFFFF0 overflows 32 bits and leaves 0x10.
  SleepMs(0x20);
  EXPECT_EQ(MillisecondClock(), 0x10u) << "the counter wraps like the platform tick";

  StartMillisecondClock();  // a second engine
  StopMillisecondClock();
  EXPECT_TRUE(MillisecondClockRunning()) << "only the last user stops it";
  StopMillisecondClock();
  EXPECT_FALSE(MillisecondClockRunning());
  SleepMs(100);
  EXPECT_EQ(MillisecondClock(), 0x10u) << "a stopped clock stands still";
  StopMillisecondClock();  // unbalanced stop is harmless
  // The local ManualTimeSource goes out of scope at the end of the test, so the clock must stop
  // reading it.
  SetTimeSource(nullptr);
}

}  // namespace
}  // namespace orvane::platform
