// A display without a screen: keeps what it was shown, for tests, benchmarks and tools.
#pragma once

#include <array>
#include <functional>
#include <mutex>
#include <vector>

#include "engine/video_display.h"

namespace orvane::engine {

class HeadlessDisplay : public VideoDisplay {
 public:
  struct Shown {
    int channel = 0;
    int width = 0;
    int height = 0;
    stream::FrameTime time{};
    uint32_t tick = 0;  // the millisecond clock when the picture arrived
  };

  // Called for every picture, on the thread that shows it.
  using Observer = std::function<void(const Shown&, const uint8_t* picture)>;
  void SetObserver(Observer observer);

  bool Create(platform::WindowMessageSink* parent, const Rect& rect) override;
  void SetChannelCount(int count) override;
  void SetShowLabels(int on) override;
  void SetEngineMode(int mode) override;
  bool ShowFrame(int channel, const stream::FrameTime& time, const uint8_t* picture, int width,
                 int height) override;
  void Clear() override;
  bool SetSplit(int split, int page) override;
  void GetSplit(int* split, int* page) const override;
  void SetShowTime(int on) override;
  int GetShowTime() const override;
  void SetTimeFormat(const char* format) override;
  std::string GetTimeFormat() const override;
  void SetTextColour(Colour c) override;
  void SetOutlineColour(Colour c) override;
  void SetLabelFont(int height, int width, int weight, int italic, const std::string& face) override;
  void SetUseDirectDraw(int on) override;
  int GetUseDirectDraw() const override;
  void SetExportMode(int on) override;
  bool CaptureStill(const std::string& path) override;
  void SetAviWriter(avi::AviWriter* writer) override;

  // What the display was told and shown.
  struct Snapshot {
    int channelCount = 0;
    int showLabels = 0;
    int engineMode = 0;
    int clears = 0;
    bool created = false;
    uint64_t shownTotal = 0;
    std::array<uint64_t, 16> shownPerChannel{};
  };
  Snapshot GetSnapshot() const;
  // Keeps every Shown record (off by default: benchmarks show millions).
  void KeepHistory(bool on);
  std::vector<Shown> History() const;

 private:
  mutable std::mutex lock_;
  Snapshot state_;
  Observer observer_;
  bool keepHistory_ = false;
  std::vector<Shown> history_;
  int split_ = 1, page_ = 0, showTime_ = 1, useDirectDraw_ = 0;
  std::string timeFormat_ = "%Y/%m/%d %H:%M:%S";
};

}  // namespace orvane::engine
