// "Options" of Player mode.
#pragma once

#include <QString>

#include "ui/dialogs/option_dialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace orvane::ui {

struct OptionsValues {
  int alwaysOnTop = 0;
  int showTime = 1;
  int repeat = 0;
  int useDirectDraw = 1;
  // Which presentation path draws now, shown beside "Use DirectDraw" (no value to take back).
  QString presentation;
  QString captureFolder;
  QString timeFormat;  // no control edits it; handed back unchanged
};

class OptionsDialog : public OptionDialog {
 public:
  explicit OptionsDialog(const OptionsValues& values, QWidget* parent = nullptr);
  const OptionsValues& Values() const { return values_; }

  QCheckBox* AlwaysOnTopBox() const { return alwaysOnTop_; }
  QCheckBox* ShowTimeBox() const { return showTime_; }
  QCheckBox* RepeatBox() const { return repeat_; }
  QCheckBox* DirectDrawBox() const { return useDirectDraw_; }
  QLabel* PresentationLabel() const { return presentation_; }
  QLineEdit* FolderBox() const { return folder_; }

 protected:
  void LoadControls() override;
  bool TakeControls() override;
  QString& FolderValue() override { return values_.captureFolder; }

 private:
  OptionsValues values_;
  QCheckBox* alwaysOnTop_;
  QCheckBox* showTime_;
  QCheckBox* repeat_;
  QCheckBox* useDirectDraw_;
  QLabel* presentation_;
  QLineEdit* folder_ = nullptr;
};

}  // namespace orvane::ui
