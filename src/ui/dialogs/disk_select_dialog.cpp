/*
 * Shows the drives that DriveList finds under a root as a fixed-width list, and records the
 * highlighted row in that DriveList. SelectedPath reads the DriveList after the dialog closes.
 * Each line joins the drive's own text, its /dev path and the model read from sysfs.
 */
#include "ui/dialogs/disk_select_dialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <fstream>

#include "platform/drives.h"

namespace orvane::ui {

DiskSelectDialog::DiskSelectDialog(QWidget* parent, const std::string& root) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Disk Select"));
  auto* layout = new QVBoxLayout(this);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("1704"));
  // The lines are laid out in columns of characters.
  list_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Lines are added in DriveList's order, so a list row number is the same index that Select
  // receives.
  drives_.Fill(root);
  for (int i = 0; i < drives_.Count(); ++i) {
    const std::string& name = drives_.Names()[static_cast<size_t>(i)];
    list_->addItem(QString::fromStdString(
        LineFor(drives_.Lines()[static_cast<size_t>(i)], "/dev/" + name, ModelOf(root, name))));
  }
  // No line is highlighted at first; OK then takes the first.
  list_->setCurrentRow(-1);
  // Only row changes reach the DriveList; if no row is ever picked, it keeps its own initial
  // selection.
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { drives_.Select(row); });
  layout->addWidget(list_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(520, 200);
}

std::string DiskSelectDialog::LineFor(const std::string& driveLine, const std::string& devicePath,
                                      const std::string& model) {
  std::string line = driveLine + "  " + devicePath;
  // Two spaces separate the parts. For example, driveLine "X", path "/dev/sda" and no model give
  // "X  /dev/sda".
  if (!model.empty()) line += "  " + model;
  return line;
}

std::string DiskSelectDialog::ModelOf(const std::string& root, const std::string& name) {
  std::ifstream in(root + "/sys/block/" + name + "/device/model");
  std::string model;
  // A missing model file leaves the stream failed and model empty, so the result is empty.
  std::getline(in, model);
  // sysfs pads the model with spaces; a control character has no place in a list line.
  std::string clean;
  for (char c : model)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) clean.push_back(c);
  const size_t end = clean.find_last_not_of(' ');
  // Trailing spaces are dropped, and a model made only of spaces returns empty.
  return end == std::string::npos ? std::string() : clean.substr(0, end + 1);
}

}  // namespace orvane::ui
