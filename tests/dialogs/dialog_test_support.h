// Prompts that answer in place of the user and remember what they were shown.
#pragma once

#include <QString>
#include <QStringList>
#include <string>

#include "ui/dialogs/user_prompts.h"

namespace orvane::test {

// Installs itself with SetPrompts when constructed and clears it when destroyed, so it must
// outlive the code that asks. Messages and questions are appended to `shown`, and questions return
// `yes`. File choices return the preset answer and keep the filter and suggested name they were
// given.
class AnsweringPrompts : public ui::UserPrompts {
 public:
  AnsweringPrompts() { ui::SetPrompts(this); }
  ~AnsweringPrompts() override { ui::SetPrompts(nullptr); }

  void Warn(QWidget*, const QString& text) override { shown << text; }
  void Inform(QWidget*, const QString& text) override { shown << text; }
  bool AskYesNo(QWidget*, const QString& text) override {
    shown << text;
    return yes;
  }
  QString AskOpenFile(QWidget*, const QString&, const QString& filter) override {
    lastFilter = filter;
    return openAnswer;
  }
  QString AskSaveFile(QWidget*, const QString& suggested, const QString& filter, const QString&) override {
    lastSuggested = suggested;
    lastFilter = filter;
    return saveAnswer;
  }

  QStringList shown;
  bool yes = true;
  QString openAnswer, saveAnswer, lastSuggested, lastFilter;
};

}  // namespace orvane::test
