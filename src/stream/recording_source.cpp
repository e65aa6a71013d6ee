/*
 * Opens the recording's data (a file or block device, a memory range, or a caller's object),
 * records its size, and feeds the frame scanner through a FileReader that serves 4096-byte blocks
 * from a window. The window is filled either by a direct read or from ReadAhead. The reader starts
 * ReadAhead when a read follows the previous whole window in one direction, and stops it when a
 * read breaks that pattern. Each Open method closes what was open and resets the reader. Each
 * successful one also resets the scanner. Reads return 0 while nothing is open.
 */
#include "stream/recording_source.h"

#include <sys/stat.h>

#include "platform/drives.h"
#include "platform/message_box.h"
#include "stream/video_format.h"

namespace orvane::stream {

RecordingSource::RecordingSource() { scanner_.SetReader(&reader_); }

RecordingSource::~RecordingSource() { Close(); }

void RecordingSource::FileReader::ReadWindow(uint64_t start) {
  // Fills the reader's own buffer, not a ReadAhead slot. A negative or short count leaves only the
  // whole blocks read.
  const int64_t n = owner_.data_->ReadAt(start, own_.get(), kWindowSize);
  window_ = own_.get();
  windowStart_ = start;
  windowBytes_ = n > 0 ? static_cast<uint32_t>(n) / kBlockSize * kBlockSize : 0;
  if (owner_.disk_) SwapWords(own_.get(), windowBytes_);
}

const uint8_t* RecordingSource::FileReader::ReadBlock(uint64_t offset) {
  if (!Holds(offset)) {
    // Reading backward (below the window) fills the window up to this block, otherwise from it.
    const bool backward = windowBytes_ != 0 && offset < windowStart_;
    uint64_t start = offset;
    // The window ends with the wanted block. Say a window were 8 blocks: a block at offset 12288
    // gives 12288 + 4096 < 32768, so the window starts at 0.
    if (backward) start = offset + kBlockSize >= kWindowSize ? offset + kBlockSize - kWindowSize : 0;
    // The window that follows the one before in the direction of reading, whole.
    const bool follows = backward ? start + kWindowSize == windowStart_
                                  : windowBytes_ == kWindowSize && start == windowStart_ + kWindowSize;
    const uint8_t* bytes = nullptr;
    uint32_t count = 0;
    // A window from ReadAhead is used only if it holds the whole block. The count >= 4096 test
    // comes first, so count - 4096 cannot wrap.
    if (ahead_.Take(start, &bytes, &count) && count >= kBlockSize && offset - start <= count - kBlockSize) {
      window_ = bytes;
      windowStart_ = start;
      windowBytes_ = count;
    } else {
      // The run's queued windows no longer match the reads, so it is stopped before the direct
      // read. A new run starts only after a whole window that follows the one before. It does not
      // start going backward from the window at 0, which has nothing below it.
      ahead_.Stop();
      ReadWindow(start);
      if (allowAhead_ && follows && windowBytes_ == kWindowSize && (!backward || start != 0))
        ahead_.Start(owner_.data_, owner_.disk_, backward ? (start > kWindowSize ? start - kWindowSize : 0)
                                                          : start + kWindowSize, backward);
    }
    if (windowBytes_ < kBlockSize || offset - windowStart_ > windowBytes_ - kBlockSize) {
      // Nothing whole there: the end of the data. Keep nothing, so a later read looks again.
      windowBytes_ = 0;
      return nullptr;
    }
  }
  // Valid until the window changes, at a later ReadBlock outside it.
  return window_ + (offset - windowStart_);
}

int RecordingSource::Open(const std::string& path, int disk) {
  if (IsOpen()) Close();
  reader_.Forget();
  if (!file_.Open(path)) {
    // Something that is there but holds no recording (a FIFO, a character device) is refused
    // without being opened, so that a FIFO cannot block; it is told as any target whose size
    // cannot be found.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode))
      platform::ShowMessage("Open Error");
    return 0;
  }
  // Only after the file opened: a failed Open returns before this, leaving the scanner as it was.
  scanner_.Reset();
  disk_ = disk != 0;

  uint64_t size = 0;
  bool sized = false;
  // Block devices are sized by their geometry, and only when disk is set. Otherwise only a regular
  // file whose size can be read is accepted, so directories and unflagged devices fail here.
  if (disk_ && file_.GetKind() == platform::ReadOnlyFile::Kind::BlockDevice) {
    platform::DriveGeometry g;
    sized = platform::QueryBlockDeviceGeometry(file_, &g);
    size = g.Bytes();
  } else {
    sized = file_.GetKind() == platform::ReadOnlyFile::Kind::Regular && file_.Size(&size);
  }
  if (!sized) {
    platform::ShowMessage("Open Error");
    file_.Close();
    size_ = 0;
    return 0;
  }
  size_ = size;
  path_ = path;
  data_ = &file_;
  // Only file opens turn read-ahead on. OpenMemory and OpenData do not.
  reader_.AllowReadAhead(true);
  return 1;
}

int RecordingSource::OpenMemory(const uint8_t* data, size_t size, int disk) {
  if (IsOpen()) Close();
  reader_.Forget();
  scanner_.Reset();
  disk_ = disk != 0;
  memory_ = platform::MemoryData(data, size);
  size_ = size;
  data_ = &memory_;
  return 1;
}

int RecordingSource::OpenData(const platform::RandomAccessData* data, uint64_t size, int disk) {
  if (IsOpen()) Close();
  reader_.Forget();
  // A null source fails before the scanner is reset. Anything open before has been closed by now.
  if (data == nullptr) return 0;
  scanner_.Reset();
  disk_ = disk != 0;
  size_ = size;
  data_ = data;
  return 1;
}

void RecordingSource::Close() {
  reader_.Forget();
  reader_.AllowReadAhead(false);
  file_.Close();
  memory_ = platform::MemoryData();
  data_ = nullptr;
  path_.clear();
  size_ = 0;
  scanner_.SetPosition(0);
  seekTarget_ = 0;
}

int RecordingSource::SetPosition(uint64_t position) {
  // A position at or past the end is ignored, yet still reports success.
  if (position < size_) scanner_.SetPosition(position);
  return 1;
}

int RecordingSource::SetVideoFormat(int format) {
  videoFormat_ = format;
  // Also drops the scanner's cached header, so the next block is parsed in the new byte order.
  scanner_.SetBigEndian(format == kKqc);
  return 1;
}

uint32_t RecordingSource::ReadNext(uint8_t* buffer) {
  uint32_t n = IsOpen() ? scanner_.NextForward(buffer) : 0;
  if (n == 0) scanner_.lastIsAudio = false;
  return n;
}

uint32_t RecordingSource::ReadPrevious(uint8_t* buffer) {
  return IsOpen() ? scanner_.NextBackward(buffer) : 0;
}

int RecordingSource::SetSeekTarget(uint64_t position) {
  // Fails with no data or a target past the end, and leaves the previous target unchanged.
  if (size_ == 0 || position >= size_) return 0;
  seekTarget_ = position;
  return 1;
}

uint32_t RecordingSource::ReadAtSeekTarget(uint8_t* buffer) {
  scanner_.SetDirection(FrameScanner::Direction::Forward);
  scanner_.ClearCollection();
  // A target in the last byte leaves nothing to scan after it. size_ == 0 is tested first, so
  // size_ - 1 cannot wrap.
  if (size_ == 0 || seekTarget_ >= size_ - 1) return 0;
  // The scan starts at the target's block: a target of 10000 starts at 8192, and the scanner skips
  // that block's header.
  scanner_.SetPosition(seekTarget_ & ~uint64_t{kBlockSize - 1});
  for (;;) {
    const uint32_t n = ReadNext(buffer);
    // An empty audio frame is passed over like any audio frame; only a read that
    // delivered nothing ends the search.
    if (n == 0 && !scanner_.Delivered()) return 0;
    // Audio frames are passed over, so the frame returned is the first nonempty video frame found
    // from the target's block on.
    if (n != 0 && !scanner_.lastIsAudio) return n;
  }
}

int RecordingSource::GetFrameTime(FrameTime* out) const {
  if (!IsOpen()) return 0;
  const FrameTime t = scanner_.CurrentFrameTime();
  // Before any header with a good checksum, the time is all zero. Its year 0 fails the check, so
  // this returns 0 and leaves out unchanged.
  if (!IsValidFrameTime(t)) return 0;
  *out = t;
  return 1;
}

// Returns true when a frame came or the scan moved, for example past a bad block. False means the
// read made no progress: the end of the data in that direction.
bool ReadOrEnd(RecordingSource& source, uint8_t* buffer, bool backward, uint32_t* length) {
  const uint64_t before = source.GetPosition();
  *length = backward ? source.ReadPrevious(buffer) : source.ReadNext(buffer);
  return *length != 0 || source.GetPosition() != before;
}

}  // namespace orvane::stream
