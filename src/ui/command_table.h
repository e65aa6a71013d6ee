// The main window's commands in one table: for each command id (command_ids.h) its menu text,
// what it does, when it is enabled or checked, its keyboard accelerator and, for the
// recorder's remote-control keys, the key code it sends. Buttons, menu items and accelerators
// all arrive at MainWindow::OnCommand(id), which runs the command's row.
//
// The menus (main_window_menus.cpp) list ids only and take their texts from here; a command
// in both modes' menus is one QAction shown in both.
#pragma once

#include <span>

#include "ui/command_rules.h"

namespace orvane::ui {

class MainWindow;

struct Command {
  int id;
  // The menu item's text (a mnemonic with '&', the accelerator after a tab, as shown);
  // nullptr for a command that only a button or the window sends.
  const char* text;
  // What the command does; nullptr for a recorder key, which sends `dvrKey`.
  void (*run)(MainWindow& window);
  // When it is enabled or checked; nullptr: always enabled, no check mark.
  CommandRule rule;
  // The keyboard accelerator (QKeySequence text), or nullptr.
  const char* accelerator = nullptr;
  // The remote-control key code sent to a connected recorder, or -1.
  int dvrKey = -1;
};

// Every command, in the order of the command ids.
std::span<const Command> CommandTable();
// The row of `id`, or nullptr for an id that is no command (a control's own id).
const Command* FindCommand(int id);
// The row's rule applied to `c`; an id without a rule is enabled and has no check mark.
CommandState RuleFor(int id, const CommandContext& c);

}  // namespace orvane::ui
