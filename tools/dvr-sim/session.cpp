// One viewer's session: login, then the live stream paced by the clock, while what the
// viewer sends is read and logged.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "codec/encode/alaw.h"
#include "codec/encode/synth.h"
#include "codec/encode/test_pattern.h"
#include "codec/encode/video_encoder.h"
#include "sim.h"
#include "wire.h"

namespace dvrsim {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace enc = orvane::codec::encode;

constexpr int kAudioRate = 16000;
constexpr int kAudioPacket = 320;  // 20 ms of samples
constexpr int kLoginWaitMs = 10000;
constexpr size_t kGarbageSize = 512;

bool SendAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool SendAll(int fd, const Bytes& b) { return SendAll(fd, b.data(), b.size()); }

// Waits up to `ms` for the socket to become readable. 1 readable, 0 not yet, -1 error.
int WaitReadable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  const int r = ::poll(&p, 1, std::max(0, ms));
  if (r < 0) return errno == EINTR ? 0 : -1;
  return r > 0 ? 1 : 0;
}

// Ends our side politely: no more sending, then let the viewer read what we sent before
// the socket goes (closing with unread input would reset the connection and lose it).
void CloseGracefully(int fd) {
  ::shutdown(fd, SHUT_WR);
  uint8_t sink[4096];
  const auto until = Clock::now() + milliseconds(1000);
  while (Clock::now() < until) {
    const int ms = static_cast<int>(std::chrono::duration_cast<milliseconds>(until - Clock::now()).count());
    if (WaitReadable(fd, ms) <= 0) break;
    if (::recv(fd, sink, sizeof sink, 0) <= 0) break;
  }
  ::close(fd);
}

int ElapsedMs(Clock::time_point since) {
  return static_cast<int>(std::chrono::duration_cast<milliseconds>(Clock::now() - since).count());
}

class Session {
 public:
  Session(Shared& shared, int fd, int id) : shared_(shared), o_(shared.options), fd_(fd), id_(id) {}

  void Run();

 private:
  // The login exchange. True when the viewer is logged in.
  bool Login();
  void Stream();
  void Flood();
  void Finish();
  // Reads what arrived and logs its messages. False when the session is over.
  bool Receive();
  // After a failed send: what the viewer sent before it went is still logged.
  void ReceiveWhatIsLeft();
  bool SendVideo(bool dropHalfway);
  bool SendAudio();
  bool SendStatus();
  bool SendGarbage();

  Shared& shared_;
  const Options& o_;
  int fd_;
  int id_;
  ControlReader reader_;
  std::mt19937 rng_{12345};

  std::unique_ptr<enc::VideoEncoder> encoder_;
  std::vector<uint8_t> picture_;
  Bytes frame_;
  int frameIndex_ = 0;
  uint16_t counter_ = 0;
  uint64_t audioSamples_ = 0;
  int statusIndex_ = 0;
  bool loggedOut_ = false;
  Clock::time_point streamStart_;
};

void Session::Run() {
  const int one = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // A viewer that stops reading must not hold the session forever.
  const timeval sendLimit{5, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
  if (Login()) {
    Stream();
    shared_.loggedIn.fetch_sub(1);
  }
}

bool Session::Login() {
  uint8_t request[44];
  size_t have = 0;
  const auto start = Clock::now();
  while (have < sizeof request) {
    const int wait = kLoginWaitMs - ElapsedMs(start);
    const int r = wait > 0 ? WaitReadable(fd_, wait) : 0;
    const ssize_t n = r > 0 ? ::recv(fd_, request + have, sizeof request - have, 0) : -1;
    if (n <= 0) {
      Log("login\t%d\tclosed", id_);
      Log("disconnect\t%d", id_);
      ::close(fd_);
      return false;
    }
    have += static_cast<size_t>(n);
  }
  const std::optional<std::string> got = LoginDigestHex(request, have);
  int reason = 0;
  if (!got) {
    reason = 3;
  } else if (o_.refuseReason != 0) {
    reason = o_.refuseReason;
  } else if (*got != UpperHex(shared_.digest.data(), shared_.digest.size())) {
    reason = 2;
  } else if (shared_.loggedIn.fetch_add(1) >= o_.maxClients) {
    shared_.loggedIn.fetch_sub(1);
    reason = 1;
  }
  // A recorder first says it is working on it; the answer follows in a message of its own.
  bool sent = SendAll(fd_, ControlMessage(kLoginReplyInProgress));
  if (sent) std::this_thread::sleep_for(milliseconds(o_.loginDelayMs));
  if (reason == 0) {
    if (sent && SendAll(fd_, ControlMessage(kLoginReplyAccepted))) {
      Log("login\t%d\taccepted", id_);
      return true;
    }
    shared_.loggedIn.fetch_sub(1);
    sent = false;
  }
  if (sent) {
    SendAll(fd_, ControlMessage(kLoginReplyRefused, {static_cast<uint16_t>(reason)}));
    if (got)
      Log("login\t%d\trefused\t%d", id_, reason);
    else
      Log("login\t%d\tmalformed", id_);
  } else {
    Log("login\t%d\tclosed", id_);
  }
  CloseGracefully(fd_);
  Log("disconnect\t%d", id_);
  return false;
}

void Session::Stream() {
  encoder_ = std::make_unique<enc::VideoEncoder>(o_.height);
  counter_ = static_cast<uint16_t>(o_.firstCounter);
  encoder_->SetQuantiser(o_.quantiser);
  picture_.assign(enc::PictureSize(o_.height), 0);
  frame_.reserve(enc::kMaxVideoFrameSize);

  // Keep the first stream bytes out of the receive call that carries the login answer.
  std::this_thread::sleep_for(milliseconds(50));
  streamStart_ = Clock::now();
  if (o_.flood) {
    Flood();
    return;
  }
  const auto videoInterval = std::chrono::microseconds(1000000 / o_.fps);
  const auto audioInterval = std::chrono::microseconds(1000000LL * kAudioPacket / kAudioRate);
  auto nextVideo = streamStart_, nextAudio = streamStart_;
  auto nextStatus = streamStart_ + milliseconds(std::max(1, o_.statusIntervalMs));
  auto nextGarbage = streamStart_ + milliseconds(std::max(1, o_.garbageEveryMs));
  bool silent = false;
  bool alive = true;

  while (alive) {
    const int elapsed = ElapsedMs(streamStart_);
    if (o_.endAfterMs >= 0 && elapsed >= o_.endAfterMs) {
      SendAll(fd_, ControlMessage(kServerClose));
      Log("end\t%d", id_);
      break;
    }
    if (o_.dropAfterMs >= 0 && elapsed >= o_.dropAfterMs) {
      SendVideo(true);
      Log("drop\t%d", id_);
      ::close(fd_);
      fd_ = -1;
      break;
    }
    if (!silent && o_.silenceAfterMs >= 0 && elapsed >= o_.silenceAfterMs) {
      silent = true;
      Log("silent\t%d", id_);
    }
    const auto now = Clock::now();
    if (!silent) {
      if (now >= nextVideo) {
        alive = alive && SendVideo(false);
        nextVideo += videoInterval;
        if (nextVideo < now - std::chrono::seconds(1)) nextVideo = now;  // fell far behind: do not rush
      }
      while (alive && o_.audio && now >= nextAudio) {
        alive = SendAudio();
        nextAudio += audioInterval;
        if (nextAudio < now - std::chrono::seconds(1)) nextAudio = now;
      }
      if (alive && o_.statusIntervalMs > 0 && now >= nextStatus) {
        alive = SendStatus();
        nextStatus += milliseconds(o_.statusIntervalMs);
      }
      if (alive && o_.garbageEveryMs > 0 && now >= nextGarbage) {
        alive = SendGarbage();
        nextGarbage += milliseconds(o_.garbageEveryMs);
      }
    }
    if (!alive) {
      ReceiveWhatIsLeft();
      break;
    }
    auto next = now + milliseconds(50);
    if (!silent) {
      next = std::min(next, nextVideo);
      if (o_.audio) next = std::min(next, nextAudio);
    }
    const int wait = static_cast<int>(std::chrono::duration_cast<milliseconds>(next - Clock::now()).count());
    const int r = WaitReadable(fd_, std::max(0, wait));
    if (r < 0 || (r > 0 && !Receive())) break;
  }
  Finish();
}

void Session::Finish() {
  if (loggedOut_) {  // nothing of ours is left for the viewer to read
    ::close(fd_);
    fd_ = -1;
  }
  if (fd_ >= 0) CloseGracefully(fd_);
  // Junk is reported before the message that follows it, or here when none followed.
  if (size_t junk = reader_.TakeJunk()) Log("junk\t%d\t%zu", id_, junk);
  Log("disconnect\t%d", id_);
}

// A viewer that logs out and closes while we are busy encoding resets the connection when
// our next send arrives; its logout is still in our receive queue and must not go unnoticed.
void Session::ReceiveWhatIsLeft() {
  while (!loggedOut_ && WaitReadable(fd_, 0) > 0 && Receive()) {
  }
}

bool Session::Receive() {
  uint8_t buffer[8192];
  const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
  if (n <= 0) return false;
  reader_.Feed(buffer, static_cast<size_t>(n));
  bool more = true;
  while (auto m = reader_.Next()) {
    if (size_t junk = reader_.TakeJunk()) Log("junk\t%d\t%zu", id_, junk);
    if (m->type == kKey && m->Param(0)) {
      Log("key\t%d\t%04x", id_, static_cast<unsigned>(*m->Param(0)));
    } else if (m->type == kMouse && m->Param(4)) {
      Log("mouse\t%d\t%04x\t%u\t%u\t%u\t%u", id_, static_cast<unsigned>(*m->Param(0)),
          static_cast<unsigned>(*m->Param(1)), static_cast<unsigned>(*m->Param(2)),
          static_cast<unsigned>(*m->Param(3)), static_cast<unsigned>(*m->Param(4)));
    } else if (m->type == kLogout) {
      Log("logout\t%d", id_);
      loggedOut_ = true;
      more = false;
      break;
    } else {
      Log("message\t%d\t%04x\t%u", id_, static_cast<unsigned>(m->type), static_cast<unsigned>(m->length));
    }
  }
  return more;
}

// Pictures as fast as the socket takes them, with a sound packet after every fourth: a
// cycle of frames encoded once is sent again and again with running counters, so that the
// encoder does not set the pace.
void Session::Flood() {
  std::vector<Bytes> cycle;
  const int frames = std::max(2, 2 * o_.keyInterval);
  for (int i = 0; i < frames; ++i) {
    enc::DrawTestPattern(0, i / 25.0, enc::kPictureWidth, o_.height, picture_.data());
    enc::FrameHeader h;
    h.format = 2;
    h.key = i % o_.keyInterval == 0;
    Bytes frame;
    if (encoder_->Encode(picture_.data(), h, &frame) == enc::EncodeStatus::kOk) cycle.push_back(std::move(frame));
  }
  uint8_t samples[kAudioPacket];
  enc::MakeAlawTone(440.0, 8000.0, kAudioRate, 0, kAudioPacket, samples);
  Bytes audio;
  enc::AppendAudioFrame(0, samples, kAudioPacket, &audio);
  bool alive = !cycle.empty();
  for (uint64_t n = 0; alive; ++n) {
    Bytes& frame = cycle[n % cycle.size()];
    frame[5] = static_cast<uint8_t>(counter_ >> 8);
    frame[6] = static_cast<uint8_t>(counter_);
    counter_ = static_cast<uint16_t>(counter_ + 1);
    alive = SendAll(fd_, frame) && (n % 4 != 3 || !o_.audio || SendAll(fd_, audio));
    if (!alive) {
      ReceiveWhatIsLeft();
      break;
    }
    const int r = WaitReadable(fd_, 0);
    if (r < 0 || (r > 0 && !Receive())) alive = false;
  }
  Finish();
}

bool Session::SendVideo(bool dropHalfway) {
  const bool key = frameIndex_ % o_.keyInterval == 0;
  const double seconds = frameIndex_ / static_cast<double>(o_.fps);
  enc::DrawTestPattern(0, seconds, enc::kPictureWidth, o_.height, picture_.data());
  enc::FrameHeader h;
  h.format = 2;
  h.key = key;
  h.counter = counter_;
  frame_.clear();
  if (encoder_->Encode(picture_.data(), h, &frame_) != enc::EncodeStatus::kOk) return true;  // skip it
  ++frameIndex_;
  // The counter counts frame periods, which the viewer's recordings turn into pacing.
  const double periods = 1.0 / o_.fps / enc::FramePeriodSeconds(o_.height);
  counter_ = static_cast<uint16_t>(counter_ + std::max(1L, std::lround(periods)));
  if (dropHalfway) return SendAll(fd_, frame_.data(), frame_.size() / 2);
  return SendAll(fd_, frame_);
}

bool Session::SendAudio() {
  uint8_t samples[kAudioPacket];
  enc::MakeAlawTone(440.0, 8000.0, kAudioRate, audioSamples_, kAudioPacket, samples);
  audioSamples_ += kAudioPacket;
  frame_.clear();
  enc::AppendAudioFrame(0, samples, kAudioPacket, &frame_);
  return SendAll(fd_, frame_);
}

bool Session::SendStatus() {
  const uint16_t seconds = static_cast<uint16_t>(ElapsedMs(streamStart_) / 1000);
  const bool five = statusIndex_++ % 2 == 0;
  const uint16_t type = five ? kStatusFive : kStatusOne;
  const std::vector<uint16_t> values = five ? std::vector<uint16_t>{0, 16, 0, 0, seconds} : std::vector<uint16_t>{seconds};
  // An oversized one is longer than any buffer a viewer keeps for control messages.
  return SendAll(fd_, o_.oversizedControl ? PaddedControlMessage(type, values, 4096) : ControlMessage(type, values));
}

bool Session::SendGarbage() {
  Bytes g(kGarbageSize);
  for (auto& b : g) b = static_cast<uint8_t>(rng_());
  // Start codes among the noise: a video frame, an audio packet and a control message
  // whose length field is no number.
  const uint8_t video[] = {0x00, 0x00, 0x01, 0xF8}, audio[] = {0x00, 0x00, 0x01, 0xFA},
                control[] = {0x00, 0x00, 0x01, 0xFE, 'Z', 'Z', 'Z', 'Z'};
  std::memcpy(&g[100], video, sizeof video);
  std::memcpy(&g[300], audio, sizeof audio);
  std::memcpy(&g[450], control, sizeof control);
  Log("garbage\t%d\t%zu", id_, g.size());
  return SendAll(fd_, g);
}

}  // namespace

void RunSession(Shared& shared, int fd, int id, const std::string& peer) {
  Log("connect\t%d\t%s", id, peer.c_str());
  Session(shared, fd, id).Run();
}

void ServeLookup(Shared& shared, int fd) {
  uint8_t request[kLookupRequestSize];
  size_t have = 0;
  const auto start = Clock::now();
  while (have < sizeof request) {
    const int wait = 5000 - ElapsedMs(start);
    if (wait <= 0 || WaitReadable(fd, wait) <= 0) break;
    const ssize_t n = ::recv(fd, request + have, sizeof request - have, 0);
    if (n <= 0) break;
    have += static_cast<size_t>(n);
  }
  const std::optional<std::string> name = LookupName(request, have);
  if (!name) {
    Log("ddns\t-\tmalformed");
  } else if (*name == shared.options.lookupName.substr(0, 8)) {
    Log("ddns\t%s\tfound", Printable(*name).c_str());
    SendAll(fd, LookupReply(shared.address, shared.port));
  } else {
    Log("ddns\t%s\tunknown", Printable(*name).c_str());
    SendAll(fd, Bytes(kLookupReplySize, 0));  // no magic: the lookup fails
  }
  CloseGracefully(fd);
}

}  // namespace dvrsim
