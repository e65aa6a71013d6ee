/*
 * Checks whether parsed frames decode, either at once on the caller's thread or in batches shared
 * between worker threads and the caller. Add copies a frame's bytes and slice layout into the
 * filling batch, and Submit moves a full batch into the in-flight queue. Workers and DeliverOldest
 * then claim queued batches by their state, under one mutex. DeliverOldest hands verdicts back
 * only from the front of the queue, so they arrive in the order the frames were added, and then
 * recycles the batch through spare_.
 */
#include "evidence/picture_checks.h"

#include <algorithm>
#include <cstring>

#include "codec/slice_check.h"

namespace evidence {

using orvane::codec::kMaxSlices;
using orvane::codec::SliceFrame;

namespace {

// A batch is submitted after the frame that brings it to 1 MiB of bytes or 1024 entries, so it can
// exceed 1 MiB by up to one frame.
constexpr size_t kBatchBytes = size_t{1} << 20;
constexpr size_t kBatchEntries = 1024;

}  // namespace

unsigned PictureChecks::DefaultWorkers() {
  const unsigned n = std::thread::hardware_concurrency();
  // hardware_concurrency may report 0; the clamp turns that into 1 and caps large machines at 16
  // workers.
  return std::clamp(n, 1u, 16u);
}

PictureChecks::PictureChecks(unsigned workers, Verdict verdict)
    : verdict_(std::move(verdict)), inline_(workers == 0), maxInFlight_(2 * size_t{workers} + 2) {
  filling_ = std::make_unique<Batch>();
  for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

PictureChecks::~PictureChecks() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  queued_.notify_all();
  for (auto& t : workers_) t.join();
}

void PictureChecks::Add(const SliceFrame& frame, const uint8_t* data, uint32_t length, const CheckedPicture& picture) {
  if (inline_) {
    verdict_(picture, orvane::codec::SlicesDecode(frame, data, length));
    return;
  }
  Batch& b = *filling_;
  Entry e;
  e.begin = static_cast<uint32_t>(b.bytes.size());
  e.length = length;
  e.quantiserScale = static_cast<int8_t>(frame.quantiserScale);
  e.allBlocksCoded = static_cast<int8_t>(frame.allBlocksCoded);
  // Clamping the slice count keeps copy_n inside the fixed offsets array.
  e.sliceCount = static_cast<int8_t>(std::clamp(frame.sliceCount, 0, kMaxSlices));
  e.width = static_cast<int16_t>(frame.width);
  e.height = static_cast<int16_t>(frame.height);
  if (frame.sliceOffsets != nullptr)
    std::copy_n(frame.sliceOffsets, e.sliceCount, e.offsets);
  e.picture = picture;
  b.bytes.insert(b.bytes.end(), data, data + length);
  b.entries.push_back(e);
  if (b.bytes.size() >= kBatchBytes || b.entries.size() >= kBatchEntries) Submit();
}

void PictureChecks::Finish() {
  if (inline_) return;
  if (!filling_->entries.empty()) Submit();
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (inFlight_.empty()) return;
    }
    DeliverOldest();
  }
}

// Runs without the mutex, because a claimed batch is touched by only one thread until it is marked
// done.
void PictureChecks::Check(Batch& batch) {
  for (Entry& e : batch.entries) {
    SliceFrame frame;
    frame.quantiserScale = e.quantiserScale;
    frame.allBlocksCoded = e.allBlocksCoded;
    frame.width = e.width;
    frame.height = e.height;
    frame.sliceCount = e.sliceCount;
    frame.sliceOffsets = e.offsets;
    e.decodes = orvane::codec::SlicesDecode(frame, batch.bytes.data() + e.begin, e.length);
  }
}

// spare_ and filling_ belong to the caller's thread, so only the hand-over to inFlight_ needs the
// lock.
void PictureChecks::Submit() {
  std::unique_ptr<Batch> next;
  if (!spare_.empty()) {
    next = std::move(spare_.back());
    spare_.pop_back();
  } else {
    next = std::make_unique<Batch>();
  }
  size_t inFlight;
  {
    std::lock_guard lock(mutex_);
    filling_->state = Batch::State::kQueued;
    inFlight_.push_back(std::move(filling_));
    inFlight = inFlight_.size();
  }
  queued_.notify_one();
  filling_ = std::move(next);
  if (inFlight > maxInFlight_) DeliverOldest();
}

PictureChecks::Batch* PictureChecks::ClaimLocked() {
  for (auto& b : inFlight_) {
    if (b->state == Batch::State::kQueued) {
      b->state = Batch::State::kClaimed;
      return b.get();
    }
  }
  return nullptr;
}

// The caller's wait for the oldest batch: it checks queued batches itself meanwhile, so that
// no processor idles while it waits.
void PictureChecks::DeliverOldest() {
  // Requires inFlight_ to be non-empty, which Finish and Submit both ensure before calling.
  std::unique_lock lock(mutex_);
  while (inFlight_.front()->state != Batch::State::kDone) {
    if (Batch* b = ClaimLocked()) {
      lock.unlock();
      Check(*b);
      lock.lock();
      b->state = Batch::State::kDone;
      continue;
    }
    done_.wait(lock);
  }
  std::unique_ptr<Batch> oldest = std::move(inFlight_.front());
  inFlight_.pop_front();
  lock.unlock();
  // Verdicts run outside the lock, on the caller's thread.
  for (const Entry& e : oldest->entries) verdict_(e.picture, e.decodes);
  oldest->bytes.clear();
  oldest->entries.clear();
  oldest->state = Batch::State::kFilling;
  spare_.push_back(std::move(oldest));
}

void PictureChecks::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    Batch* b = nullptr;
    // The predicate claims a batch while holding the lock. Once stop_ is set it short-circuits, so
    // b stays null and the worker exits without taking more work.
    queued_.wait(lock, [&] { return stop_ || (b = ClaimLocked()) != nullptr; });
    if (b == nullptr) return;  // stopping
    lock.unlock();
    Check(*b);
    lock.lock();
    b->state = Batch::State::kDone;
    done_.notify_all();
  }
}

}  // namespace evidence
