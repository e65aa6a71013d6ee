// Records the live stream into a recording file that the recording source plays back.
//
// The network marks key pictures and counts frames differently from a recording file; the
// writer converts each video frame to the file's convention, derives the block headers'
// frame-period count from the network's frame counter, and lays frames into 4096-byte
// blocks. Frames before the first key picture are not written: they could not be decoded.
//
// A failed write (a full disk, a size limit) ends the recording on the spot: the file is cut
// back to its last whole block and closed, so what was written stays a playable recording,
// and the write reports 0 while IsRecording turns 0. The live picture is the caller's
// business and goes on.
//
// Open and close come from the user interface thread, frames from the live thread; one
// lock makes each operation whole.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/output_file.h"
#include "stream/block_header.h"

namespace orvane::stream {

class RecordingWriter {
 public:
  static constexpr uint32_t kVideoStagingSize = 131072;
  static constexpr uint32_t kAudioStagingSize = 32768;
  // Network video frames carry their frame counter in bytes 5-6.
  static constexpr uint32_t kMinVideoFrameLength = 7;

  RecordingWriter();
  virtual ~RecordingWriter();
  RecordingWriter(const RecordingWriter&) = delete;
  RecordingWriter& operator=(const RecordingWriter&) = delete;

  // Input convention (2: the network stream), output video format and the engine's split
  // count. Returns 1; 0 for a convention or format outside 0-6, which changes nothing.
  int Configure(int inputConvention, int format, int splitCount);

  // Creates or truncates `path`. 0 while a recording is open (it goes on) or when the file
  // cannot be created; `error` (when given) then says why. The frame counters and the gap
  // carry over from before. A recording that ends without a single block written removes its
  // file: an empty file is no recording.
  int OpenRecording(const std::string& path, std::string* error = nullptr);
  // Records into `sink` instead of a file (memory, for fuzzing and tests); the sink must
  // outlive the recording.
  int OpenRecording(platform::OutputSink* sink);
  int IsRecording() const;
  // Completes the last block with zeros and closes the file. Format 0 writes what its
  // stagings still hold as one last zero-padded block of each kind.
  void CloseRecording();

  // Takes one network video frame; may change bytes 3-5 of `frame`. 1 when written; 0 when
  // no recording is open, the recording has not reached its first key picture, the frame is
  // shorter than kMinVideoFrameLength (nothing changes then), a format-0 staging is full, or
  // the write failed (the recording has then ended).
  int WriteVideo(uint8_t* frame, uint32_t length);
  // Takes one audio packet (samples only). Results as for WriteVideo.
  int WriteAudio(const uint8_t* samples, uint32_t length);

  // State, for the engine's display and for tests.
  uint16_t GetPreviousCounter() const;
  uint16_t GetCurrentCounter() const;
  uint32_t GetGap() const;
  uint32_t GetTotal() const;
  bool IsStarted() const;
  // True when the last recording ended because a write failed; cleared by OpenRecording.
  bool WriteFailed() const;
  // The system's reason for that failure ("No space left on device"), or empty.
  std::string FailureReason() const;
  // The file of the recording open now or last.
  std::string Path() const;

  // Forgets the frame counters and the gap, as a new writer has them: one writer can then
  // serve unrelated sessions (the fuzzer's inputs) exactly as fresh writers would.
  void ResetCounters();

  // Seconds since 1970 for the block headers; the system clock unless replaced (tests).
  void SetClock(std::function<int64_t()> clock);

 private:
  struct Header {
    uint8_t bytes[kBlockHeaderSize];
  };

  Header MakeHeader(bool audio) const;
  // Formats other than 0: continues the open block, then starts blocks with `header`.
  bool Append(const uint8_t* data, uint32_t size, const Header& header);
  // Format 0: stages a frame (after `prefix`) and writes every whole block the staging holds.
  int Stage(uint8_t* staging, uint32_t capacity, uint32_t* fill, const uint8_t* prefix, uint32_t prefixSize,
            const uint8_t* data, uint32_t size, const Header& header);
  bool WriteBlock(const uint8_t* block);
  void StartLocked(platform::OutputSink* sink);
  // Closes the file, if the recording had one, and ends the recording.
  void Release();
  void Fail();
  void CloseLocked();

  mutable std::mutex lock_;
  int inputConvention_ = 2;
  int format_ = 1;
  int splitCount_ = 8;
  platform::OutputFile file_;
  // Where blocks go while open: file_ or the caller's sink.
  platform::OutputSink* out_ = nullptr;
  uint16_t previousCounter_ = 0;
  uint16_t currentCounter_ = 0;
  uint32_t gap_ = 0;
  uint32_t total_ = 0;
  uint64_t blocksWritten_ = 0;
  int open_ = 0;
  int started_ = 0;
  bool failed_ = false;
  std::string failureReason_;
  std::string path_;  // of the file written, empty for a caller's sink
  std::function<int64_t()> clock_;

  // The block being filled: it reaches the file when it is full or when the recording
  // closes, so the file only ever holds whole blocks. Its fill is total modulo 4096.
  uint8_t block_[kBlockSize] = {};

  std::unique_ptr<uint8_t[]> videoStaging_;
  std::unique_ptr<uint8_t[]> audioStaging_;
  uint32_t videoStagingFill_ = 0;
  uint32_t audioStagingFill_ = 0;
};

}  // namespace orvane::stream
