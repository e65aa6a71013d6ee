/*
 * Keeps a pool of buffers in two pointer rings, free_ and filled_, both changed only under one
 * mutex. Put takes the head free buffer, copies the frame into it and appends it to filled_. Get
 * takes the head filled buffer, copies it out and returns it to free_. dataAvailable_ is set on
 * each Put and reset when Get empties filled_. A loss is carried in two steps: dropBeforeNextPut_
 * marks the next queued frame's slot in filledAfterDrop_, and Get turns that mark into followsDrop
 * for the frame it hands out.
 */
#include "stream/frame_queue.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "platform/clock.h"

namespace orvane::stream {

void FrameQueue::Ring::PopFront() {
  // The index wraps: with 4 entries, head 3 becomes 0.
  head = (head + 1) % static_cast<uint32_t>(entries.size());
  --count;
}

void FrameQueue::Ring::PushBack(FrameRecord* r) {
  // The tail is head plus count, wrapped: head 3 and count 2 in 4 entries write slot 1.
  entries[(head + count) % entries.size()] = r;
  ++count;
}

FrameQueue::FrameQueue(std::string name) : name_(std::move(name)) {}

FrameQueue::~FrameQueue() = default;

int FrameQueue::Allocate(uint32_t bufferSize, uint32_t count) {
  std::lock_guard<std::mutex> g(lock_);
  if (bufferCount_ != 0) return 0;  // the pool is made once
  if (count == 0) return 1;
  // Buffers hold at least 16 bytes, so a request for 0 or 10 bytes still gives 16.
  const uint32_t size = std::max<uint32_t>(bufferSize, 16);
  try {
    // The buffers are gathered in a local, so after a bad_alloc buffers_ stays empty and
    // bufferCount_ stays 0.
    std::vector<std::unique_ptr<FrameRecord>> buffers;
    buffers.reserve(count);
    const uint32_t now = platform::CurrentTimeSource().NowMs();
    for (uint32_t i = 0; i < count; ++i) {
      buffers.push_back(std::make_unique<FrameRecord>(size));
      buffers.back()->createdTick = now;
    }
    filled_.entries.assign(count, nullptr);
    filledAfterDrop_.assign(count, 0);
    free_.entries.assign(count, nullptr);
    buffers_ = std::move(buffers);
  } catch (const std::bad_alloc&) {
    filled_.entries.clear();
    free_.entries.clear();
    return 0;
  }
  for (auto& b : buffers_) free_.PushBack(b.get());
  bufferCount_ = count;
  bufferSize_ = size;
  return 1;
}

int FrameQueue::Put(const FrameRecord& source) {
  std::lock_guard<std::mutex> g(lock_);
  offered_.fetch_add(1, std::memory_order_relaxed);
  // Every buffer has the same capacity, so when the head buffer is too small the frame fits none
  // of them.
  if (free_.count == 0 || free_.Front()->capacity < source.length) {
    // Looking before taking leaves an unsuitable buffer at the head of the free list.
    dropped_.fetch_add(1, std::memory_order_relaxed);
    dropBeforeNextPut_ = true;
    return 0;
  }
  FrameRecord* b = free_.Front();
  free_.PopFront();
  if (source.length != 0) std::memcpy(b->data.get(), source.data.get(), source.length);
  std::memcpy(b->info, source.info, sizeof b->info);
  b->length = source.length;
  // The mark is written into the slot PushBack is about to fill, the same head plus count index.
  filledAfterDrop_[(filled_.head + filled_.count) % filled_.entries.size()] = dropBeforeNextPut_ ? 1 : 0;
  dropBeforeNextPut_ = false;
  filled_.PushBack(b);
  dataAvailable_.Set();
  return 1;
}

int FrameQueue::Get(FrameRecord* destination) {
  bool followsDrop = false;
  return Get(destination, &followsDrop);
}

int FrameQueue::Get(FrameRecord* destination, bool* followsDrop) {
  std::lock_guard<std::mutex> g(lock_);
  *followsDrop = false;
  if (filled_.count == 0) return 0;
  FrameRecord* b = filled_.Front();
  // The slot's mark is read before PopFront moves the head on.
  if (filledAfterDrop_[filled_.head] != 0) dropBeforeNextGet_ = true;
  filled_.PopFront();
  // The event is reset only when the last frame leaves, so it stays signalled while any frame
  // waits.
  if (filled_.count == 0) dataAvailable_.Reset();
  const bool fits = b->length <= destination->capacity;
  if (fits) {
    if (b->length != 0) std::memcpy(destination->data.get(), b->data.get(), b->length);
    std::memcpy(destination->info, b->info, sizeof destination->info);
    destination->length = b->length;
  }
  // The buffer goes back to the pool whether or not it was copied out.
  free_.PushBack(b);
  if (!fits) {
    // A frame lost to a short destination is reported as followsDrop on the next successful Get.
    dropBeforeNextGet_ = true;
    return 0;
  }
  *followsDrop = dropBeforeNextGet_;
  dropBeforeNextGet_ = false;
  return 1;
}

uint32_t FrameQueue::BufferCount() const {
  std::lock_guard<std::mutex> g(lock_);
  return bufferCount_;
}

uint32_t FrameQueue::FilledCount() const {
  std::lock_guard<std::mutex> g(lock_);
  return filled_.count;
}

uint32_t FrameQueue::FreeCount() const {
  std::lock_guard<std::mutex> g(lock_);
  return free_.count;
}

}  // namespace orvane::stream
