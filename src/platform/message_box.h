// Messages for the user. The core never draws a box itself: the viewer installs a sink that
// shows a modal message box, command-line tools print the text on stderr.
#pragma once

#include <string_view>

namespace orvane::platform {

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void ShowMessage(std::string_view text) = 0;
};

// Installs `sink` for the process (nullptr restores the default, which writes the text and a
// newline to stderr). The caller keeps it alive while installed.
void SetMessageSink(MessageSink* sink);
void ShowMessage(std::string_view text);

}  // namespace orvane::platform
