// Decoding verdicts for many frames on worker threads, handed back in the frames' order.
//
// A survey asks of every picture only whether it decodes, and that question costs more than
// everything else it does apart from the MD5. The frames are copied into batches of about a
// megabyte; worker threads (and the caller, whenever it would otherwise wait) check whole
// batches; the verdicts come back on the caller's thread in the order the frames were added.
// What is in flight is bounded, so memory stays flat whatever the source's size.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "codec/slice_decoder.h"

namespace evidence {

// What a caller keeps with each picture until its verdict comes back.
struct CheckedPicture {
  uint32_t time = 0;
  int8_t channels[2] = {-1, -1};  // the channels it shows (-1: none), as the decoder names them
};

class PictureChecks {
 public:
  // Called on the caller's thread, in the order the frames were added.
  using Verdict = std::function<void(const CheckedPicture& picture, bool decodes)>;

  // workers = 0 checks each frame in Add itself.
  PictureChecks(unsigned workers, Verdict verdict);
  ~PictureChecks();  // drops what is pending, without verdicts
  PictureChecks(const PictureChecks&) = delete;
  PictureChecks& operator=(const PictureChecks&) = delete;

  // A frame as the decoder parsed it (`frame`, whose offsets are copied) and its bytes.
  void Add(const orvane::codec::SliceFrame& frame, const uint8_t* data, uint32_t length,
           const CheckedPicture& picture);
  // Waits for every verdict and delivers it.
  void Finish();

  // A sensible number of workers for this machine.
  static unsigned DefaultWorkers();

 private:
  struct Entry {
    uint32_t begin = 0, length = 0;
    int8_t quantiserScale = 0, allBlocksCoded = 0, sliceCount = 0;
    int16_t width = 0, height = 0;
    uint32_t offsets[orvane::codec::kMaxSlices] = {};
    CheckedPicture picture;
    bool decodes = false;
  };
  struct Batch {
    enum class State { kFilling, kQueued, kClaimed, kDone } state = State::kFilling;
    std::vector<uint8_t> bytes;
    std::vector<Entry> entries;
  };

  static void Check(Batch& batch);
  void Submit();
  void DeliverOldest();
  void Work();
  Batch* ClaimLocked();

  const Verdict verdict_;
  const bool inline_;
  std::unique_ptr<Batch> filling_;
  std::deque<std::unique_ptr<Batch>> inFlight_;  // in the order added; guarded by mutex_
  std::vector<std::unique_ptr<Batch>> spare_;    // the caller's own
  size_t maxInFlight_ = 0;

  std::mutex mutex_;
  std::condition_variable queued_, done_;
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace evidence
