/*
 * Shows Qt message boxes and Qt's own file dialogs, each captioned with the application's display
 * name. They go through whichever UserPrompts object SetPrompts installed last. A static default
 * instance serves until one is installed, and again after nullptr is passed.
 */
#include "ui/dialogs/user_prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace orvane::ui {

namespace {
UserPrompts qtPrompts;
UserPrompts* current = &qtPrompts;

QString Caption() { return QApplication::applicationDisplayName(); }
}  // namespace

void UserPrompts::Warn(QWidget* parent, const QString& text) {
  QMessageBox::warning(parent, Caption(), text);
}

void UserPrompts::Inform(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, Caption(), text);
}

bool UserPrompts::AskYesNo(QWidget* parent, const QString& text) {
  // Yes is the default button; any other result, including closing the box, gives false.
  return QMessageBox::question(parent, Caption(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
         QMessageBox::Yes;
}

QString UserPrompts::AskOpenFile(QWidget* parent, const QString& caption, const QString& filter) {
  // Qt's own dialog: the same on every desktop, and it insists that the file exists.
  return QFileDialog::getOpenFileName(parent, caption, QString(), filter, nullptr,
                                      QFileDialog::DontUseNativeDialog);
}

QString UserPrompts::AskSaveFile(QWidget* parent, const QString& suggested, const QString& filter,
                                 const QString& defaultSuffix) {
  QFileDialog dialog(parent, QString(), QString(), filter);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(defaultSuffix);
  dialog.selectFile(suggested);
  // A rejected dialog and an accepted one with no selection both give the empty text that callers
  // read as Cancel.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}

UserPrompts& Prompts() { return *current; }
// The pointer is stored as given, so the object must stay alive until it is replaced.
void SetPrompts(UserPrompts* prompts) { current = prompts != nullptr ? prompts : &qtPrompts; }

}  // namespace orvane::ui
