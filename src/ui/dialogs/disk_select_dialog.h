// "Disk Select": the machine's physical drives, one of which is played as a recorder's disk.
#pragma once

#include <QDialog>
#include <string>

#include "stream/drive_list.h"

class QListWidget;

namespace orvane::ui {

class DiskSelectDialog : public QDialog {
 public:
  // `root` is where drives are looked for ("/" on a real machine; tests use fake ones).
  explicit DiskSelectDialog(QWidget* parent = nullptr, const std::string& root = "/");

  // The device of the chosen line: the first line unless the user picked another; empty when
  // no drive is listed.
  std::string SelectedPath() const { return drives_.SelectedPath(); }
  QListWidget* List() const { return list_; }

  // A drive's line: its number, media and size, then its device and the model the system
  // reports for it, when it does.
  static std::string LineFor(const std::string& driveLine, const std::string& devicePath, const std::string& model);
  // The model sysfs reports for disk `name` under `root`; empty when it tells none.
  static std::string ModelOf(const std::string& root, const std::string& name);

 private:
  stream::DriveList drives_;
  QListWidget* list_;
};

}  // namespace orvane::ui
