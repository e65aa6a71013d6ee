/*
 * A single thread fills a ring of kSlots windows while the caller takes them in order. Start stops
 * any earlier run, allocates the buffers on first use and starts the thread once. Take hands out
 * the oldest queued window and gives back the one held before. Run queues the next window, reads
 * it outside the lock, and publishes it only if the run counter has not changed. Stop bumps that
 * counter and waits out a read under way, so the result of a stopped run is dropped.
 */
#include "stream/read_ahead.h"

#include <chrono>

#include "stream/block_header.h"

namespace orvane::stream {
namespace {

// A spin hint between polls of finished_ in Take; yields on other processors.
inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// How long the caller watches for a read about to finish before it sleeps: a window from the
// page cache takes some tens of microseconds, and waking a sleeping thread costs about as much.
constexpr auto kWatch = std::chrono::microseconds(60);

}  // namespace

ReadAhead::~ReadAhead() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    StopLocked(lock);
    // Set under the lock after stopping, so Run sees it as soon as it wakes and returns before the
    // join.
    quit_ = true;
  }
  work_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ReadAhead::Start(const platform::RandomAccessData* data, bool swapWords, uint64_t first, bool backward) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    StopLocked(lock);
    // windowSize_ never changes, so the buffers allocated by the first Start serve every later
    // run.
    if (!slots_[0].bytes) {
      for (Slot& s : slots_) s.bytes.reset(new uint8_t[windowSize_]);
    }
    data_ = data;
    swapWords_ = swapWords;
    backward_ = backward;
    next_ = first;
    running_ = true;
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  }
  work_.notify_one();
}

void ReadAhead::Stop() {
  std::unique_lock<std::mutex> lock(mutex_);
  StopLocked(lock);
}

void ReadAhead::StopLocked(std::unique_lock<std::mutex>& lock) {
  // A read under way compares its saved run_ with this one and drops its bytes when they differ.
  ++run_;
  running_ = false;
  ended_ = false;
  held_ = false;
  head_ = 0;
  queued_ = 0;
  for (Slot& s : slots_) s.ready = false;
  // A read under way writes into a slot and uses the data: both must be left alone first.
  ready_.wait(lock, [this] { return !reading_; });
  data_ = nullptr;
}

bool ReadAhead::Take(uint64_t start, const uint8_t** bytes, uint32_t* count) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!running_) return false;
  // The window handed out last goes back to the ring, which makes room for Run to queue one more.
  if (held_) {
    held_ = false;
    work_.notify_one();
  }
  // The window that comes next: queued already, or the one the thread queues next.
  if (queued_ != 0 ? slots_[head_].start != start : (ended_ || next_ != start)) return false;
  auto arrived = [this] { return !running_ || (queued_ != 0 && slots_[head_].ready); };
  // Polls the count of finished reads for up to kWatch, reading the clock only every 64 pauses. It
  // then sleeps on ready_ for the rest.
  if (!arrived()) {
    const uint64_t seen = finished_.load(std::memory_order_relaxed);
    lock.unlock();
    const auto until = std::chrono::steady_clock::now() + kWatch;
    for (int i = 0; finished_.load(std::memory_order_acquire) == seen; ++i) {
      Pause();
      if ((i & 63) == 63 && std::chrono::steady_clock::now() > until) break;
    }
    lock.lock();
    ready_.wait(lock, arrived);
  }
  if (!running_) return false;
  Slot& s = slots_[head_];
  // After the wait, another run may have replaced the queue.
  if (s.start != start) return false;
  head_ = (head_ + 1) % kSlots;
  --queued_;
  // The handed-out slot still counts against the room in Run's wait until the next Take or Stop.
  held_ = true;
  *bytes = s.bytes.get();
  *count = s.count;
  work_.notify_one();
  return true;
}

void ReadAhead::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // There is room while queued plus held stays below kSlots: at most kAhead windows ahead of the
    // held one.
    work_.wait(lock, [this] { return quit_ || (running_ && !ended_ && queued_ + (held_ ? 1u : 0u) < kSlots); });
    if (quit_) return;
    Slot& s = slots_[(head_ + queued_) % kSlots];
    ++queued_;
    s.start = next_;
    s.ready = false;
    const uint64_t run = run_;
    const platform::RandomAccessData* data = data_;
    const bool swap = swapWords_;
    if (backward_) {
      // For example, with windowSize_ 64 and next_ 100, the windows start at 100, 36 and then 0.
      // Queueing the one at 0 ends the run.
      ended_ = next_ == 0;
      next_ = next_ > windowSize_ ? next_ - windowSize_ : 0;
    } else {
      next_ += windowSize_;
    }
    reading_ = true;
    lock.unlock();
    // data and swap were saved under the lock. Stop cannot clear data_ before reading_ is false
    // again.
    const int64_t n = data->ReadAt(s.start, s.bytes.get(), windowSize_);
    // A short read keeps only whole blocks: 10000 bytes read give 8192.
    const uint32_t whole = n > 0 ? static_cast<uint32_t>(n) / kBlockSize * kBlockSize : 0;
    if (swap) SwapWords(s.bytes.get(), whole);
    lock.lock();
    reading_ = false;
    // When a Stop came in between, the slot was reset and may belong to a new run, so it is left
    // untouched.
    if (run == run_) {
      s.count = whole;
      s.ready = true;
      if (n < 0 || static_cast<uint64_t>(n) < windowSize_) ended_ = true;
      // The release pairs with the acquire load in Take's polling loop.
      finished_.fetch_add(1, std::memory_order_release);
    }
    // Wakes both a Take waiting for a window and a StopLocked waiting for the read to end.
    ready_.notify_all();
  }
}

}  // namespace orvane::stream
