// When the main window's commands are enabled or checked: plain functions of what the engine
// and the window report. The command table (command_table.h) names the rule of each command;
// the rules are evaluated when a menu opens, and for the buttons on every status tick and
// after every command.
#pragma once

namespace orvane::ui {

// What the rules look at.
struct CommandContext {
  int mode = 0;            // the engine's mode (engine::kModePlayer, engine::kModeClient)
  bool sourceOpen = false;  // IsSourceOpen
  int playState = 0;       // GetState (engine::kStateStopped ...)
  bool connected = false;  // IsConnected
  bool recording = false;  // IsRecording
  bool showTime = false;   // GetShowTime
  bool alwaysOnTop = false;
  bool mute = false;       // GetMute
  bool normal = false;     // the window is in its normal (not maximised) state
  bool maximised = false;  // the window is maximised
  int videoWidth = 0;      // the video area
  int videoHeight = 0;
};

struct CommandState {
  bool enabled = true;
  // -1: the command has no check mark; otherwise 0 or 1.
  int checked = -1;
};

// A rule: the state of one command in a context.
using CommandRule = CommandState (*)(const CommandContext&);

namespace rules {
CommandState PlayerModeChecked(const CommandContext& c);
CommandState ClientModeChecked(const CommandContext& c);
CommandState WhenSourceOpen(const CommandContext& c);
// Close stops playback but keeps the file until the next open; there is nothing to go to
// after it.
CommandState WhenSourcePlaying(const CommandContext& c);
CommandState ShowTimeChecked(const CommandContext& c);
CommandState AlwaysOnTopChecked(const CommandContext& c);
// The transport buttons: while the playback thread has a state other than stopped.
CommandState WhenPlaybackRuns(const CommandContext& c);
CommandState NormalChecked(const CommandContext& c);
CommandState MaximisedChecked(const CommandContext& c);
CommandState Aspect448Checked(const CommandContext& c);
CommandState Aspect544Checked(const CommandContext& c);
// The recorder's keys.
CommandState WhenConnected(const CommandContext& c);
CommandState WhenConnectedAndNotRecording(const CommandContext& c);
// The stop follows the recording alone.
CommandState WhenRecording(const CommandContext& c);
CommandState MuteChecked(const CommandContext& c);
}  // namespace rules

}  // namespace orvane::ui
