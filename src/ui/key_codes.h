// Keys, as the recorder's remote control understands them.
//
// The main window remembers the last key pressed anywhere in the program as a virtual-key
// code (letters 65-90, digits 48-57, keypad digits 96-105, F1 112, arrows 37-40, ...), the
// codes the recorder's key table is written against; the main timer translates that code to
// the recorder's key code and sends it while connected.
#pragma once

namespace orvane::ui {

// The virtual-key code of a Qt key (`Qt::Key` value; `keypad` when the key came from the
// numeric keypad), or 0 for a key without one.
int VirtualKeyFromQt(int qtKey, bool keypad);

// The recorder's code for a virtual-key code, or -1 when the key is not sent.
int DvrKeyForVirtualKey(int virtualKey);

}  // namespace orvane::ui
