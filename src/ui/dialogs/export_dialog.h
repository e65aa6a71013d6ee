// "Export...": a span of the open recording, several channels at once, to files any player
// opens, with a manifest of hashes beside them. The export runs on its own thread while
// playback goes on; Cancel stops it and removes what it began.
//
// The logic lives in two plain classes the tests drive without a window: ExportPlan (what the
// dialog's fields say, and the request they make) and ExportRunner (the export on its thread).
#pragma once

// The core's headers come before Qt's, whose keyword macros would rewrite names in them.
#include <QDialog>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "evidence/export_job.h"
#include "stream/frame_time.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;

namespace orvane::engine {
class PlaybackEngine;
}

namespace orvane::ui {

struct ExportPlan {
  evidence::SourceSpec source;  // path, format, disk; the span is below
  stream::FrameTime from, to;
  uint16_t channels = 0;   // bit i: channel i
  bool splitView = false;  // one file of the split view instead of one per channel
  avi::Container container = avi::Container::kMkv;
  bool burnTime = false;
  bool native = false;
  std::string folder;

  // What is wrong with the fields, in words for the user; empty when the export can start.
  std::string Problem() const;
  // The request: into the folder, a file for one channel or the split view, else a folder
  // named after the span's start; the manifest beside it.
  evidence::ExportRequest Request() const;
};

// The dialog's starting values: the current playing time to the end of the source, the
// channels of the current page, the capture folder.
bool DefaultExportPlan(const engine::PlaybackEngine& engine, const std::string& captureFolder,
                       ExportPlan* plan);

// One export on a thread of its own. Progress and the result are read from any thread.
class ExportRunner {
 public:
  ExportRunner() = default;
  ~ExportRunner();  // cancels a running export and waits for it to clean up
  ExportRunner(const ExportRunner&) = delete;
  ExportRunner& operator=(const ExportRunner&) = delete;

  // Starts `request`; `composer` (may be null) must outlive the export.
  void Start(const evidence::ExportRequest& request, evidence::ExportComposer* composer);
  void Cancel() { cancel_.store(true); }
  bool Running() const { return running_.load(); }
  bool Finished() const { return finished_.load(); }
  evidence::ExportProgress Progress() const;
  // Valid once Finished().
  const evidence::ExportResult& Result() const { return result_; }
  // Waits for the thread (tests).
  void Wait();

 private:
  std::thread thread_;
  std::atomic<bool> cancel_{false}, running_{false}, finished_{false};
  mutable std::mutex mutex_;
  evidence::ExportProgress progress_;
  evidence::ExportResult result_;
};

// What the dialog says when an export ends.
std::string ExportOutcomeText(const evidence::ExportResult& result);

class ExportDialog : public QDialog {
 public:
  // `composer` draws the split view and burnt-in times; without one those choices are off.
  ExportDialog(const ExportPlan& defaults, evidence::ExportComposer* composer, QWidget* parent = nullptr);
  ~ExportDialog() override;

  ExportPlan Plan() const;
  ExportRunner& Runner() { return runner_; }

  // The controls, for tests.
  QDateTimeEdit* FromBox() const { return from_; }
  QDateTimeEdit* ToBox() const { return to_; }
  QCheckBox* ChannelBox(int channel) const { return channelBoxes_[channel]; }
  QRadioButton* SplitViewButton() const { return splitView_; }
  QComboBox* FormatBox() const { return format_; }
  QCheckBox* BurnTimeBox() const { return burnTime_; }
  QCheckBox* NativeBox() const { return native_; }
  QLineEdit* FolderBox() const { return folder_; }
  QPushButton* ExportButton() const { return exportButton_; }
  QPushButton* CancelButton() const { return cancelButton_; }
  QProgressBar* ProgressBar() const { return progress_; }
  QLabel* StatusLabel() const { return status_; }

  // Starts the export the fields describe (the Export button).
  void StartExport();

 protected:
  void reject() override;

 private:
  void Poll();
  void SetEditable(bool on);

  evidence::ExportComposer* composer_;
  ExportPlan defaults_;
  ExportRunner runner_;
  QDateTimeEdit* from_;
  QDateTimeEdit* to_;
  QCheckBox* channelBoxes_[16];
  QRadioButton* perChannel_;
  QRadioButton* splitView_;
  QComboBox* format_;
  QCheckBox* burnTime_;
  QCheckBox* native_;
  QLineEdit* folder_;
  QPushButton* browse_;
  QPushButton* exportButton_;
  QPushButton* cancelButton_;
  QProgressBar* progress_;
  QLabel* status_;
  QTimer* timer_;
};

}  // namespace orvane::ui
