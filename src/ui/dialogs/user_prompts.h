// The viewer's message boxes and file dialogs, behind one replaceable object: the program
// shows real Qt boxes, tests install answers and count what was shown.
#pragma once

#include <QString>

class QWidget;

namespace orvane::ui {

class UserPrompts {
 public:
  virtual ~UserPrompts() = default;
  // A box with an exclamation icon and OK.
  virtual void Warn(QWidget* parent, const QString& text);
  // A box with an information icon and OK.
  virtual void Inform(QWidget* parent, const QString& text);
  // A box with a question icon and Yes and No; true for Yes.
  virtual bool AskYesNo(QWidget* parent, const QString& text);
  // The open-file dialog; an empty text for Cancel. `filter` in Qt's form.
  virtual QString AskOpenFile(QWidget* parent, const QString& caption, const QString& filter);
  // The save-file dialog starting at `suggested` (a name or a path), adding `defaultSuffix`
  // to a name without one; an empty text for Cancel.
  virtual QString AskSaveFile(QWidget* parent, const QString& suggested, const QString& filter,
                              const QString& defaultSuffix);
};

// The prompts in use; `prompts` (kept by the caller) replaces them, nullptr restores Qt's.
UserPrompts& Prompts();
void SetPrompts(UserPrompts* prompts);

}  // namespace orvane::ui
