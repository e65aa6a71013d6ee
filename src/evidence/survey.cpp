#include "evidence/survey.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "codec/dual_picture.h"
#include "codec/video_decoder.h"
#include "evidence/digest.h"
#include "evidence/picture_checks.h"
#include "platform/drives.h"
#include "platform/file.h"
#include "stream/block_header.h"
#include "stream/recording_source.h"
#include "stream/time_seek.h"
#include "stream/video_format.h"

namespace evidence {

using namespace orvane;

// ---- blocks ----

void BlockTally::Extend(std::vector<BlockRun>& runs, uint64_t offset) {
  if (!runs.empty() && runs.back().offset + runs.back().count * stream::kBlockSize == offset) {
    ++runs.back().count;
  } else {
    runs.push_back({offset, 1, haveLast_, lastGood_});
  }
}

void BlockTally::Add(const uint8_t* block, uint64_t offset) {
  uint8_t header[stream::kBlockHeaderSize];
  std::memcpy(header, block, sizeof header);
  if (disk_) stream::SwapWords(header, sizeof header);
  const stream::BlockHeader h = stream::ParseBlockHeader(header, bigEndian_);
  if (h.checksumOk) {
    ++good_;
    if (!haveTime_ || h.time < first_) first_ = h.time;
    if (!haveTime_ || h.time > last_) last_ = h.time;
    haveTime_ = true;
    haveLast_ = true;
    lastGood_ = h.time;
    return;
  }
  // Zero stays zero when swapped: an unused stretch of a disk reads the same either way.
  static constexpr uint8_t kZero[stream::kBlockSize] = {};
  if (std::memcmp(block, kZero, stream::kBlockSize) == 0) {
    ++empty_;
    Extend(emptyRuns_, offset);
  } else {
    ++bad_;
    Extend(badRuns_, offset);
  }
}

void BlockTally::Finish(SurveyResult* out) const {
  out->goodBlocks = good_;
  out->badBlocks = bad_;
  out->emptyBlocks = empty_;
  out->badRuns = badRuns_;
  out->emptyRuns = emptyRuns_;
  out->haveSpan = haveTime_;
  out->firstTime = first_;
  out->lastTime = last_;
}

// ---- segments ----

void SegmentBuilder::Add(int channel, uint32_t time) {
  if (channel < 0 || channel >= kSurveyChannels) return;
  auto& segments = perChannel_[channel];
  // A clock set back, or a pause longer than the gap, opens a new segment.
  if (!segments.empty() && time >= segments.back().end && time - segments.back().end <= gap_) {
    segments.back().end = time;
    ++segments.back().pictures;
    return;
  }
  segments.push_back({channel, time, time, 1});
}

std::vector<SurveySegment> SegmentBuilder::Finish() const {
  std::vector<SurveySegment> all;
  for (const auto& c : perChannel_) all.insert(all.end(), c.begin(), c.end());
  return all;
}

namespace {

// ---- the pass ----

constexpr size_t kChunkSize = size_t{4} << 20;  // a multiple of the block size
constexpr size_t kSlots = 6;                      // 24 MiB in flight, whatever the source's size

// The source read once in big chunks into a ring of slots. The SHA-256 thread reads each chunk
// and hashes it; the MD5 thread hashes it too; the scan reads it as the bytes of a recording
// source. A slot is reused when all three are done with its chunk.
class ChunkPipe final : public platform::RandomAccessData {
 public:
  ChunkPipe(const platform::ReadOnlyFile& file, uint64_t size, BlockTally& tally, const SurveyOptions& options)
      : file_(file), size_(size), chunks_((size + kChunkSize - 1) / kChunkSize), tally_(tally), options_(options) {
    for (auto& s : slots_) s.reset(new uint8_t[kChunkSize]);
  }

  // The SHA-256 thread: reads every chunk, publishes it, then hashes it.
  void ReadAndHash(Digest& sha256) {
    for (uint64_t i = 0; i < chunks_; ++i) {
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stop_ || i < Slowest() + kSlots; });
        if (stop_) return;
      }
      const size_t want = ChunkBytes(i);
      uint8_t* slot = slots_[i % kSlots].get();
      size_t got = 0;
      while (got < want) {
        const int64_t n = file_.ReadAt(i * kChunkSize + got, slot + got, want - got);
        if (n <= 0) {
          Fail(n < 0 ? std::string("read error: ") + std::strerror(errno)
                     : std::string("the source ended before its size was read"));
          return;
        }
        got += static_cast<size_t>(n);
      }
      Publish(i + 1);
      sha256.Update(slot, want);
      Done(shaDone_, i + 1);
    }
  }

  // The MD5 thread: hashes each chunk as soon as it is there.
  void Hash(Digest& md5) {
    for (uint64_t i = 0; i < chunks_; ++i) {
      if (!WaitFor(i)) return;
      md5.Update(slots_[i % kSlots].get(), ChunkBytes(i));
      Done(md5Done_, i + 1);
    }
  }

  // The scan's reads. The recording source reads forward in windows; each chunk is tallied
  // block by block when the scan first reaches it, and let go when the scan has passed it.
  int64_t ReadAt(uint64_t offset, void* buffer, size_t count) const override {
    auto* self = const_cast<ChunkPipe*>(this);
    if (offset >= size_) return 0;
    count = static_cast<size_t>(std::min<uint64_t>(count, size_ - offset));
    self->ReleaseBelow(offset / kChunkSize);
    size_t copied = 0;
    while (copied < count) {
      const uint64_t pos = offset + copied;
      const uint64_t i = pos / kChunkSize;
      const size_t within = static_cast<size_t>(pos - i * kChunkSize);
      const size_t n = std::min(count - copied, ChunkBytes(i) - within);
      if (i < scanDone_) {
        // Behind what was let go (a scan never goes back, but a read must not fail for it).
        const int64_t r = file_.ReadAt(pos, static_cast<uint8_t*>(buffer) + copied, n);
        if (r <= 0) break;
        copied += static_cast<size_t>(r);
        continue;
      }
      if (!self->Tallied(i)) break;
      std::memcpy(static_cast<uint8_t*>(buffer) + copied, slots_[i % kSlots].get() + within, n);
      copied += n;
    }
    return static_cast<int64_t>(copied);
  }
  bool Size(uint64_t* size) const override {
    *size = size_;
    return true;
  }

  // After the scan: the chunks it did not reach (it stops at the last whole frame) are tallied
  // and let go, so that the hashes can finish.
  void Drain() {
    while (scanDone_ < chunks_ && Tallied(scanDone_)) ReleaseBelow(scanDone_ + 1);
  }

  void Stop() {
    std::lock_guard lock(mutex_);
    stop_ = true;
    changed_.notify_all();
  }
  bool Cancelled() const { return options_.cancel != nullptr && options_.cancel->load(std::memory_order_relaxed); }
  const std::string& Error() const { return error_; }
  bool Failed() const {
    std::lock_guard lock(mutex_);
    return !error_.empty();
  }

 private:
  size_t ChunkBytes(uint64_t i) const {
    return static_cast<size_t>(std::min<uint64_t>(kChunkSize, size_ - i * kChunkSize));
  }
  uint64_t Slowest() const { return std::min({shaDone_, md5Done_, scanDone_}); }

  bool WaitFor(uint64_t i) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stop_ || i < published_; });
    return i < published_ && !stop_;
  }
  void Publish(uint64_t n) {
    std::lock_guard lock(mutex_);
    published_ = n;
    changed_.notify_all();
  }
  void Done(uint64_t& counter, uint64_t n) {
    std::lock_guard lock(mutex_);
    counter = n;
    changed_.notify_all();
  }
  void Fail(const std::string& why) {
    std::lock_guard lock(mutex_);
    if (error_.empty()) error_ = why;
    stop_ = true;
    changed_.notify_all();
  }

  // Waits for chunk i and tallies its blocks the first time; false when it will not come.
  bool Tallied(uint64_t i) {
    if (i >= chunks_) return false;
    if (i < tallied_) return true;
    if (Cancelled()) {
      Stop();
      return false;
    }
    // In order, so that no chunk goes uncounted even if a read skipped ahead.
    while (tallied_ <= i) {
      const uint64_t k = tallied_;
      // What lies before k was copied already (reads go forward): let it go, or a long skip
      // would wait for slots it holds itself.
      ReleaseBelow(k);
      if (!WaitFor(k)) return false;
      const uint8_t* slot = slots_[k % kSlots].get();
      const size_t whole = ChunkBytes(k) / stream::kBlockSize * stream::kBlockSize;
      for (size_t b = 0; b < whole; b += stream::kBlockSize) tally_.Add(slot + b, k * kChunkSize + b);
      tallied_ = k + 1;
    }
    return true;
  }

  void ReleaseBelow(uint64_t i) {
    i = std::min(i, tallied_);
    if (i <= scanDone_) return;
    Done(scanDone_, i);
    if (options_.progress) {
      uint64_t hashed;
      {
        std::lock_guard lock(mutex_);
        hashed = std::min({shaDone_, md5Done_, scanDone_});
      }
      options_.progress(std::min(size_, hashed * kChunkSize), size_);
    }
  }

  const platform::ReadOnlyFile& file_;
  const uint64_t size_;
  const uint64_t chunks_;
  BlockTally& tally_;
  const SurveyOptions& options_;
  std::unique_ptr<uint8_t[]> slots_[kSlots];

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_ = false;
  std::string error_;
  uint64_t published_ = 0, shaDone_ = 0, md5Done_ = 0;
  uint64_t scanDone_ = 0;  // written by the scan under the lock, read by it without
  uint64_t tallied_ = 0;   // the scan's own
};

// The size of a source as the recording source finds it: a whole-disk device's geometry
// product, otherwise the file's size.
bool SourceSize(const platform::ReadOnlyFile& file, bool disk, uint64_t* size) {
  if (disk && file.GetKind() == platform::ReadOnlyFile::Kind::BlockDevice) {
    platform::DriveGeometry g;
    if (!platform::QueryBlockDeviceGeometry(file, &g)) return false;
    *size = g.Bytes();
    return true;
  }
  return file.Size(size);
}

// Where `qrf seek` lands for a time before every block: the oldest block, found by the same
// bisection over a handful of block headers.
bool OldestBlock(const std::string& path, bool disk, uint64_t size, bool bigEndian, uint64_t* offset) {
  stream::SingleBlockReader reader;
  if (!reader.Open(path, disk)) return false;
  stream::TimeSeeker seeker(reader, size, bigEndian);
  stream::TimeSeekResult found;
  if (!seeker.Find(0, &found)) return false;
  *offset = found.block.position;
  return true;
}

}  // namespace

SurveyStatus Survey(const std::string& path, const SurveyOptions& options, SurveyResult* result, std::string* error) {
  *result = SurveyResult();
  result->path = path;
  platform::ReadOnlyFile file;
  std::string why;
  if (!file.Open(path, &why)) {
    *error = why.empty() ? "cannot be opened" : why;
    return SurveyStatus::kCannotOpen;
  }
  uint64_t size = 0;
  if (!SourceSize(file, options.disk, &size)) {
    *error = "Open Error";
    return SurveyStatus::kCannotOpen;
  }
  result->bytes = size;
  const bool bigEndian = options.format == stream::kKqc;
  result->haveOldest = OldestBlock(path, options.disk, size, bigEndian, &result->oldest);

  BlockTally tally(options.disk, bigEndian);
  SegmentBuilder segments(options.gapSeconds);
  ChunkPipe pipe(file, size, tally, options);
  DigestPair digests;
  std::thread shaThread([&] { pipe.ReadAndHash(digests.sha256); });
  std::thread md5Thread([&] { pipe.Hash(digests.md5); });

  {
    // The scan, as `qrf decode` reads forward; whether each picture decodes is asked of the
    // workers, whose verdicts come back in reading order.
    PictureChecks checks(PictureChecks::DefaultWorkers(), [&](const CheckedPicture& picture, bool decodes) {
      if (!decodes) return;
      for (const int8_t channel : picture.channels)
        if (channel >= 0) segments.Add(channel, picture.time);
    });
    auto source = std::make_unique<stream::RecordingSource>();
    source->OpenData(&pipe, size, options.disk ? 1 : 0);
    source->SetVideoFormat(options.format);
    auto decoder = std::make_unique<codec::VideoDecoder>();
    decoder->Init(options.format);
    std::unique_ptr<uint8_t[]> frame(new uint8_t[stream::kMaxFrameSize]);
    uint32_t n = 0;
    while (stream::ReadOrEnd(*source, frame.get(), false, &n)) {
      if (n == 0 || source->LastFrameIsAudio()) continue;
      if (decoder->ParseFrame(frame.get(), n) == 0 || !codec::ShowsAPicture(*decoder)) continue;
      stream::FrameTime t;
      if (!source->GetFrameTime(&t)) continue;  // before the first good block: no time, no segment
      CheckedPicture picture;
      picture.time = stream::FrameTimeToBlockTime(t);
      if (decoder->dualChannel == 0) {
        picture.channels[0] = static_cast<int8_t>(decoder->GetChannel());
      } else {
        if (decoder->channelAAbsent == 0) picture.channels[0] = static_cast<int8_t>(decoder->channelA);
        if (decoder->channelBAbsent == 0) picture.channels[1] = static_cast<int8_t>(decoder->channelB);
      }
      checks.Add(decoder->ParsedSlices(), frame.get(), n, picture);
    }
    if (!pipe.Cancelled() && !pipe.Failed()) checks.Finish();
    source->Close();
  }
  pipe.Drain();
  if (pipe.Cancelled() || pipe.Failed()) pipe.Stop();
  shaThread.join();
  md5Thread.join();

  if (pipe.Failed()) {
    *error = pipe.Error();
    return SurveyStatus::kReadError;
  }
  if (pipe.Cancelled()) {
    *error = "cancelled";
    return SurveyStatus::kCancelled;
  }
  tally.Finish(result);
  result->segments = segments.Finish();
  result->sha256 = digests.sha256.FinishHex();
  result->md5 = digests.md5.FinishHex();
  return SurveyStatus::kOk;
}

}  // namespace evidence
