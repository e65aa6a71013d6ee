/*
 * Sends each message to the installed sink, or to stderr when none is installed; the atomic
 * pointer lets threads install a sink and show messages at the same time.
 */
#include "platform/message_box.h"

#include <atomic>
#include <cstdio>

namespace orvane::platform {
namespace {
std::atomic<MessageSink*> g_sink{nullptr};
}

void SetMessageSink(MessageSink* sink) { g_sink.store(sink); }

void ShowMessage(std::string_view text) {
  if (MessageSink* s = g_sink.load()) {
    s->ShowMessage(text);
    return;
  }
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

}  // namespace orvane::platform
