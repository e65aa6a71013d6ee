// Bounded frame queues between the network receive thread and the live thread.
//
// A queue is a fixed pool of buffers that cycle between a free list and a filled list. The
// producer copies a frame into a free buffer and never waits for the consumer: when no buffer
// is free, or the frame does not fit one, the frame is dropped. Nothing is allocated after
// `Allocate`, so frames flow without touching the heap.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/event.h"
#include "stream/frame_record.h"

namespace orvane::stream {

// What the live thread sees of a queue: an event to wait on and a way to take a frame.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // Signalled exactly while the queue holds a frame.
  virtual const platform::Event* GetDataEvent() = 0;
  // Copies the oldest frame into `destination`; nonzero when a frame was copied, 0 when the
  // queue was empty.
  virtual int Get(FrameRecord* destination) = 0;
};

class FrameQueue final : public FrameSource {
 public:
  explicit FrameQueue(std::string name);
  ~FrameQueue() override;
  FrameQueue(const FrameQueue&) = delete;
  FrameQueue& operator=(const FrameQueue&) = delete;

  // Creates `count` buffers of max(bufferSize, 16) bytes, all free. Call once, right after
  // construction. Returns 1, or 0 when the buffers cannot be created (the queue then has none).
  int Allocate(uint32_t bufferSize, uint32_t count);

  // Copies `source.length` bytes and the 32 info bytes into a free buffer and queues it.
  // Returns 1, or 0 when the frame was dropped (no free buffer, or larger than a buffer).
  int Put(const FrameRecord& source);

  // A destination smaller than the frame cannot take it: the frame is dropped, its buffer goes
  // back to the pool and Get returns 0, so a short record never overflows.
  int Get(FrameRecord* destination) override;
  // The same, and `followsDrop` says whether frames were lost between the previous frame taken
  // and this one (dropped by a full queue, or too large for their destination). A picture
  // coded against one that was lost is not whole: the consumer needs to know.
  int Get(FrameRecord* destination, bool* followsDrop);
  const platform::Event* GetDataEvent() override { return &dataAvailable_; }

  const std::string& Name() const { return name_; }
  uint32_t BufferSize() const { return bufferSize_; }
  uint32_t BufferCount() const;
  uint32_t FilledCount() const;
  uint32_t FreeCount() const;
  // Frames offered to Put, and those of them dropped (full queue or too large).
  uint64_t OfferedCount() const { return offered_.load(std::memory_order_relaxed); }
  uint64_t DroppedCount() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  std::atomic<uint64_t> offered_{0};
  std::atomic<uint64_t> dropped_{0};
  // A list of buffers in a ring of fixed capacity (the buffer count); every buffer is in
  // exactly one of the two lists, so neither ring can overflow.
  struct Ring {
    std::vector<FrameRecord*> entries;
    uint32_t head = 0;
    uint32_t count = 0;
    FrameRecord* Front() const { return entries[head]; }
    void PopFront();
    void PushBack(FrameRecord* r);
  };

  std::string name_;
  mutable std::mutex lock_;
  platform::Event dataAvailable_;
  Ring filled_;
  // Per slot of filled_: whether frames were dropped just before that one was queued.
  std::vector<uint8_t> filledAfterDrop_;
  // A frame was lost since the last one queued (producer side) or taken (consumer side).
  bool dropBeforeNextPut_ = false;
  bool dropBeforeNextGet_ = false;
  Ring free_;
  uint32_t bufferCount_ = 0;
  uint32_t bufferSize_ = 0;
  std::vector<std::unique_ptr<FrameRecord>> buffers_;
};

}  // namespace orvane::stream
