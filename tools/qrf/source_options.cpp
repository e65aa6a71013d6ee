#include "source_options.h"

#include <cstdio>
#include <string_view>

#include "platform/file.h"
#include "platform/message_box.h"
#include "stream/time_seek.h"

namespace qrf {
namespace {

// Keeps the core's message for our own one-line complaint instead of a second line.
class KeepMessage final : public orvane::platform::MessageSink {
 public:
  void ShowMessage(std::string_view text) override { text_ = std::string(text); }
  std::string text_;
};

}  // namespace

SourceOptions ParseSourceOptions(const Args& args) {
  if (args.Positional().size() != 1) throw UsageError{"expected one FILE"};
  SourceOptions o;
  o.path = args.Positional()[0];
  o.format = static_cast<int>(args.GetInt("format", 5, 0, 6));
  o.disk = args.Has("disk");
  return o;
}

bool OpenSource(const SourceOptions& options, orvane::stream::RecordingSource& source) {
  KeepMessage kept;
  orvane::platform::SetMessageSink(&kept);
  const int ok = source.Open(options.path, options.disk ? 1 : 0);
  orvane::platform::SetMessageSink(nullptr);
  if (ok) {
    source.SetVideoFormat(options.format);
    return true;
  }
  // The core's message, when it showed one, comes first; the system's reason after it.
  std::string reason;
  orvane::platform::ReadOnlyFile probe;
  if (probe.Open(options.path, &reason)) reason.clear();
  std::string line = kept.text_;
  if (!reason.empty()) line += (line.empty() ? "" : ": ") + reason;
  if (line.empty()) line = "cannot be opened";
  Complain(options.path + ": " + line);
  return false;
}

std::string FormatFrameTime(const orvane::stream::FrameTime& t) {
  char s[40];
  std::snprintf(s, sizeof s, "%04u-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return s;
}

uint32_t ParseTimeOption(const Args& args, const std::string& name) {
  orvane::stream::FrameTime t;
  const auto text = args.Get(name);
  if (!text || !orvane::stream::ParseFrameTime(*text, &t))
    throw UsageError{"--" + name + " takes a time as \"YYYY-MM-DD HH:MM:SS\""};
  return orvane::stream::FrameTimeToBlockTime(t);
}

TimeRange ParseTimeRange(const Args& args) {
  TimeRange r;
  if (args.Has("from")) r.from = ParseTimeOption(args, "from");
  if (args.Has("to")) r.to = ParseTimeOption(args, "to");
  return r;
}

bool ForwardReader::Next(uint8_t* buffer, uint32_t* length) {
  *length = 0;
  if (ended_) return false;
  if (!started_ && range_.from) {
    started_ = true;
    orvane::stream::TimeSeekResult found;
    ended_ = !orvane::stream::FindBlockAtTime(source_, *range_.from, &found) ||
             source_.SetSeekTarget(found.block.position) == 0 ||
             (*length = source_.ReadAtSeekTarget(buffer)) == 0;
    return !ended_ && Within();
  }
  started_ = true;
  ended_ = !orvane::stream::ReadOrEnd(source_, buffer, false, length);
  return !ended_ && Within();
}

bool ForwardReader::Within() {
  // Past the span's end; or before its start, where the clock went back (the seam of a disk
  // that wrapped around, or a clock set back): what follows is not the span going on.
  orvane::stream::FrameTime t;
  if (source_.GetFrameTime(&t)) {
    const uint32_t time = orvane::stream::FrameTimeToBlockTime(t);
    if ((range_.to && time > *range_.to) || (range_.from && time < *range_.from)) ended_ = true;
  }
  return !ended_;
}

}  // namespace qrf
