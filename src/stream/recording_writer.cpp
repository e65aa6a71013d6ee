#include "stream/recording_writer.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <cstring>
#include <ctime>
#include <utility>

namespace orvane::stream {
namespace {

constexpr uint8_t kAudioStartCode[4] = {0x00, 0x00, 0x01, 0xFA};

bool IsValidCode(int value) { return value >= 0 && value <= 6; }

int64_t SystemSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

}  // namespace

RecordingWriter::RecordingWriter()
    : clock_(SystemSeconds),
      videoStaging_(new uint8_t[kVideoStagingSize]()),
      audioStaging_(new uint8_t[kAudioStagingSize]()) {}

RecordingWriter::~RecordingWriter() {
  std::lock_guard<std::mutex> guard(lock_);
  CloseLocked();
}

int RecordingWriter::Configure(int inputConvention, int format, int splitCount) {
  std::lock_guard<std::mutex> guard(lock_);
  // A convention or format we do not know would write frames no reader understands.
  if (!IsValidCode(inputConvention) || !IsValidCode(format)) return 0;
  inputConvention_ = inputConvention;
  format_ = format;
  splitCount_ = splitCount;
  return 1;
}

int RecordingWriter::OpenRecording(const std::string& path, std::string* error) {
  std::lock_guard<std::mutex> guard(lock_);
  if (open_) {
    if (error) *error = "a recording is already open";
    return 0;
  }
  if (!file_.Create(path, error)) return 0;
  StartLocked(&file_);
  path_ = path;
  return 1;
}

int RecordingWriter::OpenRecording(platform::OutputSink* sink) {
  std::lock_guard<std::mutex> guard(lock_);
  if (open_ || sink == nullptr) return 0;
  StartLocked(sink);
  path_.clear();
  return 1;
}

void RecordingWriter::StartLocked(platform::OutputSink* sink) {
  total_ = 0;
  blocksWritten_ = 0;
  started_ = 0;
  failed_ = false;
  failureReason_.clear();
  videoStagingFill_ = 0;
  audioStagingFill_ = 0;
  out_ = sink;
  open_ = 1;
}

void RecordingWriter::Release() {
  const bool ownFile = out_ == &file_;
  file_.Close();
  // Nothing reached the file (no key picture came, or the disk was full from the start): an
  // empty file would only look like a recording. Only a regular file is ours to remove; a
  // device or a pipe named as the recording stays.
  std::error_code ec;
  if (ownFile && blocksWritten_ == 0 && !path_.empty() && std::filesystem::is_regular_file(path_, ec))
    std::filesystem::remove(path_, ec);
  out_ = nullptr;
  open_ = 0;
}

void RecordingWriter::ResetCounters() {
  std::lock_guard<std::mutex> guard(lock_);
  previousCounter_ = 0;
  currentCounter_ = 0;
  gap_ = 0;
}

int RecordingWriter::IsRecording() const {
  std::lock_guard<std::mutex> guard(lock_);
  return open_;
}

void RecordingWriter::CloseRecording() {
  std::lock_guard<std::mutex> guard(lock_);
  CloseLocked();
}

void RecordingWriter::CloseLocked() {
  if (!open_) return;
  if (format_ != 0) {
    const uint32_t fill = total_ % kBlockSize;
    if (fill != 0) {
      std::memset(block_ + fill, 0, kBlockSize - fill);
      if (!WriteBlock(block_)) return;  // Fail has closed the file
      total_ += kBlockSize - fill;
    }
  } else {
    // What is left in the stagings would be lost with the file; it goes out as one last
    // zero-padded block of each kind.
    const Header video = MakeHeader(false), audio = MakeHeader(true);
    const struct {
      uint8_t* staging;
      uint32_t* fill;
      const Header* header;
    } rest[] = {{videoStaging_.get(), &videoStagingFill_, &video}, {audioStaging_.get(), &audioStagingFill_, &audio}};
    for (const auto& r : rest) {
      if (*r.fill == 0) continue;
      std::memcpy(block_, r.header->bytes, kBlockHeaderSize);
      std::memcpy(block_ + kBlockHeaderSize, r.staging, *r.fill);
      std::memset(block_ + kBlockHeaderSize + *r.fill, 0, kBlockPayloadSize - *r.fill);
      if (!WriteBlock(block_)) return;
      total_ += kBlockSize;
      *r.fill = 0;
    }
  }
  Release();
}

RecordingWriter::Header RecordingWriter::MakeHeader(bool audio) const {
  Header h{};
  const int64_t now = clock_();
  if (format_ == 0) {
    std::tm local{};
    const std::time_t t = static_cast<std::time_t>(now);
    if (localtime_r(&t, &local) != nullptr) {
      h.bytes[0] = static_cast<uint8_t>(local.tm_year + 1900 - 2000);
      h.bytes[1] = static_cast<uint8_t>(local.tm_mon + 1);
      h.bytes[2] = static_cast<uint8_t>(local.tm_mday);
      h.bytes[3] = static_cast<uint8_t>(local.tm_hour);
      h.bytes[4] = static_cast<uint8_t>(local.tm_min);
      h.bytes[5] = static_cast<uint8_t>(local.tm_sec);
    } else {
      const uint8_t unknown[6] = {48, 0, 0, 255, 255, 255};
      std::memcpy(h.bytes, unknown, sizeof unknown);
    }
    if (audio) h.bytes[1] |= 0x80;
    h.bytes[6] = static_cast<uint8_t>(gap_ & 0x7F);
    h.bytes[7] = 1;
    return h;
  }
  // Every format but 0 gets the time header, so that a recording always carries its time.
  WriteBlockHeader(h.bytes, static_cast<uint32_t>(now), 1, static_cast<uint8_t>(gap_), format_ == 6);
  return h;
}

bool RecordingWriter::WriteBlock(const uint8_t* block) {
  errno = 0;
  if (out_->Write(block, kBlockSize) != kBlockSize) {
    // A write that stops short without an error of its own is the device being full.
    failureReason_ = std::strerror(errno != 0 ? errno : ENOSPC);
    Fail();
    return false;
  }
  ++blocksWritten_;
  return true;
}

void RecordingWriter::Fail() {
  // A block that only partly reached the disk would end the file in the middle of a block;
  // cutting it off leaves whole blocks, which play. A device that cannot be cut had nothing
  // partial written to it anyway.
  out_->Truncate(blocksWritten_ * kBlockSize);
  Release();
  failed_ = true;
  total_ = 0;
  videoStagingFill_ = 0;
  audioStagingFill_ = 0;
}

bool RecordingWriter::Append(const uint8_t* data, uint32_t size, const Header& header) {
  while (size > 0) {
    uint32_t fill = total_ % kBlockSize;
    if (fill == 0) {
      std::memcpy(block_, header.bytes, kBlockHeaderSize);
      fill = kBlockHeaderSize;
      total_ += kBlockHeaderSize;
    }
    const uint32_t n = std::min(size, kBlockSize - fill);
    std::memcpy(block_ + fill, data, n);
    total_ += n;
    data += n;
    size -= n;
    if (fill + n == kBlockSize && !WriteBlock(block_)) return false;
  }
  return true;
}

int RecordingWriter::Stage(uint8_t* staging, uint32_t capacity, uint32_t* fill, const uint8_t* prefix,
                           uint32_t prefixSize, const uint8_t* data, uint32_t size, const Header& header) {
  if (size > capacity || prefixSize + size > capacity - *fill) return 0;
  if (prefixSize > 0) std::memcpy(staging + *fill, prefix, prefixSize);
  if (size > 0) std::memcpy(staging + *fill + prefixSize, data, size);
  *fill += prefixSize + size;
  uint32_t done = 0;
  while (*fill - done >= kBlockPayloadSize) {
    std::memcpy(block_, header.bytes, kBlockHeaderSize);
    std::memcpy(block_ + kBlockHeaderSize, staging + done, kBlockPayloadSize);
    if (!WriteBlock(block_)) return 0;
    total_ += kBlockSize;
    done += kBlockPayloadSize;
  }
  std::memmove(staging, staging + done, *fill - done);
  *fill -= done;
  return 1;
}

int RecordingWriter::WriteVideo(uint8_t* f, uint32_t n) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!open_ || f == nullptr || n < kMinVideoFrameLength) return 0;

  const bool fileKeyForm = inputConvention_ != 0 && inputConvention_ != 2;
  const bool key = fileKeyForm ? (f[3] & 0x01) != 0 : (f[4] & 0x80) != 0;
  if (key) started_ = 1;

  if (inputConvention_ == 2) {
    previousCounter_ = currentCounter_;
    currentCounter_ = static_cast<uint16_t>(f[5] << 8 | f[6]);
    const uint32_t d = static_cast<uint16_t>(currentCounter_ - previousCounter_);
    gap_ = d >= 2 ? d : 1;
    if (format_ != 0 && format_ != 2) {
      if (f[4] & 0x80) f[3] = 0xF9;
      f[4] = static_cast<uint8_t>(f[4] << 1);
    }
    if (splitCount_ == 16) {
      // Everything is recorded as channel 0. Formats 0 and 2 keep the network layout of
      // byte 4, whose bit 3 is the low bit of the quantiser scale: only their channel bits
      // (0-2) go, or odd scales would decode as the even one below.
      f[4] &= (format_ == 0 || format_ == 2) ? 0xF8 : 0xF0;
      f[5] &= 0x07;
    }
  }
  if (!started_) return 0;

  const Header header = MakeHeader(false);
  if (format_ == 0)
    return Stage(videoStaging_.get(), kVideoStagingSize, &videoStagingFill_, nullptr, 0, f, n, header);
  return Append(f, n, header) ? 1 : 0;
}

int RecordingWriter::WriteAudio(const uint8_t* s, uint32_t n) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!open_ || !started_ || (s == nullptr && n != 0)) return 0;
  const Header header = MakeHeader(true);
  if (format_ == 0)
    return Stage(audioStaging_.get(), kAudioStagingSize, &audioStagingFill_, kAudioStartCode, 4, s, n, header);
  if (!Append(kAudioStartCode, sizeof kAudioStartCode, header)) return 0;
  return Append(s, n, header) ? 1 : 0;
}

uint16_t RecordingWriter::GetPreviousCounter() const {
  std::lock_guard<std::mutex> guard(lock_);
  return previousCounter_;
}

uint16_t RecordingWriter::GetCurrentCounter() const {
  std::lock_guard<std::mutex> guard(lock_);
  return currentCounter_;
}

uint32_t RecordingWriter::GetGap() const {
  std::lock_guard<std::mutex> guard(lock_);
  return gap_;
}

uint32_t RecordingWriter::GetTotal() const {
  std::lock_guard<std::mutex> guard(lock_);
  return total_;
}

bool RecordingWriter::IsStarted() const {
  std::lock_guard<std::mutex> guard(lock_);
  return started_ != 0;
}

bool RecordingWriter::WriteFailed() const {
  std::lock_guard<std::mutex> guard(lock_);
  return failed_;
}

std::string RecordingWriter::FailureReason() const {
  std::lock_guard<std::mutex> guard(lock_);
  return failureReason_;
}

std::string RecordingWriter::Path() const {
  std::lock_guard<std::mutex> guard(lock_);
  return path_;
}

void RecordingWriter::SetClock(std::function<int64_t()> clock) {
  std::lock_guard<std::mutex> guard(lock_);
  clock_ = clock ? std::move(clock) : std::function<int64_t()>(SystemSeconds);
}

}  // namespace orvane::stream
