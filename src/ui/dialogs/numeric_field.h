// Edit boxes that hold an unsigned decimal number, checked when a dialog's values are taken.
#pragma once

#include <cstdint>

class QLineEdit;
class QWidget;

namespace orvane::ui {

// Reads `box` as an unsigned decimal number of at most `max`. Anything else is refused with a
// message box over `dialog` asking for a positive whole number (or one in range), the box gets
// the focus with its text selected, and the answer is false.
bool TakeUnsigned(QWidget* dialog, QLineEdit* box, uint32_t max, uint32_t* value);

// The same reading of a box the user cannot see: a value that does not read leaves `value` as
// it was, since nobody could correct it.
void TakeHiddenUnsigned(const QLineEdit* box, uint32_t max, uint32_t* value);

}  // namespace orvane::ui
