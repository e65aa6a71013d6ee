/*
 * Decides each command's state by its id. DvrKeyFor maps the recorder's remote-control commands to
 * their key codes. RuleFor first enables any id that has a key only while connected, then picks
 * the enabled or checked state of the rest from the context's integer flags. Ids it does not know
 * get a default CommandState: enabled, with no check mark.
 */
#include "ui/dialogs/command_rules.h"

#include "ui/command_ids.h"

namespace orvane::ui {

namespace {
CommandState Enabled(bool on) { return CommandState{on, -1}; }
CommandState Checked(bool on) { return CommandState{true, on ? 1 : 0}; }
}  // namespace

// Returns -1 for every id that is not a recorder key; RuleFor relies on this to tell the two kinds
// of command apart.
int DvrKeyFor(int id) {
  switch (id) {
    case ID_DVR_PAUSE: return 9;
    case ID_DVR_REWIND: return 7;
    case ID_DVR_PLAY: return 11;
    case ID_DVR_FAST_FORWARD: return 10;
    case ID_DVR_STOP: return 8;
    case ID_DVR_RECORD: return 6;
    case ID_DVR_CHANNEL_1: return 1;
    case ID_DVR_CHANNEL_9: return 2;
    case ID_DVR_SPLIT_4: return 3;
    case ID_DVR_SPLIT_9: return 4;
    case ID_DVR_SPLIT_16: return 132;
    case ID_DVR_MENU: return 12;
    case ID_DVR_UP: return 13;
    case ID_DVR_DOWN: return 14;
    case ID_DVR_SELECT: return 15;
    default: return -1;
  }
}

CommandState RuleFor(int id, const CommandContext& c) {
  // Checked before the switch, so a recorder key never reaches the cases below.
  if (DvrKeyFor(id) >= 0) return Enabled(c.connected != 0);
  switch (id) {
    case ID_MODE_PLAYER: return Checked(c.mode == 1);
    case ID_MODE_CLIENT: return Checked(c.mode != 1);
    case ID_CLOSE_SOURCE: return Enabled(c.sourceOpen != 0);
    // Close stops playback but keeps the file until the next open; there is nothing to go
    // to after it.
    case ID_GO_TO_TIME: return Enabled(c.sourceOpen != 0 && c.playState != 0);
    // The overview surveys the open source; like Go to Time it needs one.
    case ID_RECORDING_OVERVIEW:
    case ID_EXPORT: return Enabled(c.sourceOpen != 0 && c.playState != 0);
    case ID_SHOW_TIME: return Checked(c.showTime != 0);
    case ID_ALWAYS_ON_TOP: return Checked(c.alwaysOnTop != 0);
    case ID_PLAY:
    case ID_PLAY_REVERSE:
    case ID_PAUSE:
    case ID_FAST_FORWARD:
    case ID_FAST_REWIND:
    case ID_NEXT_FRAME:
    // The transport commands depend on playState alone; sourceOpen is not consulted.
    case ID_PREVIOUS_FRAME: return Enabled(c.playState != 0);
    case ID_NORMAL: return Checked(c.normal);
    case ID_MAXIMIZE: return Checked(c.maximised);
    case ID_ASPECT_448: return Checked(c.videoWidth == 640 && c.videoHeight == 448);
    case ID_ASPECT_544: return Checked(c.videoWidth == 640 && c.videoHeight == 544);
    // Start needs a connection and no recording already running; stop, below, needs only the
    // recording.
    case ID_START_LOCAL_RECORDING: return Enabled(c.recording == 0 && c.connected != 0);
    case ID_STOP_LOCAL_RECORDING: return Enabled(c.recording != 0);
    case ID_MUTE: return Checked(c.mute != 0);
    default: return CommandState{};
  }
}

}  // namespace orvane::ui
