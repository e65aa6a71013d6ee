/*
 * Implements the named command rules as one-line functions over a CommandContext, built from two
 * helpers. Enabled gives a state with no check mark; Checked gives an always-enabled state whose
 * check is 0 or 1. Each rule reads only the context fields it needs, so the command table can pair
 * any command with any rule.
 */
#include "ui/command_rules.h"

#include "engine/playback_engine.h"

namespace orvane::ui::rules {

namespace {
// A check value of -1 marks a command that shows no check mark.
CommandState Enabled(bool on) { return CommandState{on, -1}; }
CommandState Checked(bool on) { return CommandState{true, on ? 1 : 0}; }
}  // namespace

CommandState PlayerModeChecked(const CommandContext& c) { return Checked(c.mode == engine::kModePlayer); }
CommandState ClientModeChecked(const CommandContext& c) { return Checked(c.mode != engine::kModePlayer); }
CommandState WhenSourceOpen(const CommandContext& c) { return Enabled(c.sourceOpen); }
CommandState WhenSourcePlaying(const CommandContext& c) {
  // Both must hold: an open source, and a playback state other than kStateStopped.
  return Enabled(c.sourceOpen && c.playState != engine::kStateStopped);
}
CommandState ShowTimeChecked(const CommandContext& c) { return Checked(c.showTime); }
CommandState AlwaysOnTopChecked(const CommandContext& c) { return Checked(c.alwaysOnTop); }
CommandState WhenPlaybackRuns(const CommandContext& c) { return Enabled(c.playState != engine::kStateStopped); }
CommandState NormalChecked(const CommandContext& c) { return Checked(c.normal); }
CommandState MaximisedChecked(const CommandContext& c) { return Checked(c.maximised); }
// Checked only for exactly 640 by 448. Any other size leaves it unchecked, including the 0 by 0 of
// an empty context.
CommandState Aspect448Checked(const CommandContext& c) { return Checked(c.videoWidth == 640 && c.videoHeight == 448); }
CommandState Aspect544Checked(const CommandContext& c) { return Checked(c.videoWidth == 640 && c.videoHeight == 544); }
CommandState WhenConnected(const CommandContext& c) { return Enabled(c.connected); }
CommandState WhenConnectedAndNotRecording(const CommandContext& c) { return Enabled(!c.recording && c.connected); }
CommandState WhenRecording(const CommandContext& c) { return Enabled(c.recording); }
CommandState MuteChecked(const CommandContext& c) { return Checked(c.mute); }

}  // namespace orvane::ui::rules
