/*
 * Builds the Player-mode options window from a copy of the caller's values: four check boxes, a
 * label naming the current presentation path, and the still-capture folder with its Browse button.
 * LoadControls fills the controls at the end of construction and again after a folder is browsed.
 * TakeControls copies them back on OK and never refuses, so OK always closes the dialog.
 */
#include "ui/dialogs/options_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace orvane::ui {

OptionsDialog::OptionsDialog(const OptionsValues& values, QWidget* parent)
    : OptionDialog(QStringLiteral("Options"), parent), values_(values) {
  auto* layout = new QVBoxLayout(this);
  auto* general = new QGroupBox(QStringLiteral("General"), this);
  auto* checks = new QVBoxLayout(general);
  alwaysOnTop_ = AddCheck(general, checks, "1665", QStringLiteral("Always on top"));
  showTime_ = AddCheck(general, checks, "1667", QStringLiteral("Show playback time"));
  repeat_ = AddCheck(general, checks, "1697", QStringLiteral("Repeat playback (&R)"));
  auto* directDrawRow = new QHBoxLayout;
  checks->addLayout(directDrawRow);
  useDirectDraw_ = AddCheck(general, directDrawRow, "1712", QStringLiteral("Use DirectDraw"));
  // The label is set once from the held value; neither LoadControls nor TakeControls touches it.
  presentation_ = new QLabel(values_.presentation, general);
  presentation_->setObjectName(QStringLiteral("presentation"));
  directDrawRow->addWidget(presentation_, 1);
  layout->addWidget(general);
  layout->addWidget(MakeFolderGroup(QStringLiteral("Path for still capture"), "1664", &folder_));
  AddButtons(layout);
  LoadControls();
}

void OptionsDialog::LoadControls() {
  alwaysOnTop_->setChecked(values_.alwaysOnTop != 0);
  showTime_->setChecked(values_.showTime != 0);
  repeat_->setChecked(values_.repeat != 0);
  useDirectDraw_->setChecked(values_.useDirectDraw != 0);
  folder_->setText(values_.captureFolder);
}

bool OptionsDialog::TakeControls() {
  values_.alwaysOnTop = alwaysOnTop_->isChecked() ? 1 : 0;
  values_.showTime = showTime_->isChecked() ? 1 : 0;
  values_.repeat = repeat_->isChecked() ? 1 : 0;
  values_.useDirectDraw = useDirectDraw_->isChecked() ? 1 : 0;
  values_.captureFolder = folder_->text();  // taken as typed
  // presentation and timeFormat are left as they came in.
  return true;
}

}  // namespace orvane::ui
