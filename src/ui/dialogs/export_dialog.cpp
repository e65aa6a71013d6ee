/*
 * Drives an evidence export from a dialog. DefaultExportPlan seeds an ExportPlan from the engine's
 * open source, its span and the visible channels, and ExportDialog gathers the user's changes into
 * it. Problem rejects an incomplete plan, and Request turns a valid one into an ExportRequest with
 * its output path. ExportRunner runs that request on one worker thread, sharing progress under a
 * mutex and its flags as atomics, while a 100 ms timer in the dialog polls it until it finishes.
 */
#include "ui/dialogs/export_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>

#include "avi/media_writer.h"
#include "engine/playback_engine.h"
#include "stream/time_seek.h"
#include "ui/dialogs/frame_time_qt.h"
#include "ui/dialogs/go_to_time_dialog.h"
#include "version.h"

namespace orvane::ui {

namespace {

std::string NameTime(const stream::FrameTime& t) {
  std::string s = evidence::FrameTimeText(t);
  // Makes the frame time fit a file name: spaces become '_' and colons '-', so "12:30:00" becomes
  // "12-30-00".
  for (char& c : s) c = c == ' ' ? '_' : c == ':' ? '-' : c;
  return s;
}

int ChannelCount(uint16_t mask) {
  int n = 0;
  // Counts the set bits of the 16-channel mask; e.g. 0x0005 (CH1 and CH3) gives 2.
  for (int c = 0; c < 16; ++c) n += (mask >> c) & 1;
  return n;
}

}  // namespace

std::string ExportPlan::Problem() const {
  // The checks run in this order and the first failing one is reported; an empty string means the
  // plan can run.
  if (source.path.empty()) return "No recording is open.";
  if (channels == 0) return "Choose at least one channel.";
  if (!stream::IsValidFrameTime(from) || !stream::IsValidFrameTime(to))
    return "Give the span as dates and times.";
  // Compared as block times, the same values that Request stores as the source span.
  if (stream::FrameTimeToBlockTime(to) < stream::FrameTimeToBlockTime(from))
    return "The span ends before it starts.";
  if (folder.empty()) return "Choose a destination folder.";
  return "";
}

evidence::ExportRequest ExportPlan::Request() const {
  evidence::ExportRequest r;
  r.source = source;
  r.source.from = stream::FrameTimeToBlockTime(from);
  r.source.to = stream::FrameTimeToBlockTime(to);
  for (int c = 0; c < 16; ++c)
    if ((channels >> c) & 1) r.channels.push_back(c);
  r.mosaic = splitView;
  r.burnTime = burnTime;
  r.native = native;
  r.folderContainer = container;
  const std::string ext = avi::ContainerExtension(container);
  const std::filesystem::path dir(folder);
  // The output path depends on the layout. Split view writes one file named after the start time,
  // and a single channel takes evidence::ChannelFileName's name. Several channels get a base path
  // "export_<time>" with no extension.
  if (splitView)
    r.out = (dir / ("split_" + NameTime(from) + "." + ext)).string();
  else if (r.channels.size() == 1)
    r.out = (dir / evidence::ChannelFileName(r.channels[0], from, container)).string();
  else
    r.out = (dir / ("export_" + NameTime(from))).string();
  r.toolVersion = std::string("Orvane Viewer ") + ORVANE_RELEASE;
  r.commandLine = "Orvane Viewer: Export... " + source.path + " " + evidence::FrameTimeText(from) + " to " +
                  evidence::FrameTimeText(to);
  return r;
}

bool DefaultExportPlan(const engine::PlaybackEngine& engine, const std::string& captureFolder,
                       ExportPlan* plan) {
  if (!engine.IsSourceOpen()) return false;
  stream::FrameTime shown;
  const bool hasShown = engine.GetFrameTime(&shown) != 0;
  GoToTimeRange range;
  // The span offered is FindGoToTimeRange's start and last frame; the shown frame is passed only
  // when the engine reports one.
  if (!FindGoToTimeRange(engine.Source(), hasShown ? &shown : nullptr, &range)) return false;
  plan->source.path = engine.GetSourcePath();
  plan->source.format = engine.Source().GetVideoFormat();
  plan->source.disk = engine.Source().IsDisk();
  plan->from = range.start;
  plan->to = range.last;
  int split = 1, page = 0;
  engine.GetSplit(&split, &page);
  plan->channels = 0;
  // Preselects the channels of the current split page. For example, split 4 on page 1 selects
  // channels 4 to 7, mask 0x00F0. Indexes past 15 are skipped.
  for (int c = page * split; c < (page + 1) * split && c < 16; ++c)
    plan->channels |= static_cast<uint16_t>(1u << c);
  // A page that selects nothing falls back to the first channel, so a returned plan always has at
  // least one.
  if (plan->channels == 0) plan->channels = 1;
  plan->folder = captureFolder;
  return true;
}

ExportRunner::~ExportRunner() {
  // Cancels first so the join does not wait for a full export, then joins because the worker
  // captures this.
  Cancel();
  Wait();
}

void ExportRunner::Start(const evidence::ExportRequest& request, evidence::ExportComposer* composer) {
  // Joins any earlier worker first; assigning to a still-joinable std::thread would terminate the
  // program.
  Wait();
  cancel_.store(false);
  finished_.store(false);
  running_.store(true);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    progress_ = {};
  }
  // The request is copied into the lambda, so the caller's object may go away. The composer
  // pointer is not owned and must outlive the run.
  thread_ = std::thread([this, request, composer] {
    evidence::ExportResult result =
        evidence::RunExport(request, composer, &cancel_, [this](const evidence::ExportProgress& p) {
          std::lock_guard<std::mutex> lock(mutex_);
          progress_ = p;
        });
    // result_ is written before the flags change, so a reader that sees finished_ true finds the
    // result complete.
    result_ = std::move(result);
    running_.store(false);
    finished_.store(true);
  });
}

evidence::ExportProgress ExportRunner::Progress() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Returns a copy taken under the lock, since the worker's callback overwrites progress_
  // concurrently.
  return progress_;
}

void ExportRunner::Wait() {
  if (thread_.joinable()) thread_.join();
}

std::string ExportOutcomeText(const evidence::ExportResult& result) {
  if (result.cancelled) return "Export cancelled; nothing was kept.";
  if (!result.ok) return "Export failed: " + result.error;
  std::string files;
  size_t count = 0;
  for (const auto& o : result.outputs) {
    ++count;
    // Only the folder of the first output is named; the count covers every output.
    if (files.empty()) files = std::filesystem::path(o.path).parent_path().string();
  }
  std::string text = "Exported " + std::to_string(count) + (count == 1 ? " file" : " files") + " to " + files +
                     ".\nManifest: " + result.manifestPath;
  if (!result.continuesAtStart.empty())
    text += "\nThe disk wrapped around: its start holds later pictures of the span, from " + result.continuesAtStart +
            ". Export again from that time to have them.";
  return text;
}

ExportDialog::ExportDialog(const ExportPlan& defaults, evidence::ExportComposer* composer, QWidget* parent)
    : QDialog(parent), composer_(composer), defaults_(defaults) {
  setWindowTitle(QStringLiteral("Export"));
  auto* top = new QVBoxLayout(this);

  auto* span = new QFormLayout;
  from_ = new QDateTimeEdit(FrameTimeToQt(defaults.from), this);
  to_ = new QDateTimeEdit(FrameTimeToQt(defaults.to), this);
  for (QDateTimeEdit* box : {from_, to_}) {
    // With UTC as the time spec, Qt treats the shown value as UTC rather than local time.
    box->setTimeSpec(Qt::UTC);
    box->setDisplayFormat(kFrameTimeShownFormat);
  }
  span->addRow(QStringLiteral("From:"), from_);
  span->addRow(QStringLiteral("To:"), to_);
  top->addLayout(span);

  auto* channels = new QGroupBox(QStringLiteral("Channels"), this);
  auto* grid = new QGridLayout(channels);
  for (int c = 0; c < 16; ++c) {
    channelBoxes_[c] = new QCheckBox(QStringLiteral("CH%1").arg(c + 1), channels);
    channelBoxes_[c]->setChecked(((defaults.channels >> c) & 1) != 0);
    // Two rows of eight; e.g. CH10 (c = 9) goes to row 1, column 1.
    grid->addWidget(channelBoxes_[c], c / 8, c % 8);
  }
  top->addWidget(channels);

  auto* form = new QFormLayout;
  auto* layoutRow = new QHBoxLayout;
  perChannel_ = new QRadioButton(QStringLiteral("One file per channel"), this);
  splitView_ = new QRadioButton(QStringLiteral("The split view as one file"), this);
  (defaults.splitView ? splitView_ : perChannel_)->setChecked(true);
  layoutRow->addWidget(perChannel_);
  layoutRow->addWidget(splitView_);
  form->addRow(QStringLiteral("Files:"), layoutRow);
  format_ = new QComboBox(this);
  format_->addItem(QStringLiteral("MKV"), static_cast<int>(avi::Container::kMkv));
  format_->addItem(QStringLiteral("MP4"), static_cast<int>(avi::Container::kMp4));
  format_->addItem(QStringLiteral("AVI"), static_cast<int>(avi::Container::kAvi));
  format_->setCurrentIndex(format_->findData(static_cast<int>(defaults.container)));
  form->addRow(QStringLiteral("Format:"), format_);
  burnTime_ = new QCheckBox(QStringLiteral("Burn in the time"), this);
  burnTime_->setChecked(defaults.burnTime);
  native_ = new QCheckBox(QStringLiteral("Keep a native copy (.QRF)"), this);
  native_->setChecked(defaults.native);
  form->addRow(QString(), burnTime_);
  form->addRow(QString(), native_);
  if (composer_ == nullptr) {
    // Both need the viewer's drawing.
    splitView_->setEnabled(false);
    burnTime_->setEnabled(false);
  }
  auto* folderRow = new QHBoxLayout;
  folder_ = new QLineEdit(QString::fromLocal8Bit(defaults.folder.c_str()), this);
  browse_ = new QPushButton(QStringLiteral("Browse..."), this);
  folderRow->addWidget(folder_);
  folderRow->addWidget(browse_);
  form->addRow(QStringLiteral("Destination:"), folderRow);
  top->addLayout(form);

  progress_ = new QProgressBar(this);
  progress_->setRange(0, 1000);
  progress_->setValue(0);
  status_ = new QLabel(this);
  status_->setWordWrap(true);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  top->addWidget(progress_);
  top->addWidget(status_);

  auto* buttons = new QDialogButtonBox(this);
  exportButton_ = buttons->addButton(QStringLiteral("Export"), QDialogButtonBox::AcceptRole);
  cancelButton_ = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
  top->addWidget(buttons);

  timer_ = new QTimer(this);
  timer_->setInterval(100);
  // While an export runs, the timer polls the runner every 100 ms; StartExport starts it and Poll
  // stops it once the runner has finished.
  connect(timer_, &QTimer::timeout, this, [this] { Poll(); });
  connect(exportButton_, &QPushButton::clicked, this, [this] { StartExport(); });
  // Close goes through the overridden reject, so while exporting it cancels instead of closing;
  // the Escape key takes the same path.
  connect(cancelButton_, &QPushButton::clicked, this, [this] { reject(); });
  connect(browse_, &QPushButton::clicked, this, [this] {
    const QString chosen =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Destination"), folder_->text());
    if (!chosen.isEmpty()) folder_->setText(chosen);
  });
}

ExportDialog::~ExportDialog() {
  // A dialog closed with its window while exporting cancels: nothing partial is left.
  runner_.Cancel();
  runner_.Wait();
}

ExportPlan ExportDialog::Plan() const {
  // Starts from the defaults so that fields without a control, the source above all, carry over
  // unchanged.
  ExportPlan p = defaults_;
  p.from = FrameTimeFromQt(from_->dateTime());
  p.to = FrameTimeFromQt(to_->dateTime());
  p.channels = 0;
  for (int c = 0; c < 16; ++c)
    if (channelBoxes_[c]->isChecked()) p.channels |= static_cast<uint16_t>(1u << c);
  p.splitView = splitView_->isChecked();
  p.container = static_cast<avi::Container>(format_->currentData().toInt());
  p.burnTime = burnTime_->isChecked();
  p.native = native_->isChecked();
  p.folder = folder_->text().toLocal8Bit().toStdString();
  return p;
}

void ExportDialog::SetEditable(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{from_, to_, perChannel_, format_, native_, folder_,
                                                    browse_, exportButton_})
    w->setEnabled(on);
  // These two stay disabled without a composer, even when the rest of the dialog is made editable
  // again.
  splitView_->setEnabled(on && composer_ != nullptr);
  burnTime_->setEnabled(on && composer_ != nullptr);
  for (QCheckBox* b : channelBoxes_) b->setEnabled(on);
}

void ExportDialog::StartExport() {
  // A second click while exporting is ignored, so at most one worker runs.
  if (runner_.Running()) return;
  const ExportPlan plan = Plan();
  const std::string problem = plan.Problem();
  if (!problem.empty()) {
    status_->setText(QString::fromStdString(problem));
    return;
  }
  // The capture folder may not exist yet: it is made, as stills make it.
  std::error_code ec;
  // The error_code overload does not throw. A failure to create the folder is not reported here,
  // and the export starts anyway.
  std::filesystem::create_directories(plan.folder, ec);
  SetEditable(false);
  cancelButton_->setText(QStringLiteral("Cancel"));
  progress_->setValue(0);
  status_->setText(QStringLiteral("Exporting %1 channel(s)...").arg(ChannelCount(plan.channels)));
  runner_.Start(plan.Request(), composer_);
  timer_->start();
}

void ExportDialog::Poll() {
  if (!runner_.Finished()) {
    const evidence::ExportProgress p = runner_.Progress();
    // The fraction maps onto the 0 to 1000 bar; e.g. 0.25 shows as 250.
    progress_->setValue(static_cast<int>(p.fraction * 1000));
    QString text = QStringLiteral("Exporting: %1 pictures, %2 pictures/s")
                       .arg(static_cast<qulonglong>(p.pictures))
                       .arg(p.picturesPerSecond, 0, 'f', 0);
    // A negative secondsLeft means no estimate yet, and that part of the text is left out.
    if (p.secondsLeft >= 0) text += QStringLiteral(", %1 s left").arg(static_cast<int>(p.secondsLeft));
    status_->setText(text);
    return;
  }
  timer_->stop();
  // The worker has set finished_ as its last step, so this join returns promptly and Result is
  // complete to read.
  runner_.Wait();
  const evidence::ExportResult& r = runner_.Result();
  // Only a successful export fills the bar; a cancelled or failed one leaves it where it stopped.
  if (r.ok) progress_->setValue(1000);
  status_->setText(QString::fromLocal8Bit(ExportOutcomeText(r).c_str()));
  SetEditable(true);
  cancelButton_->setText(QStringLiteral("Close"));
}

void ExportDialog::reject() {
  // Cancel stops a running export (its files are removed); otherwise it closes.
  if (runner_.Running()) {
    runner_.Cancel();
    // The dialog stays open. The next Poll after the worker ends shows the outcome and turns the
    // button back into Close.
    status_->setText(QStringLiteral("Cancelling..."));
    return;
  }
  QDialog::reject();
}

}  // namespace orvane::ui
