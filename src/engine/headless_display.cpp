/*
 * Implements a screenless VideoDisplay. Each call that keeps something takes lock_. Settings are
 * stored for their getters, and ShowFrame counts pictures per channel, can append them to a
 * history and hands each one to an observer. The colour, font, export, still-capture and
 * AVI-writer calls are accepted and ignored. GetSnapshot and History return copies taken under the
 * lock, so a test can read them while another thread is showing frames.
 */
#include "engine/headless_display.h"

#include "platform/clock.h"

namespace orvane::engine {

void HeadlessDisplay::SetObserver(Observer observer) {
  std::lock_guard<std::mutex> g(lock_);
  observer_ = std::move(observer);
}

bool HeadlessDisplay::Create(platform::WindowMessageSink*, const Rect&) {
  std::lock_guard<std::mutex> g(lock_);
  state_.created = true;
  return true;
}

void HeadlessDisplay::SetChannelCount(int count) {
  std::lock_guard<std::mutex> g(lock_);
  state_.channelCount = count;
}

void HeadlessDisplay::SetShowLabels(int on) {
  std::lock_guard<std::mutex> g(lock_);
  state_.showLabels = on;
}

void HeadlessDisplay::SetEngineMode(int mode) {
  std::lock_guard<std::mutex> g(lock_);
  state_.engineMode = mode;
}

bool HeadlessDisplay::ShowFrame(int channel, const stream::FrameTime& time, const uint8_t* picture, int width,
                                int height) {
  std::lock_guard<std::mutex> g(lock_);
  // Channels 0 to 15 match the 16 counters in shownPerChannel. A frame outside that range, or one
  // without a picture, is refused and not counted. Width and height are not checked.
  if (channel < 0 || channel > 15 || picture == nullptr) return false;
  const Shown s{channel, width, height, time, platform::MillisecondClock()};
  ++state_.shownTotal;
  ++state_.shownPerChannel[static_cast<size_t>(channel)];
  if (keepHistory_) history_.push_back(s);
  // The observer runs while lock_ is held, and std::mutex cannot be locked twice by one thread, so
  // the observer must not call back into this display.
  if (observer_) observer_(s, picture);
  return true;
}

void HeadlessDisplay::Clear() {
  std::lock_guard<std::mutex> g(lock_);
  ++state_.clears;
}

// Split and page are stored as given, with no range check, and the call reports success.
bool HeadlessDisplay::SetSplit(int split, int page) {
  std::lock_guard<std::mutex> g(lock_);
  split_ = split;
  page_ = page;
  return true;
}

void HeadlessDisplay::GetSplit(int* split, int* page) const {
  std::lock_guard<std::mutex> g(lock_);
  if (split) *split = split_;
  if (page) *page = page_;
}

void HeadlessDisplay::SetShowTime(int on) {
  std::lock_guard<std::mutex> g(lock_);
  showTime_ = on;
}

int HeadlessDisplay::GetShowTime() const {
  std::lock_guard<std::mutex> g(lock_);
  return showTime_;
}

void HeadlessDisplay::SetTimeFormat(const char* format) {
  std::lock_guard<std::mutex> g(lock_);
  // A null format becomes an empty string, because a std::string cannot be built from null.
  timeFormat_ = format ? format : "";
}

std::string HeadlessDisplay::GetTimeFormat() const {
  std::lock_guard<std::mutex> g(lock_);
  return timeFormat_;
}

void HeadlessDisplay::SetTextColour(Colour) {}
void HeadlessDisplay::SetOutlineColour(Colour) {}
void HeadlessDisplay::SetLabelFont(int, int, int, int, const std::string&) {}

void HeadlessDisplay::SetUseDirectDraw(int on) {
  std::lock_guard<std::mutex> g(lock_);
  useDirectDraw_ = on;
}

int HeadlessDisplay::GetUseDirectDraw() const {
  std::lock_guard<std::mutex> g(lock_);
  return useDirectDraw_;
}

void HeadlessDisplay::SetExportMode(int) {}

// No picture is kept to write, so a still capture always fails.
bool HeadlessDisplay::CaptureStill(const std::string&) { return false; }

void HeadlessDisplay::SetAviWriter(avi::AviWriter*) {}

HeadlessDisplay::Snapshot HeadlessDisplay::GetSnapshot() const {
  std::lock_guard<std::mutex> g(lock_);
  return state_;
}

// Turning history off stops new records but keeps those already stored.
void HeadlessDisplay::KeepHistory(bool on) {
  std::lock_guard<std::mutex> g(lock_);
  keepHistory_ = on;
}

std::vector<HeadlessDisplay::Shown> HeadlessDisplay::History() const {
  std::lock_guard<std::mutex> g(lock_);
  return history_;
}

}  // namespace orvane::engine
