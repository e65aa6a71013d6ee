/*
 * Maps between pixels and block time for the Recording Overview: the view is a time range from
 * viewStart_ to viewEnd_ stretched across the pixels from Left() to Right(), and every drawing and
 * hit query goes through XAtTime or TimeAtX. SetSurvey stores a survey and fits the view to it;
 * ZoomAt, Pan and SetView change only that range, and SetSize only the pixel area. Boxes, marks
 * and hits are therefore only correct for the size and view set last.
 */
#include "ui/recording_overview_model.h"

#include <algorithm>

namespace orvane::ui {

void OverviewTimeline::SetSurvey(const evidence::SurveyResult& survey) {
  survey_ = survey;
  haveSurvey_ = true;
  ShowAll();
}

void OverviewTimeline::SetSize(int width, int height) {
  // Keeps at least two pixels right of the label column and at least one pixel per channel row
  // above the axis.
  width_ = std::max(width, kLabelWidth + 2);
  height_ = std::max(height, kAxisHeight + evidence::kSurveyChannels);
}

void OverviewTimeline::ShowAll() {
  // Without a span there is nothing to fit, so the view falls back to 0..kShortestView seconds.
  if (!survey_.haveSpan) {
    SetView(0, kShortestView);
    return;
  }
  // A little room on both sides, so that the first and last pictures are not on the edge.
  const double span = std::max(kShortestView, static_cast<double>(survey_.lastTime - survey_.firstTime));
  viewStart_ = survey_.firstTime - span * 0.02;
  viewEnd_ = survey_.firstTime + span * 1.02;
}

void OverviewTimeline::SetView(double start, double end) {
  // A narrower (or reversed) range is widened around its middle: 100..104 becomes 97..107.
  if (end - start < kShortestView) {
    const double mid = (start + end) / 2;
    start = mid - kShortestView / 2;
    end = mid + kShortestView / 2;
  }
  viewStart_ = start;
  viewEnd_ = end;
}

double OverviewTimeline::XAtTime(double time) const {
  // A linear map from the view's seconds to pixels: with view 0..100, Left 44 and Right 599, time
  // 50 lands at x 321.5. TimeAtX is its inverse.
  return Left() + (time - viewStart_) * (Right() - Left()) / (viewEnd_ - viewStart_);
}

double OverviewTimeline::TimeAtX(double x) const {
  return viewStart_ + (x - Left()) * (viewEnd_ - viewStart_) / (Right() - Left());
}

int OverviewTimeline::RowHeight() const { return std::max(1, (height_ - kAxisHeight) / evidence::kSurveyChannels); }

// Rows start at y 0 with no gap; the time axis lies below the last row.
int OverviewTimeline::RowTop(int channel) const { return channel * RowHeight(); }

std::optional<OverviewTimeline::Hit> OverviewTimeline::HitTest(int x, int y) const {
  // A point in the label column, right of the rows or above them belongs to no row.
  if (!haveSurvey_ || x < Left() || x > Right() || y < 0) return std::nullopt;
  // Any y past the last row gives a channel index that the next check rejects.
  const int channel = y / RowHeight();
  if (channel >= evidence::kSurveyChannels) return std::nullopt;
  // The time is clamped to what uint32_t holds and rounded to the nearest second.
  const double t = std::clamp(TimeAtX(x), 0.0, 4294967295.0);
  return Hit{channel, static_cast<uint32_t>(t + 0.5)};
}

void OverviewTimeline::ZoomAt(int x, double factor) {
  if (factor <= 0) return;
  const double anchor = TimeAtX(x);
  // Each side's distance from the anchor is divided by `factor`: view 0..100, anchor 40, factor 2
  // gives 20..70.
  double start = anchor - (anchor - viewStart_) / factor;
  double end = anchor + (viewEnd_ - anchor) / factor;
  if (end - start < kShortestView) {
    // As far in as it goes, the anchor still where it was on the screen.
    const double share = (anchor - viewStart_) / (viewEnd_ - viewStart_);
    // With share 0.4, the view becomes anchor-4..anchor+6.
    start = anchor - share * kShortestView;
    end = start + kShortestView;
  }
  viewStart_ = start;
  viewEnd_ = end;
}

void OverviewTimeline::Pan(int dx) {
  // Converts pixels to seconds at the current scale; a positive dx moves the view to earlier
  // times.
  const double dt = dx * (viewEnd_ - viewStart_) / (Right() - Left());
  viewStart_ -= dt;
  viewEnd_ -= dt;
}

std::vector<OverviewTimeline::Box> OverviewTimeline::SegmentBoxes() const {
  std::vector<Box> boxes;
  if (!haveSurvey_) return boxes;
  const int h = RowHeight();
  for (const auto& s : survey_.segments) {
    // Segments wholly outside the view are skipped, with one second of slack on each side.
    if (s.end < viewStart_ - 1 || s.start > viewEnd_ + 1) continue;
    // A segment covers start through end inclusive, so its right edge is at end+1; both edges are
    // clipped to the rows' area.
    double x0 = std::max(Left(), XAtTime(s.start)), x1 = std::min(Right(), XAtTime(s.end + 1.0));
    // A segment of one picture, or far zoomed out, still shows.
    if (x1 - x0 < 1.0) x1 = x0 + 1.0;
    // One pixel is left off the top and bottom, so neighbouring rows do not touch.
    boxes.push_back({x0, x1, RowTop(s.channel) + 1, RowTop(s.channel) + h - 1});
  }
  return boxes;
}

std::vector<double> OverviewTimeline::BadRunXs() const {
  std::vector<double> xs;
  if (!haveSurvey_) return xs;
  for (const auto& b : survey_.badRuns) {
    // A bad run without a time has no place on the axis.
    if (!b.timed) continue;
    // The mark sits in the middle of that second, as the current-time line does.
    const double x = XAtTime(b.timeBefore + 0.5);
    if (x >= Left() && x <= Right()) xs.push_back(x);
  }
  return xs;
}

std::optional<double> OverviewTimeline::CurrentX(uint32_t time) const {
  const double x = XAtTime(time + 0.5);
  if (x < Left() || x > Right()) return std::nullopt;
  return x;
}

}  // namespace orvane::ui
