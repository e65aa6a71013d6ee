// The viewer's command line: `orvane-viewer [FILE] [/IP:ADDRESS /PORT:N]`.
//
// The argument text (everything after the program name, the arguments joined by spaces) names
// a recording to open, with every double quote removed. "/IP:" and "/PORT:" anywhere in it
// take the text up to the next space; with both present the viewer switches to Client mode on
// its first timer tick and opens the Login dialog prefilled with them.
#pragma once

#include <string>
#include <vector>

namespace orvane::ui {

struct CommandLine {
  std::string file;     // at most kMaxFile bytes
  std::string address;  // at most kMaxOption bytes
  std::string port;
  bool connectPending = false;

  static constexpr size_t kMaxFile = 1023;
  static constexpr size_t kMaxOption = 31;
};

// `arguments` are the program's arguments after its name.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The decimal value of the leading digits of `text`; 0 when it starts with none.
int LeadingNumber(const std::string& text);

}  // namespace orvane::ui
