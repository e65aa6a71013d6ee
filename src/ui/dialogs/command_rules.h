// When each command of the main window is enabled or checked: a plain function of what the
// engine and the window report, evaluated when a menu opens and for the buttons on every timer
// tick and after every command.
#pragma once

namespace orvane::ui {

// What the rules look at.
struct CommandContext {
  int mode = 0;          // the engine's mode (1 = Player)
  int sourceOpen = 0;    // IsSourceOpen
  int playState = 0;     // GetState
  int connected = 0;     // IsConnected
  int recording = 0;     // IsRecording
  int showTime = 0;      // GetShowTime
  int alwaysOnTop = 0;
  int mute = 0;          // GetMute
  bool normal = false;     // the window's "normal" state byte
  bool maximised = false;  // the window's "maximised" state byte
  int videoWidth = 0;      // the video area
  int videoHeight = 0;
};

struct CommandState {
  bool enabled = true;
  // -1: the command has no check mark; otherwise 0 or 1.
  int checked = -1;
};

CommandState RuleFor(int id, const CommandContext& c);

// The DVR key code a command sends, or -1 for a command that is no DVR key.
int DvrKeyFor(int id);

}  // namespace orvane::ui
