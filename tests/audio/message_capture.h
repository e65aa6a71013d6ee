// Collects the texts the core would show the user, instead of printing them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/message_box.h"

namespace orvane::audio::testing {

class MessageCapture final : public platform::MessageSink {
 public:
  MessageCapture() { platform::SetMessageSink(this); }
  ~MessageCapture() override { platform::SetMessageSink(nullptr); }
  void ShowMessage(std::string_view text) override { texts.emplace_back(text); }
  std::vector<std::string> texts;
};

}  // namespace orvane::audio::testing
