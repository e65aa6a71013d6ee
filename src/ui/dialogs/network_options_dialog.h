// "Network Options" of Client mode.
#pragma once

#include <QString>
#include <cstdint>

#include "ui/dialogs/option_dialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace orvane::ui {

struct NetworkOptionsValues {
  int alwaysOnTop = 0;
  int autoReconnect = 1;
  int useDirectDraw = 1;
  // Which presentation path draws now, shown beside "Use DirectDraw" (no value to take back).
  QString presentation;
  QString ddnsAddress;
  uint32_t ddnsPort = 1800;
  QString recordingFolder;
  uint32_t timeoutSeconds = 7;
  int mouseRemoteMode = 1;  // 0, 1 or 2
};

class NetworkOptionsDialog : public OptionDialog {
 public:
  explicit NetworkOptionsDialog(const NetworkOptionsValues& values, QWidget* parent = nullptr);
  const NetworkOptionsValues& Values() const { return values_; }

  QCheckBox* AlwaysOnTopBox() const { return alwaysOnTop_; }
  QCheckBox* AutoReconnectBox() const { return autoReconnect_; }
  QCheckBox* DirectDrawBox() const { return useDirectDraw_; }
  QLabel* PresentationLabel() const { return presentation_; }
  QLineEdit* TimeoutBox() const { return timeout_; }
  QLineEdit* FolderBox() const { return folder_; }
  QRadioButton* MouseButton(int mode) const { return mouse_[mode]; }

 protected:
  void LoadControls() override;
  bool TakeControls() override;
  QString& FolderValue() override { return values_.recordingFolder; }

 private:
  NetworkOptionsValues values_;
  QCheckBox* alwaysOnTop_;
  QCheckBox* autoReconnect_;
  QCheckBox* useDirectDraw_;
  QLabel* presentation_;
  QLineEdit* timeout_;
  QLineEdit* folder_ = nullptr;
  // The lookup service's address and port: kept in the dialog, never shown.
  QLineEdit* ddnsAddress_;
  QLineEdit* ddnsPort_;
  QRadioButton* mouse_[3];
};

}  // namespace orvane::ui
