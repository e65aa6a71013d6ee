// One frame in memory: the element of the frame queues and the live thread's frame holder.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "stream/frame_time.h"

namespace orvane::stream {

struct FrameRecord {
  explicit FrameRecord(uint32_t cap) : data(new uint8_t[cap]()), capacity(cap) {}
  FrameRecord(const FrameRecord&) = delete;
  FrameRecord& operator=(const FrameRecord&) = delete;

  // The first 16 info bytes are the frame's FrameTime; the next 16 travel unchanged.
  FrameTime Time() const {
    FrameTime t;
    std::memcpy(&t, info, sizeof t);
    return t;
  }
  void SetTime(const FrameTime& t) { std::memcpy(info, &t, sizeof t); }

  std::unique_ptr<uint8_t[]> data;
  uint32_t capacity = 0;
  uint32_t length = 0;
  uint8_t info[32] = {};
  uint32_t createdTick = 0;
};

}  // namespace orvane::stream
