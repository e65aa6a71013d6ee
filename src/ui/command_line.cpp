/*
 * Turns the program's arguments into a CommandLine. ParseCommandLine joins them with spaces and
 * keeps the whole text, minus its double quotes, as the file. OptionValue pulls the /IP: and
 * /PORT: values out of that text. CutUtf8 then cuts each result to its byte limit.
 */
#include "ui/command_line.h"

namespace orvane::ui {
namespace {

// A cut must not leave half a UTF-8 character behind.
std::string CutUtf8(const std::string& s, size_t max) {
  if (s.size() <= max) return s;
  size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

std::string OptionValue(const std::string& text, const std::string& option) {
  const size_t at = text.find(option);
  if (at == std::string::npos) return {};
  const size_t start = at + option.size();
  const size_t end = text.find(' ', start);
  return CutUtf8(text.substr(start, end == std::string::npos ? std::string::npos : end - start), CommandLine::kMaxOption);
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  std::string text;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) text += ' ';
    text += arguments[i];
  }
  CommandLine c;
  std::string file;
  for (char ch : text) {
    if (ch != '"') file += ch;
  }
  c.file = CutUtf8(file, CommandLine::kMaxFile);
  c.address = OptionValue(text, "/IP:");
  c.port = OptionValue(text, "/PORT:");
  c.connectPending = !c.address.empty() && !c.port.empty();
  return c;
}

int LeadingNumber(const std::string& text) {
  long long v = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') break;
    v = v * 10 + (ch - '0');
    // Clamps at 2147483647 instead of overflowing; e.g. "99999999999" returns 2147483647.
    if (v > 0x7FFFFFFF) return 0x7FFFFFFF;
  }
  return static_cast<int>(v);
}

}  // namespace orvane::ui
