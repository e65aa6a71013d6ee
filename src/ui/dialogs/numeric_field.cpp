/*
 * Checks that a text box holds only decimal digits within a limit. On bad text it either warns the
 * user and refocuses the box, or, for hidden boxes, silently ignores it.
 */
#include "ui/dialogs/numeric_field.h"

#include <QLineEdit>

#include "ui/dialogs/user_prompts.h"

namespace orvane::ui {

namespace {
enum class Reading { kNumber, kNotANumber, kTooLarge };

Reading Read(const QLineEdit* box, uint32_t max, uint32_t* value) {
  const QString text = box->text().trimmed();
  bool digits = !text.isEmpty();
  // Signs and inner spaces refuse the text: "+5" and "1 2" are not numbers.
  for (const QChar c : text) digits = digits && c >= u'0' && c <= u'9';
  bool ok = false;
  const qulonglong parsed = digits ? text.toULongLong(&ok) : 0;
  // A run of digits too long for 64 bits fails toULongLong and counts as not a number, not as too
  // large.
  if (!digits || !ok) return Reading::kNotANumber;
  if (parsed > max) return Reading::kTooLarge;
  *value = static_cast<uint32_t>(parsed);
  return Reading::kNumber;
}
}  // namespace

bool TakeUnsigned(QWidget* dialog, QLineEdit* box, uint32_t max, uint32_t* value) {
  const Reading r = Read(box, max, value);
  if (r == Reading::kNumber) return true;
  Prompts().Warn(dialog, r == Reading::kNotANumber
                             ? QStringLiteral("Please enter a positive integer.")
                             : QStringLiteral("Please enter an integer between 0 and %1.").arg(max));
  box->setFocus();
  box->selectAll();
  return false;
}

void TakeHiddenUnsigned(const QLineEdit* box, uint32_t max, uint32_t* value) { Read(box, max, value); }

}  // namespace orvane::ui
