/*
 * Surveys the open recording on a worker thread, keeps the result in a per-source cache, and draws
 * it as a per-channel timeline that can be clicked, zoomed and panned. The constructor reads the
 * source path, disk flag and video format from the engine, then either loads a cached survey into
 * the shared OverviewTimeline or starts a new survey. The worker writes only pending_, done_ and
 * total_; a timer on the GUI thread sees its finished status and calls Finished, which joins the
 * thread before reading pending_. OverviewCanvas paints from the same timeline and turns a click,
 * but not a drag, into RecordingOverview::GoTo.
 */
#include "engine/playback_engine.h"
#include "ui/recording_overview.h"

#include "evidence/survey_cache.h"
#include "evidence/survey_report.h"
#include "stream/frame_time.h"
#include "stream/time_seek.h"
#include "ui/dialogs/go_to_time_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace orvane::ui {
namespace {

// Shared by the follow timer and the finish-polling timer, so a finished survey is noticed at most
// about one period late.
constexpr int kPollMs = 100;  // progress, the end of the survey, and the playing time
// For example, a press at x=100 that moves to 103 is still a click; moving to 104 starts a pan.
constexpr int kDragSlop = 4;  // pixels a press may move and still be a click

// Negative times are clamped to zero before the unsigned cast, so a view start of -2.5 shows as
// time 0.
QString TimeText(double t) {
  return QString::fromStdString(evidence::SurveyTimeText(static_cast<uint32_t>(std::max(0.0, t))));
}

}  // namespace

// XDG_CACHE_HOME is used only when it is an absolute path; otherwise $HOME/.cache is used, or
// ./.cache when HOME is unset, e.g. HOME=/home/u gives /home/u/.cache/orvane-viewer.
std::string RecordingOverview::CacheFolder() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  std::string base;
  if (xdg != nullptr && *xdg == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home != nullptr ? home : ".") + "/.cache";
  }
  return base + "/orvane-viewer";
}

RecordingOverview::RecordingOverview(engine::PlaybackEngine& engine, QWidget* parent)
    : QWidget(parent, Qt::Window), engine_(engine) {
  setWindowTitle(QStringLiteral("Recording Overview"));
  setAttribute(Qt::WA_DeleteOnClose);
  // These three values form the cache key and the survey options, and are read once so the worker
  // never has to ask the engine.
  path_ = engine.GetSourcePath();
  disk_ = engine.Source().IsDisk();
  format_ = engine.GetVideoFormat();

  auto* layout = new QVBoxLayout(this);
  status_ = new QLabel(this);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(status_);
  progress_ = new QProgressBar(this);
  // A range of 0 to 1000 shows progress in tenths of a percent.
  progress_->setRange(0, 1000);
  layout->addWidget(progress_);
  canvas_ = new OverviewCanvas(*this, timeline_);
  layout->addWidget(canvas_, 1);
  auto* legend = new QLabel(
      QStringLiteral("<span style=\"color:#2e9e4f\">&#9632;</span> recorded &nbsp; "
                     "<span style=\"color:#aaaaaa\">&#9632;</span> gap &nbsp; "
                     "<span style=\"color:#d22222\">|</span> bad blocks &nbsp; "
                     "<span style=\"color:#1f4fd8\">|</span> playing &nbsp;&nbsp; "
                     "click: go there &nbsp; wheel: zoom &nbsp; drag: pan"),
      this);
  layout->addWidget(legend);
  auto* hashRow = new QHBoxLayout;
  hashes_ = new QLabel(this);
  hashes_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  hashes_->setFont(QFont(QStringLiteral("monospace")));
  hashRow->addWidget(hashes_, 1);
  copy_ = new QPushButton(QStringLiteral("Copy Hashes"), this);
  copy_->setEnabled(false);
  hashRow->addWidget(copy_);
  layout->addLayout(hashRow);
  // The button is enabled only by ShowSurvey, so Survey() holds a result whenever it can be
  // clicked.
  connect(copy_, &QPushButton::clicked, this, [this] {
    const auto& s = timeline_.Survey();
    QApplication::clipboard()->setText(QStringLiteral("%1\nSHA-256 %2\nMD5 %3\n")
                                           .arg(QString::fromStdString(s.path), QString::fromStdString(s.sha256),
                                                QString::fromStdString(s.md5)));
  });
  resize(760, 460);

  follow_ = new QTimer(this);
  connect(follow_, &QTimer::timeout, this, [this] {
    // Progress is only updated while a worker exists, and a total of zero is skipped so there is
    // no division by it; done 250 of total 1000 gives 250.
    if (worker_.joinable()) {
      const uint64_t total = total_.load();
      if (total > 0) progress_->setValue(static_cast<int>(1000.0 * done_.load() / total));
    }
    stream::FrameTime t;
    // The playing marker is cleared whenever the engine reports no frame time.
    canvas_->SetCurrentTime(engine_.GetFrameTime(&t) ? std::optional<uint32_t>(stream::FrameTimeToBlockTime(t))
                                                     : std::nullopt);
  });
  follow_->start(kPollMs);

  // This must match the key that Finished stores under, or a stored survey would never be found
  // again.
  const evidence::SurveyCacheKey key{path_, disk_, format_, evidence::kDefaultSurveyGap};
  evidence::SurveyResult kept;
  if (evidence::LoadCachedSurvey(CacheFolder(), key, &kept)) {
    fromCache_ = true;
    timeline_.SetSurvey(kept);
    ShowSurvey();
  } else {
    StartSurvey();
  }
}

// Joins the worker, so it cannot write into members after they are gone.
RecordingOverview::~RecordingOverview() { StopSurvey(); }

void RecordingOverview::closeEvent(QCloseEvent* event) {
  // Closing the window is the way to stop a long survey.
  StopSurvey();
  QWidget::closeEvent(event);
}

void RecordingOverview::StartSurvey() {
  status_->setText(QStringLiteral("Surveying %1 ...").arg(QString::fromStdString(path_)));
  progress_->setValue(0);
  progress_->show();
  // Resetting cancel_ before the thread starts keeps an earlier stop request from ending the new
  // survey at once.
  cancel_ = false;
  auto* done = new QTimer(this);
  done->setInterval(kPollMs);
  // A value of -1 means the survey is still running; shared_ptr keeps the flag and the error text
  // alive for both lambdas after StartSurvey returns.
  auto finished = std::make_shared<std::atomic<int>>(-1);
  auto error = std::make_shared<std::string>();
  connect(done, &QTimer::timeout, this, [this, done, finished, error] {
    if (finished->load() < 0) return;
    done->stop();
    done->deleteLater();
    Finished(finished->load(), *error);
  });
  done->start();
  worker_ = std::thread([this, finished, error] {
    evidence::SurveyOptions options;
    options.format = format_;
    options.disk = disk_;
    options.cancel = &cancel_;
    // Runs on the worker thread and touches only the atomic counters that the follow timer reads.
    options.progress = [this](uint64_t d, uint64_t t) {
      done_ = d;
      total_ = t;
    };
    const auto status = evidence::Survey(path_, options, &pending_, error.get());
    finished->store(static_cast<int>(status));
  });
}

void RecordingOverview::StopSurvey() {
  // The flag reaches the survey through options.cancel; join blocks the GUI thread until the
  // worker returns.
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
}

void RecordingOverview::Finished(int status, const std::string& error) {
  // Joining first makes every write the worker made to pending_ complete and visible before it is
  // read.
  if (worker_.joinable()) worker_.join();
  if (status != static_cast<int>(evidence::SurveyStatus::kOk)) {
    progress_->hide();
    status_->setText(QStringLiteral("The survey of %1 failed: %2")
                         .arg(QString::fromStdString(path_), QString::fromStdString(error)));
    return;
  }
  timeline_.SetSurvey(pending_);
  std::string why;
  // A survey that cannot be kept is still shown; it is made again next time.
  evidence::StoreCachedSurvey(CacheFolder(), {path_, disk_, format_, evidence::kDefaultSurveyGap}, pending_, &why);
  ShowSurvey();
}

void RecordingOverview::ShowSurvey() {
  progress_->hide();
  const auto& s = timeline_.Survey();
  status_->setText(QStringLiteral("%1   %2 bytes   blocks: %3 good, %4 bad, %5 empty   %6 to %7")
                       .arg(QString::fromStdString(s.path))
                       .arg(s.bytes)
                       .arg(s.goodBlocks)
                       .arg(s.badBlocks)
                       .arg(s.emptyBlocks)
                       .arg(s.haveSpan ? TimeText(s.firstTime) : QStringLiteral("-"),
                            s.haveSpan ? TimeText(s.lastTime) : QStringLiteral("-")));
  hashes_->setText(QStringLiteral("SHA-256 %1\nMD5     %2")
                       .arg(QString::fromStdString(s.sha256), QString::fromStdString(s.md5)));
  copy_->setEnabled(true);
  canvas_->update();
}

// Does nothing if the time cannot be found in the source or the seek returns 0; otherwise, when a
// split view hides the channel, it switches page, e.g. channel index 9 with split 4 moves to page
// 2.
void RecordingOverview::GoTo(int channel, uint32_t time) {
  stream::FrameTime t;
  stream::BlockTimeToFrameTime(time, &t);
  uint64_t position = 0;
  if (!FindTimePosition(engine_.Source(), t, &position) || engine_.Seek(position) == 0) return;
  int split = 0, page = 0;
  engine_.GetSplit(&split, &page);
  if (split > 1 && split < evidence::kSurveyChannels && channel / split != page) engine_.SetSplit(split, channel / split);
}

// ---- the canvas ----

OverviewCanvas::OverviewCanvas(RecordingOverview& owner, OverviewTimeline& timeline)
    : QWidget(&owner), owner_(owner), timeline_(timeline) {
  // Leaves room for sixteen rows of ten pixels plus the time axis.
  setMinimumSize(320, 16 * 10 + OverviewTimeline::kAxisHeight);
  setMouseTracking(false);
  setCursor(Qt::PointingHandCursor);
}

void OverviewCanvas::SetCurrentTime(std::optional<uint32_t> time) {
  if (time == current_) return;
  current_ = time;
  update();
}

// The timeline works out row and column positions from this size, and both painting and hit
// testing depend on it.
void OverviewCanvas::resizeEvent(QResizeEvent*) { timeline_.SetSize(width(), height()); }

void OverviewCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0xfa, 0xfa, 0xfa));
  const int rowH = timeline_.RowHeight();
  const int left = OverviewTimeline::kLabelWidth;
  // Rows: grey where nothing was recorded (the gaps).
  for (int c = 0; c < evidence::kSurveyChannels; ++c) {
    const int y = timeline_.RowTop(c);
    p.fillRect(QRect(left, y + 1, width() - left - 1, rowH - 2), QColor(0xdd, 0xdd, 0xdd));
    p.setPen(QColor(0x33, 0x33, 0x33));
    p.drawText(QRect(2, y, left - 4, rowH), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("CH%1").arg(c + 1));
  }
  if (!timeline_.HasSurvey()) return;
  for (const auto& b : timeline_.SegmentBoxes())
    p.fillRect(QRectF(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0), QColor(0x2e, 0x9e, 0x4f));
  const int rowsBottom = timeline_.RowTop(evidence::kSurveyChannels);
  p.setPen(QPen(QColor(0xd2, 0x22, 0x22), 2));
  // Each bad-run line spans every channel row.
  for (double x : timeline_.BadRunXs()) p.drawLine(QPointF(x, 0), QPointF(x, rowsBottom));
  if (current_) {
    // CurrentX can yield no value, and then no playing marker is drawn.
    if (auto x = timeline_.CurrentX(*current_)) {
      p.setPen(QPen(QColor(0x1f, 0x4f, 0xd8), 2));
      p.drawLine(QPointF(*x, 0), QPointF(*x, rowsBottom));
    }
  }
  // The axis: the times at both ends of the view and in the middle.
  p.setPen(QColor(0x33, 0x33, 0x33));
  const QRect axis(left, rowsBottom, width() - left - 1, height() - rowsBottom);
  p.drawText(axis, Qt::AlignLeft | Qt::AlignVCenter, TimeText(timeline_.ViewStart()));
  p.drawText(axis, Qt::AlignHCenter | Qt::AlignVCenter, TimeText((timeline_.ViewStart() + timeline_.ViewEnd()) / 2));
  p.drawText(axis, Qt::AlignRight | Qt::AlignVCenter, TimeText(timeline_.ViewEnd()));
}

void OverviewCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = true;
  dragged_ = false;
  // pressX_ is kept for the slop test, and lastX_ for panning by the change since the last move.
  pressX_ = lastX_ = static_cast<int>(event->position().x());
}

void OverviewCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_) return;
  const int x = static_cast<int>(event->position().x());
  // Once a drag has begun the slop no longer applies, so each move pans by the pixels moved since
  // the previous one.
  if (!dragged_ && std::abs(x - pressX_) < kDragSlop) return;
  dragged_ = true;
  timeline_.Pan(x - lastX_);
  lastX_ = x;
  update();
}

void OverviewCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return;
  pressed_ = false;
  // Releasing after a drag does not seek.
  if (dragged_) return;
  if (auto hit = timeline_.HitTest(static_cast<int>(event->position().x()), static_cast<int>(event->position().y())))
    owner_.GoTo(hit->channel, hit->time);
}

void OverviewCanvas::wheelEvent(QWheelEvent* event) {
  const int steps = event->angleDelta().y();
  if (steps == 0) return;
  // One wheel notch of 120 zooms by 1.25, one back notch by 0.8, and two notches by 1.5625,
  // keeping the time under the pointer in place.
  timeline_.ZoomAt(static_cast<int>(event->position().x()), std::pow(1.25, steps / 120.0));
  update();
  event->accept();
}

// Reuses the overview already open for this source, and closes those for other sources that it
// meets first.
void ShowRecordingOverview(QWidget* owner, engine::PlaybackEngine& engine) {
  if (!engine.IsSourceOpen()) return;
  for (auto* w : owner->findChildren<RecordingOverview*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (w->SourcePath() == engine.GetSourcePath()) {
      w->show();
      w->raise();
      w->activateWindow();
      return;
    }
    // Closing deletes the window, since it sets WA_DeleteOnClose, and joins its worker.
    w->close();  // another source: its survey stops
  }
  auto* w = new RecordingOverview(engine, owner);
  w->show();
}

}  // namespace orvane::ui
