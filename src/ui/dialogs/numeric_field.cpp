#include "ui/dialogs/numeric_field.h"

#include <QLineEdit>

#include "ui/dialogs/user_prompts.h"

namespace orvane::ui {

bool TakeUnsigned(QWidget* dialog, QLineEdit* box, uint32_t max, uint32_t* value) {
  const QString text = box->text().trimmed();
  bool digits = !text.isEmpty();
  for (const QChar c : text) digits = digits && c >= u'0' && c <= u'9';
  bool ok = false;
  const qulonglong parsed = digits ? text.toULongLong(&ok) : 0;
  QString refusal;
  if (!digits || !ok) {
    refusal = QStringLiteral("Please enter a positive integer.");
  } else if (parsed > max) {
    refusal = QStringLiteral("Please enter an integer between 0 and %1.").arg(max);
  }
  if (!refusal.isEmpty()) {
    Prompts().Warn(dialog, refusal);
    box->setFocus();
    box->selectAll();
    return false;
  }
  *value = static_cast<uint32_t>(parsed);
  return true;
}

}  // namespace orvane::ui
