// The client side of the recorder connection.
//
// `NetClient` runs its own thread: it asks the dynamic-IP service for the recorder's address
// when told to, connects and logs in with the MD5 digest of the password, then receives the
// recorder's stream, cuts it into video frames, audio packets and control messages, queues
// the frames for the live thread, forwards mouse activity, and reconnects after a silent
// link. Keys are sent from the user-interface thread through `SendKey`. Events reach the main
// window as posted messages (MSG_DVR_STATUS, MSG_SERVER_CLOSED, MSG_LOGIN_REJECTED).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "net/mouse_record.h"
#include "platform/socket.h"
#include "platform/window_messages.h"
#include "platform/worker_thread.h"
#include "stream/frame_queue.h"
#include "stream/frame_record.h"

namespace orvane::net {

// Why the last login or address lookup failed. The values travel as integers in the
// rejection message to the main window, so they only ever get new ones at the end.
enum class LoginFailure : int {
  kNone = 0,
  kRefused,          // the recorder refused the password
  kNotAReply,        // the recorder sent something that is not a login reply
  kClosed,           // the recorder closed the connection before replying
  kTimedOut,         // no reply within the time-out
  kSendFailed,       // the login request could not be sent
  kLookupNoAddress,  // the lookup service answered without an address (an unknown name, say)
  kLookupClosed,     // the lookup service closed the connection without answering
  kLookupTimedOut,   // the lookup service did not answer within the time-out
  kLookupSendFailed,
  kNameNotFound,         // the recorder's host name does not resolve
  kServiceNameNotFound,  // the lookup service's host name does not resolve
};
const char* LoginFailureText(LoginFailure failure);
// What the user is told. `reason` is the recorder's reason of a refusal (0 if none); `name`
// is the host name that did not resolve, for the two name failures.
std::string LoginFailureMessage(LoginFailure failure, int reason, const std::string& name);

class NetClient : public platform::WorkerThread {
 public:
  static constexpr uint32_t kVideoBufferSize = 131072;
  static constexpr uint32_t kAudioBufferSize = 4096;
  static constexpr uint32_t kControlBufferSize = 1024;
  static constexpr uint32_t kQueueBuffers = 16;
  static constexpr uint32_t kReceiveBufferSize = 131072;
  static constexpr uint32_t kReplyBufferSize = 32768;
  static constexpr uint32_t kDefaultTimeoutMs = 5000;
  static constexpr uint32_t kMouseIntervalMs = 250;

  // connectionState values.
  static constexpr int kIdle = 0;
  static constexpr int kConnecting = 1;
  static constexpr int kLoggingIn = 2;
  static constexpr int kLoggedIn = 3;
  static constexpr int kConnectingService = 4;
  static constexpr int kAskingService = 5;
  static constexpr int kServiceAnswered = 6;

  NetClient();
  ~NetClient() override;

  // Setters of the next connection; call them while the thread is not running. The address
  // is dotted IPv4 text or a host name, looked up by the client's thread so that a slow
  // resolver never holds up the caller. The password stays in this object's memory only.
  // Both return true.
  bool SetDirectLogin(const std::string& address, uint16_t port, const std::string& password);
  bool SetDynamicIpLogin(const std::string& serviceAddress, uint16_t servicePort,
                         const std::string& dvrName, const std::string& password);

  void SetTimeout(uint32_t ms) { timeoutMs_.store(ms); }
  uint32_t GetTimeout() const { return timeoutMs_.load(); }
  int IsLoggedIn() const { return loggedIn_.load(); }
  int GetConnectionState() const { return connectionState_.load(); }
  bool IsDdnsDone() const { return ddnsDone_.load() != 0; }
  // Why the last login or lookup failed; kNone after a success or before any attempt.
  LoginFailure GetLoginFailure() const { return loginFailure_.load(); }
  // The reason code of the last refused login (1 too many clients, 2 password, 3 bad network),
  // 0 when the last failure was not a refusal or the refusal gave none.
  int GetRefusalReason() const { return refusalReason_.load(); }
  // The system's error number of the last connect that failed (to the recorder or to the
  // lookup service), 0 once a connect succeeded.
  int GetLastConnectError() const { return lastConnectError_.load(); }
  // Status value 0-4 of the recorder's last status message; 0 for another index.
  uint16_t GetDvrStatus(int index) const {
    return index >= 0 && index < 5 ? dvrStatus_[static_cast<size_t>(index)].load() : 0;
  }

  // Where posted messages go (the main window). Set before the thread starts.
  void SetNotifyWindow(platform::WindowMessageSink* window) { notifyWindow_.store(window); }
  // The video window's mouse record. Set before the thread starts; null sends no mouse input.
  void SetMouseRecord(MouseRecord* record) { mouseRecord_.store(record); }

  // Sends a front-panel key (code & 0xFF). True only when logged in and all 16 bytes went out.
  // Called on the user-interface thread; a full send buffer drops the key instead of blocking.
  bool SendKey(int key);
  // Sends a mouse message unless mouseRemoteMode is 0; mode 2 adds 0x100 to `buttons`. True
  // only when logged in and all 32 bytes went out. Called by the client's thread.
  bool SendMouse(int buttons, int width, int height, int x, int y);

  // The live thread reads these through their FrameSource side.
  stream::FrameQueue& VideoQueue() { return videoQueue_; }
  stream::FrameQueue& AudioQueue() { return audioQueue_; }

  // Feeds received bytes to the stream parser. The parser's state carries over between feeds.
  // Called by the client's thread for every receive; tests and the fuzzer call it directly
  // while no thread runs.
  void FeedStream(const uint8_t* data, size_t size);

 protected:
  int Run() override;

 private:
  enum class WaitResult { kData, kFailed, kTimedOut, kStopped };

  bool ConnectDvr();
  bool Login();
  bool ConnectService();
  bool AskService();

  // The non-blocking connect shared by ConnectDvr and ConnectService; `setOptions` sets the
  // service connection's options once the connect has started.
  bool ConnectSocket(platform::SocketHandle s, const std::string& address, uint16_t port,
                     bool setOptions);
  // One connect on a fresh socket: the connected socket, or kInvalidSocket with nothing left
  // open.
  platform::SocketHandle OpenConnection(const std::string& address, uint16_t port, bool setOptions);
  // Waits for a reply on `s` in 5-second slices, giving up once timeoutMs has passed since
  // the first slice began.
  WaitResult WaitForReply(platform::SocketHandle s);
  void CloseDvrSocket();
  void DrainBriefly(platform::SocketHandle s);
  // How long a logout waits for the recorder to close its side.
  static constexpr uint32_t kLogoutDrainMs = 200;
  void Post(uint32_t message, intptr_t wParam = 0, intptr_t lParam = 0);
  // Ends the attempt with a rejection message that carries why (`failure`, and the reason
  // of a refusal), unless a disconnect cut the attempt short.
  void PostRejection();
  // The dotted address of `host` for a connect, looked up on this thread. False when there is
  // none now; `failure` is then set if the name does not exist at all.
  bool ResolveForConnect(const std::string& host, LoginFailure notFound, std::string* dotted);
  void HandleControlMessage(const uint8_t* message, uint32_t length);
  void EndAudioPacket();

  // Recorder status values of the last status message.
  std::array<std::atomic<uint16_t>, 5> dvrStatus_{};
  std::atomic<int> ddnsDone_{0};
  std::atomic<LoginFailure> loginFailure_{LoginFailure::kNone};
  std::atomic<int> refusalReason_{0};
  // The recorder's address as last looked up; empty until the first lookup of a session and
  // again after a silent link, so a name is looked up afresh when the loop reconnects.
  std::string resolvedAddress_;
  // A name that does not exist: nothing to retry, the attempt ends.
  bool nameNotFound_ = false;
  std::atomic<int> lastConnectError_{0};
  std::atomic<int> loggedIn_{0};
  std::atomic<MouseRecord*> mouseRecord_{nullptr};
  uint32_t nextMouseTime_ = 0;
  std::atomic<platform::WindowMessageSink*> notifyWindow_{nullptr};

  // The recorder socket is replaced only under sendLock_, and SendKey sends under it, so a
  // key never goes out on a descriptor that was closed and reused meanwhile.
  std::mutex sendLock_;
  std::atomic<platform::SocketHandle> dvrSocket_{platform::kInvalidSocket};
  std::string dvrAddress_;
  uint16_t dvrPort_ = 0;
  std::string password_;

  // Stream parser state.
  uint32_t scanWindow_ = 0xFFFFFFFFu;
  stream::FrameRecord videoRecord_{kVideoBufferSize};
  stream::FrameRecord audioRecord_{kAudioBufferSize};
  stream::FrameRecord controlRecord_{kControlBufferSize};
  int parseState_ = 0;
  int resumeState_ = 0;
  uint32_t videoLength_ = 4;
  uint32_t audioLength_ = 0;
  uint32_t controlLength_ = 4;
  uint32_t controlExpected_ = 0;

  std::atomic<uint32_t> timeoutMs_{kDefaultTimeoutMs};
  stream::FrameQueue videoQueue_{"Default"};
  stream::FrameQueue audioQueue_{"Default"};
  uint32_t audioSkip_ = 0;
  std::atomic<int> connectionState_{kIdle};

  int useDynamicIp_ = 0;
  platform::SocketHandle ddnsSocket_ = platform::kInvalidSocket;
  std::string dvrName_;
  std::string ddnsAddress_;
  uint16_t ddnsPort_ = 0;

  // Receive buffer of the connection loop; also takes the login and lookup replies.
  std::unique_ptr<uint8_t[]> receiveBuffer_;
};

}  // namespace orvane::net
