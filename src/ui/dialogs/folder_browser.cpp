/*
 * Builds a folder-picking dialog from a path box above a file system tree that lists only folders.
 * Picking in the tree writes that path into the box, and the box's text, clipped to
 * kMaxPathLength, becomes the result. OK runs ValidateFolder through message-box prompts and keeps
 * the dialog open when it fails, so Browse hands back only a folder that passed.
 */
#include "ui/dialogs/folder_browser.h"

#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "ui/dialogs/folder_validation.h"
#include "ui/dialogs/user_prompts.h"

namespace orvane::ui {

namespace {
// The validation's questions as message boxes over the browser.
class BrowserPrompts final : public FolderPrompts {
 public:
  explicit BrowserPrompts(QWidget* owner) : owner_(owner) {}
  void ShowWarning(const std::string& text) override { Prompts().Warn(owner_, QString::fromLocal8Bit(text)); }
  bool AskYesNo(const std::string& text) override {
    return Prompts().AskYesNo(owner_, QString::fromLocal8Bit(text));
  }

 private:
  QWidget* owner_;
};
}  // namespace

FolderBrowser::FolderBrowser(const QString& initial, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Find Folder"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Select Folder"), this));
  path_ = new QLineEdit(this);
  path_->setObjectName(QStringLiteral("14148"));
  path_->setMaxLength(kMaxPathLength);
  layout->addWidget(path_);

  model_ = new QFileSystemModel(this);
  // Only folders and drives are listed, with the "." and ".." entries left out.
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  model_->setRootPath(QStringLiteral("/"));
  tree_ = new QTreeView(this);
  tree_->setModel(model_);
  tree_->setHeaderHidden(true);
  // Column 0 holds the name; every later column is hidden.
  for (int c = 1; c < model_->columnCount(); ++c) tree_->hideColumn(c);
  layout->addWidget(tree_, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  ok_->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  // Typing keeps result_ in step with the box, and keeps OK enabled only while the box holds text.
  connect(path_, &QLineEdit::textChanged, this, [this](const QString& text) {
    result_ = text.left(kMaxPathLength);
    ok_->setEnabled(!result_.isEmpty());
  });
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { TreeSelectionChanged(); });

  // Setting a non-empty path fires the handler above; the explicit enable below also covers an
  // empty one, which emits nothing.
  path_->setText(initial);
  ok_->setEnabled(!initial.isEmpty());
  const QModelIndex start = model_->index(initial);
  // If the model cannot find the path, the tree stays unselected while the box still shows the
  // path.
  if (start.isValid()) {
    tree_->setCurrentIndex(start);
    tree_->scrollTo(start);
  }
  resize(360, 420);
}

void FolderBrowser::TreeSelectionChanged() {
  QString path = model_->filePath(tree_->currentIndex());
  // Only a folder of the file system counts.
  if (!path.startsWith(u'/')) path.clear();
  path_->setText(path);
  ok_->setEnabled(!path.isEmpty());
}

void FolderBrowser::accept() {
  result_ = path_->text().left(kMaxPathLength);
  BrowserPrompts prompts(this);
  if (!ValidateFolder(result_.toLocal8Bit().toStdString(), prompts)) {
    path_->setFocus();
    return;
  }
  QDialog::accept();
}

bool FolderBrowser::Browse(QWidget* owner, const QString& initial, QString* chosen) {
  FolderBrowser browser(initial, owner);
  // Cancel or closing the window returns false and leaves *chosen untouched.
  if (browser.exec() != QDialog::Accepted) return false;
  *chosen = browser.Result();
  return true;
}

}  // namespace orvane::ui
