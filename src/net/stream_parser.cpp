// The stream parser of the recorder connection.
//
// The recorder sends one byte stream in which start codes 00 00 01 Fx separate video frames
// (F8, F9), audio packets (FA) and control messages (FE). The parser looks at every byte once,
// keeps the last four in `scanWindow_`, and collects the current item into its preallocated
// buffer; its state carries over from one receive to the next, so a start code or a message
// may be split anywhere.
//
// The collection rules decide what ends up in each item, and the live thread and the
// recording writer depend on them:
//  - a video frame ends only at the next video start code, and keeps the bytes it had before
//    an audio packet came in between;
//  - a control message inside a video frame is cut out and the frame goes on after it, but the
//    message's four start-code bytes stay in the frame;
//  - every start code ends the audio packet being collected; the first two bytes after an
//    audio start code are dropped, also when collection returns to audio after a control
//    message; an audio packet never carries start-code bytes.

#include <algorithm>
#include <cstring>

#include "net/control_message.h"
#include "net/net_client.h"

namespace orvane::net {
namespace {

enum ParseState { kSearching = 0, kVideo = 1, kAudio = 2, kControl = 3 };

void SetInfo16(uint8_t* info, size_t offset, uint16_t value) {
  std::memcpy(info + offset, &value, sizeof value);
}

// Index of the first byte in [begin, end) that completes a start code 00 00 01 Fx when the bytes
// are shifted into `window` in order; `end` when there is none. The first three bytes pair up
// with the window; past them a candidate's whole code lies in the data, found by its 01 byte,
// which compressed pictures and sound hold rarely.
size_t NextStartCode(uint32_t window, const uint8_t* b, size_t begin, size_t end) {
  size_t i = begin;
  for (; i < end && i < begin + 3; ++i) {
    window = (window << 8) | b[i];
    if ((window & 0xFFFFFFF0u) == 0x000001F0u) return i;
  }
  while (i < end) {
    const void* p = std::memchr(b + i - 1, 0x01, end - i);
    if (p == nullptr) return end;
    const size_t j = static_cast<size_t>(static_cast<const uint8_t*>(p) - b);
    if (b[j - 1] == 0 && b[j - 2] == 0 && (b[j + 1] & 0xF0) == 0xF0) return j + 1;
    i = j + 2;
  }
  return end;
}

}  // namespace

void NetClient::EndAudioPacket() {
  if (audioLength_ == 0) return;
  // The start code that ends the packet was stored as if it were samples.
  audioLength_ -= std::min<uint32_t>(audioLength_, 4);
  // What remains after the start code may be nothing at all (an audio start code followed
  // at once by another start code): an empty packet is not queued.
  if (audioLength_ != 0) {
    audioRecord_.length = audioLength_;
    audioQueue_.Put(audioRecord_);
  }
  audioLength_ = 0;
  audioSkip_ = 0;
}

void NetClient::FeedStream(const uint8_t* data, size_t size) {
  uint8_t* const video = videoRecord_.data.get();
  uint8_t* const audio = audioRecord_.data.get();
  uint8_t* const control = controlRecord_.data.get();

  // One byte: shifted into the window, stored by the state, and a completed start code acted on.
  const auto step = [&](const uint8_t b) {
    scanWindow_ = (scanWindow_ << 8) | b;

    switch (parseState_) {
      case kVideo:
        if (videoLength_ < kVideoBufferSize) video[videoLength_++] = b;
        break;
      case kAudio:
        if (audioLength_ < kAudioBufferSize) {
          audio[audioLength_] = b;
          if (audioSkip_ >= 2) {
            ++audioLength_;
          } else {
            ++audioSkip_;
          }
        }
        break;
      case kControl:
        // A message longer than the buffer is counted to its end but not stored, and then
        // dropped: the stream stays in step with the recorder without overrunning anything.
        if (controlLength_ < kControlBufferSize) control[controlLength_] = b;
        ++controlLength_;
        if (controlLength_ == 8) controlExpected_ = ParseHex4(control + 4);
        if (controlLength_ >= 8 && controlLength_ >= controlExpected_) {
          parseState_ = resumeState_;
          if (controlExpected_ <= kControlBufferSize) HandleControlMessage(control, controlExpected_);
          controlLength_ = 4;
          return;  // the message's last byte does not end it twice
        }
        break;
      default:
        break;
    }

    if ((scanWindow_ & 0xFFFFFFF0u) != 0x000001F0u) return;

    EndAudioPacket();
    switch (b) {
      case 0xF8:
      case 0xF9:
        if (videoLength_ > 4) {
          videoLength_ -= 4;  // the next frame's start code is not part of this one
          stream::FrameTime t;
          // The live stream carries no time of its own; 2008-01-01 was a Tuesday.
          t.year = 2008;
          t.month = 1;
          t.dayOfWeek = 2;
          t.day = 1;
          t.hour = 10;
          videoRecord_.SetTime(t);
          SetInfo16(videoRecord_.info, 16, 0);
          SetInfo16(videoRecord_.info, 24, 1);
          videoRecord_.length = videoLength_;
          videoQueue_.Put(videoRecord_);
          videoLength_ = 4;
        }
        resumeState_ = parseState_;
        parseState_ = kVideo;
        video[3] = b;
        break;
      case 0xFA:
        resumeState_ = parseState_;
        parseState_ = kAudio;
        break;
      case 0xFE:
        if (parseState_ != kControl) resumeState_ = parseState_;
        parseState_ = kControl;
        controlLength_ = 4;
        break;
      default:
        break;  // other start codes stay in the item being collected
    }
  };

  // Bytes of which none completes a start code, in a state other than kControl: stored as the
  // step would store them one at a time, and shifted into the window.
  const auto collectRun = [&](const uint8_t* run, size_t n) {
    if (n == 0) return;
    if (parseState_ == kVideo) {
      const size_t take = std::min<size_t>(n, kVideoBufferSize - std::min(videoLength_, kVideoBufferSize));
      std::memcpy(video + videoLength_, run, take);
      videoLength_ += static_cast<uint32_t>(take);
    } else if (parseState_ == kAudio) {
      size_t k = 0;
      // The two bytes after an audio start code are written and then overwritten, as the step does.
      for (; k < n && audioSkip_ < 2 && audioLength_ < kAudioBufferSize; ++k, ++audioSkip_) audio[audioLength_] = run[k];
      if (audioSkip_ >= 2) {
        const size_t take = std::min<size_t>(n - k, kAudioBufferSize - std::min(audioLength_, kAudioBufferSize));
        std::memcpy(audio + audioLength_, run + k, take);
        audioLength_ += static_cast<uint32_t>(take);
      }
    }
    if (n >= 4) {
      scanWindow_ = (uint32_t{run[n - 4]} << 24) | (uint32_t{run[n - 3]} << 16) | (uint32_t{run[n - 2]} << 8) | run[n - 1];
    } else {
      for (size_t k = 0; k < n; ++k) scanWindow_ = (scanWindow_ << 8) | run[k];
    }
  };

  // Outside a control message the bytes up to the next start code only go into the item being
  // collected: they are found with memchr and moved in bulk, and only the byte that completes a
  // start code, and every byte of a control message, takes the step.
  for (size_t i = 0; i < size;) {
    if (parseState_ != kControl) {
      const size_t hit = NextStartCode(scanWindow_, data, i, size);
      collectRun(data + i, hit - i);
      if (hit == size) return;
      i = hit;
    }
    step(data[i++]);
  }
}

void NetClient::HandleControlMessage(const uint8_t* message, uint32_t length) {
  // `length` is what the message's own length field says; nothing past it is read, and a
  // message too short for what its type carries is ignored.
  if (length < kControlHeaderSize) return;
  const uint16_t type = ParseHex4(message + 8);
  switch (type) {
    case kMsgStatus:
      if (length < kControlHeaderSize + 5 * 4) return;
      for (size_t k = 0; k < 5; ++k) dvrStatus_[k].store(ParseHex4(message + 12 + 4 * k));
      Post(platform::MSG_DVR_STATUS);
      break;
    case kMsgStatusValue:
      if (length < kControlHeaderSize + 4) return;
      dvrStatus_[4].store(ParseHex4(message + 12));
      Post(platform::MSG_DVR_STATUS);
      break;
    case kMsgServerClosed:
      Post(platform::MSG_SERVER_CLOSED);
      break;
    default:
      break;  // 0x0005, 0x0006 and anything else: nothing to do
  }
}

}  // namespace orvane::net
