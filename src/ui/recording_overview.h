// "Recording Overview": a window beside the main window that surveys the open source in the
// background and draws each channel's recorded segments, the gaps between them and the bad
// blocks on one time axis, with the current playing time as a line. A click on a row goes
// there as Go to Time does; the wheel zooms, dragging pans. The survey is kept in the user's
// cache folder, so that opening the window again on the same source is instant.
#pragma once

// Only headers free of names that Qt's keyword macros rewrite: this one is compiled together
// with the other windows' meta-object code, after Qt's headers.
#include "evidence/survey.h"
#include "ui/recording_overview_model.h"

#include <QWidget>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace orvane::engine {
class PlaybackEngine;
}

namespace orvane::ui {

class OverviewCanvas;

class RecordingOverview : public QWidget {
  Q_OBJECT

 public:
  // Surveys `engine`'s open source (or takes its kept survey). `engine` outlives the window.
  RecordingOverview(engine::PlaybackEngine& engine, QWidget* parent = nullptr);
  ~RecordingOverview() override;

  const std::string& SourcePath() const { return path_; }
  bool Surveyed() const { return timeline_.HasSurvey(); }
  // Whether the survey came from the cache folder instead of a pass over the source.
  bool FromCache() const { return fromCache_; }
  const OverviewTimeline& Timeline() const { return timeline_; }
  OverviewCanvas* Canvas() const { return canvas_; }
  QProgressBar* Progress() const { return progress_; }
  QPushButton* CopyButton() const { return copy_; }
  QLabel* HashLabel() const { return hashes_; }

  // Goes to `time` (block time) and, in a split view, to the page that shows `channel`.
  void GoTo(int channel, uint32_t time);

  // $XDG_CACHE_HOME/orvane-viewer, or ~/.cache/orvane-viewer.
  static std::string CacheFolder();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void StartSurvey();
  void StopSurvey();
  void Finished(int status, const std::string& error);
  void ShowSurvey();

  engine::PlaybackEngine& engine_;
  std::string path_;
  bool disk_ = false;
  int format_ = 5;
  OverviewTimeline timeline_;
  bool fromCache_ = false;

  OverviewCanvas* canvas_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* hashes_ = nullptr;
  QPushButton* copy_ = nullptr;
  QTimer* follow_ = nullptr;

  std::thread worker_;
  std::atomic<bool> cancel_{false};
  std::atomic<uint64_t> done_{0}, total_{0};
  evidence::SurveyResult pending_;  // written by the worker, read after it has finished
};

// The drawing surface: rows, segments, bad blocks, the current time; mouse and wheel.
class OverviewCanvas : public QWidget {
  Q_OBJECT

 public:
  OverviewCanvas(RecordingOverview& owner, OverviewTimeline& timeline);
  // The current playing time, drawn as a line; nothing while there is none.
  void SetCurrentTime(std::optional<uint32_t> time);
  std::optional<uint32_t> CurrentTime() const { return current_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  RecordingOverview& owner_;
  OverviewTimeline& timeline_;
  std::optional<uint32_t> current_;
  bool pressed_ = false, dragged_ = false;
  int pressX_ = 0, lastX_ = 0;
};

// The hook of the main window's command: shows the overview of `engine`'s open source, a window
// already open on that source raised, one on another source replaced.
void ShowRecordingOverview(QWidget* owner, engine::PlaybackEngine& engine);

}  // namespace orvane::ui
