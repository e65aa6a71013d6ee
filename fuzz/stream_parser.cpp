// The recorder's stream through the client's parser, cut into receives at places the input
// chooses. Whatever arrives, every queued video frame begins with its start code and fits its
// buffer, every audio packet is non-empty and fits its buffer, and nothing is written outside
// the assembly buffers (the sanitizers watch that).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "net/net_client.h"
#include "platform/window_messages.h"

namespace {

class CountingSink : public orvane::platform::WindowMessageSink {
 public:
  void PostWindowMessage(uint32_t message, intptr_t, intptr_t) override {
    if (message != orvane::platform::MSG_DVR_STATUS && message != orvane::platform::MSG_SERVER_CLOSED)
      std::abort();
    ++count;
  }
  unsigned count = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using orvane::net::NetClient;
  static CountingSink sink;
  static NetClient* client = [] {
    auto* c = new NetClient;
    c->SetNotifyWindow(&sink);
    return c;
  }();
  static orvane::stream::FrameRecord video(NetClient::kVideoBufferSize);
  static orvane::stream::FrameRecord audio(NetClient::kAudioBufferSize);
  if (size == 0) return 0;

  // One client for all inputs (a fresh one costs its 2 MiB of queues each time). Three video
  // start codes bring the parser to the same state whatever came before: the first ends any
  // control message, the other two leave it collecting an empty video frame. So each input
  // runs from the same state and a crash reproduces from its input alone.
  static const uint8_t kSync[12] = {0, 0, 1, 0xF8, 0, 0, 1, 0xF8, 0, 0, 1, 0xF8};
  client->FeedStream(kSync, sizeof kSync);
  while (client->VideoQueue().Get(&video) != 0) {
  }
  while (client->AudioQueue().Get(&audio) != 0) {
  }

  // The first byte picks the receive size, so start codes and messages fall across feeds.
  const size_t chunk = 1 + data[0] % 64;
  ++data;
  --size;
  while (size != 0) {
    const size_t n = size < chunk ? size : chunk;
    client->FeedStream(data, n);
    data += n;
    size -= n;
    while (client->VideoQueue().Get(&video) != 0) {
      if (video.length < 4 || video.length > NetClient::kVideoBufferSize) std::abort();
      if (video.data[0] != 0 || video.data[1] != 0 || video.data[2] != 1) std::abort();
      if (video.data[3] != 0xF8 && video.data[3] != 0xF9) std::abort();
    }
    while (client->AudioQueue().Get(&audio) != 0) {
      if (audio.length == 0 || audio.length > NetClient::kAudioBufferSize) std::abort();
    }
  }
  return 0;
}
