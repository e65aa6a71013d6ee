// Save AVI: records what the viewer shows, with its sound, into an AVI file until the user
// presses the button again. The flow lives here; the main window gives it the file dialog,
// the low-speed question and the button.
#pragma once

#include <string>

#include "engine/playback_engine.h"

namespace orvane::ui {

class SaveAviUi {
 public:
  virtual ~SaveAviUi() = default;
  // The save-file dialog ("DVR.avi" the first time, the last path afterwards); false on Cancel.
  virtual bool AskAviPath(const std::string& suggested, std::string* path) = 0;
  // "Internet low speed?"; true for Yes.
  virtual bool AskLowSpeed() = 0;
  // The button shows "Stop AVI" while an export runs, "Save AVI" otherwise.
  virtual void ShowExporting(bool exporting) = 0;
  // An export starts: the display's record of channels drawn into the current frame empties.
  virtual void ClearExportDrawnMask() {}
  // Tells the user that the capture could not start or could not be completed.
  virtual void ShowFailure(const std::string& text) = 0;
};

class SaveAvi {
 public:
  SaveAvi(engine::PlaybackEngine& engine, SaveAviUi& ui) : engine_(engine), ui_(ui) {}

  // The button: starts an export when none runs, stops the running one otherwise. Does
  // nothing without a source or a live connection.
  void OnSaveAvi();
  // The stop without the button: the main window's close runs it.
  void StopCapture();
  // A capture whose file refused a write stops at once and says why (the main window's timer
  // asks). True when it stopped one.
  bool StopIfFailed();
  bool Exporting() const { return engine_.captureActive.load() != 0; }

  // The status of the writer's last open (0 = it started); -1 before any.
  int LastOpenStatus() const { return lastOpenStatus_; }

 private:
  bool Available() const;
  void Start();
  void Stop();
  void Finish(bool showButton);

  engine::PlaybackEngine& engine_;
  SaveAviUi& ui_;
  int lastOpenStatus_ = -1;
};

}  // namespace orvane::ui
