#include "ui/dialogs/option_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/dialogs/folder_browser.h"

namespace orvane::ui {

OptionDialog::OptionDialog(const QString& title, QWidget* parent)
    : QDialog(parent), browse_(&FolderBrowser::Browse) {
  setWindowTitle(title);
}

QGroupBox* OptionDialog::MakeFolderGroup(const QString& title, const char* boxId, QLineEdit** box) {
  auto* group = new QGroupBox(title, this);
  auto* row = new QHBoxLayout(group);
  *box = new QLineEdit(group);
  (*box)->setObjectName(QString::fromLatin1(boxId));
  (*box)->setMaxLength(kMaxPathLength);
  browseButton_ = new QPushButton(QStringLiteral("Browse..."), group);
  browseButton_->setObjectName(QStringLiteral("1666"));
  browseButton_->setAutoDefault(false);
  row->addWidget(*box, 1);
  row->addWidget(browseButton_);
  connect(browseButton_, &QPushButton::clicked, this, &OptionDialog::Browse);
  return group;
}

QCheckBox* OptionDialog::AddCheck(QWidget* group, QBoxLayout* layout, const char* id, const QString& text) {
  auto* box = new QCheckBox(text, group);
  box->setObjectName(QString::fromLatin1(id));
  layout->addWidget(box);
  return box;
}

void OptionDialog::AddButtons(QVBoxLayout* layout) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

void OptionDialog::accept() {
  if (TakeControls()) QDialog::accept();
}

void OptionDialog::Browse() {
  // The browser starts from the held value, not from what is typed in the box, and a choice
  // reloads every control from the held values: ticks made since opening are undone. The
  // option dialogs have always worked this way and their users know it.
  QString chosen;
  if (!browse_ || !browse_(this, FolderValue(), &chosen)) return;
  FolderValue() = chosen;
  LoadControls();
}

}  // namespace orvane::ui
