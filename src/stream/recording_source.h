// Reads a recording file or a recorder's disk frame by frame, in both directions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/file.h"
#include "stream/frame_scanner.h"
#include "stream/frame_time.h"
#include "stream/read_ahead.h"

namespace orvane::stream {

class RecordingSource {
 public:
  RecordingSource();
  virtual ~RecordingSource();
  RecordingSource(const RecordingSource&) = delete;
  RecordingSource& operator=(const RecordingSource&) = delete;

  // Opens a recording file, or with `disk` set a recorder's disk: a whole-disk block device
  // (its size is the geometry product) or an image file copied from one (its size is the file
  // size). Every block of a disk is read word-swapped. Returns 1, or 0 when the target cannot
  // be opened (silently) or its size cannot be found ("Open Error" is shown).
  int Open(const std::string& path, int disk);
  // Opens `size` bytes in memory as a recording file, or with `disk` set as an image of a
  // recorder's disk. The bytes must stay in place until the source is closed or reopened.
  int OpenMemory(const uint8_t* data, size_t size, int disk);
  // Reads `size` bytes of `data` as a recording file, or with `disk` set as an image of a
  // recorder's disk: bytes that arrive some other way than a file of our own (a survey hands
  // the same buffers to its hashes and to the scan). `data` must outlive the source.
  int OpenData(const platform::RandomAccessData* data, uint64_t size, int disk);
  int IsOpen() const { return data_ != nullptr ? 1 : 0; }
  uint64_t GetSize() const { return size_; }
  uint64_t GetPosition() const { return scanner_.Position(); }
  // Sets the position when it is below the size; always returns 1.
  int SetPosition(uint64_t position);
  int SetVideoFormat(int format);
  int GetVideoFormat() const { return videoFormat_; }

  // Next frame forward / backward into a kMaxFrameSize buffer; the delivered length or 0.
  uint32_t ReadNext(uint8_t* buffer);
  uint32_t ReadPrevious(uint8_t* buffer);

  int SetSeekTarget(uint64_t position);
  uint64_t GetSeekTarget() const { return seekTarget_; }
  // Length of the first video frame from the start of the block holding the seek target.
  uint32_t ReadAtSeekTarget(uint8_t* buffer);

  // The current block's time; 1 when a source is open and the time is valid.
  int GetFrameTime(FrameTime* out) const;
  std::string GetPath() const { return path_; }
  void Close();

  // Values of the current block and the last frame. The frame time is the last good header's,
  // valid or not.
  FrameTime CurrentFrameTime() const { return scanner_.CurrentFrameTime(); }
  uint8_t GetGap() const { return scanner_.Gap(); }
  uint16_t GetChannelMask() const { return scanner_.ChannelMask(); }
  bool LastFrameIsAudio() const { return scanner_.lastIsAudio; }
  int LastAudioKind() const { return scanner_.lastAudioKind; }
  uint32_t LastFrameLength() const { return scanner_.lastLength; }
  bool IsDisk() const { return disk_; }

  // What one read of a file takes in: blocks are read a window at a time.
  static constexpr uint32_t kReadWindowSize = 64 * kBlockSize;

 private:
  // Serves blocks from a window of the file, filled in the direction of reading. Only whole
  // blocks are kept, so a recording that is still growing shows its new blocks as soon as they
  // are complete. Once two windows have been read one after the other in one direction, the
  // windows after them are read ahead on another thread (files only: other data may not allow
  // reads from two threads).
  class FileReader final : public BlockReader {
   public:
    static constexpr uint32_t kWindowSize = kReadWindowSize;
    explicit FileReader(RecordingSource& owner) : owner_(owner), own_(new uint8_t[kWindowSize]) {}
    const uint8_t* ReadBlock(uint64_t offset) override;
    bool Holds(uint64_t offset) const override {
      return windowBytes_ >= kBlockSize && offset >= windowStart_ && offset - windowStart_ <= windowBytes_ - kBlockSize;
    }
    // Drops the window and stops reading ahead; to be called before the data closes.
    void Forget() {
      ahead_.Stop();
      window_ = own_.get();
      windowBytes_ = 0;
    }
    void AllowReadAhead(bool allow) { allowAhead_ = allow; }

   private:
    // Reads the window at `start` into own_.
    void ReadWindow(uint64_t start);

    RecordingSource& owner_;
    std::unique_ptr<uint8_t[]> own_;
    const uint8_t* window_ = own_.get();  // own_, or a window of ahead_
    uint64_t windowStart_ = 0;
    uint32_t windowBytes_ = 0;
    bool allowAhead_ = false;
    ReadAhead ahead_{kWindowSize};
  };

  std::string path_;
  uint64_t size_ = 0;
  uint64_t seekTarget_ = 0;
  int videoFormat_ = 0;
  bool disk_ = false;
  platform::ReadOnlyFile file_;
  platform::MemoryData memory_;
  // What is read: file_ or memory_ while open, null otherwise.
  const platform::RandomAccessData* data_ = nullptr;
  FileReader reader_{*this};
  FrameScanner scanner_;
};

// One read forward or backward into `buffer`, its delivered length in `length` (0 for
// nothing, an empty audio frame included). False once the data has ended that way: the read
// delivered nothing and left the position where it was.
bool ReadOrEnd(RecordingSource& source, uint8_t* buffer, bool backward, uint32_t* length);

}  // namespace orvane::stream
