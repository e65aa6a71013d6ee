// The Recording Overview's drawing without a window: a row per channel on a time axis that can
// be zoomed around a point and panned, what is visible where, and which channel and time a
// point stands for. The window draws what this says and sends the mouse here.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "evidence/survey.h"

namespace orvane::ui {

class OverviewTimeline {
 public:
  static constexpr int kLabelWidth = 44;  // channel names left of the rows
  static constexpr int kAxisHeight = 20;  // time labels below them
  static constexpr double kShortestView = 10.0;  // seconds across the whole width, zoomed in

  struct Box {
    double x0, x1;
    int y0, y1;
  };
  struct Hit {
    int channel;
    uint32_t time;  // block time
  };

  void SetSurvey(const evidence::SurveyResult& survey);
  const evidence::SurveyResult& Survey() const { return survey_; }
  bool HasSurvey() const { return haveSurvey_; }
  void SetSize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }

  // The visible time range, in block time (seconds).
  double ViewStart() const { return viewStart_; }
  double ViewEnd() const { return viewEnd_; }
  void SetView(double start, double end);
  // The whole span of the survey.
  void ShowAll();

  double XAtTime(double time) const;
  double TimeAtX(double x) const;
  int RowTop(int channel) const;
  int RowHeight() const;

  // The channel row and time under a point; nothing outside the rows or without a survey.
  std::optional<Hit> HitTest(int x, int y) const;
  // Zooms by `factor` (> 1 in, < 1 out) keeping the time under x where it is.
  void ZoomAt(int x, double factor);
  // Moves the view by `dx` pixels (positive: the content moves right, earlier times come in).
  void Pan(int dx);

  // What to draw: the visible parts of the segments, clipped to the rows' area...
  std::vector<Box> SegmentBoxes() const;
  // ...the x of each bad run that lies in view (at the time of the good block before it)...
  std::vector<double> BadRunXs() const;
  // ...and the x of the current time, when in view.
  std::optional<double> CurrentX(uint32_t time) const;

 private:
  double Left() const { return kLabelWidth; }
  double Right() const { return width_ > kLabelWidth + 1 ? width_ - 1 : kLabelWidth + 1; }

  evidence::SurveyResult survey_;
  bool haveSurvey_ = false;
  int width_ = 600, height_ = 16 * 14 + kAxisHeight;
  double viewStart_ = 0, viewEnd_ = 1;
};

}  // namespace orvane::ui
