// The enable and check rules of the main window's commands, as the command table gives them,
// over the situations a user meets.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ui/command_ids.h"
#include "ui/command_table.h"

namespace orvane::ui {
namespace {

// The seven playback commands: with no source open every one is off, and with a source open and
// playing every one is on.
const int kTransport[] = {ID_PLAY, ID_PLAY_REVERSE, ID_PAUSE, ID_FAST_FORWARD, ID_FAST_REWIND, ID_NEXT_FRAME,
                          ID_PREVIOUS_FRAME};
// Keys sent to the recorder in client mode. Every one follows the connection alone: off before
// connecting, on after.
const int kDvrKeys[] = {ID_DVR_PAUSE, ID_DVR_REWIND, ID_DVR_PLAY, ID_DVR_FAST_FORWARD, ID_DVR_STOP,
                        ID_DVR_RECORD, ID_DVR_CHANNEL_1, ID_DVR_CHANNEL_9, ID_DVR_SPLIT_4, ID_DVR_SPLIT_9,
                        ID_DVR_SPLIT_16, ID_DVR_MENU, ID_DVR_UP, ID_DVR_DOWN, ID_DVR_SELECT};

// A context with only mode 1 set is the player with nothing open. checked is 1 or 0 for items that
// carry a mark and -1 for items that never do, as Open File shows.
TEST(CommandRules, PlayerWithAndWithoutASource) {
  CommandContext c;
  c.mode = 1;
  for (int id : kTransport) EXPECT_FALSE(RuleFor(id, c).enabled) << id;
  EXPECT_FALSE(RuleFor(ID_CLOSE_SOURCE, c).enabled);
  EXPECT_FALSE(RuleFor(ID_GO_TO_TIME, c).enabled);
  EXPECT_EQ(RuleFor(ID_MODE_PLAYER, c).checked, 1);
  EXPECT_EQ(RuleFor(ID_MODE_CLIENT, c).checked, 0);
  EXPECT_TRUE(RuleFor(ID_OPEN_FILE, c).enabled);
  EXPECT_EQ(RuleFor(ID_OPEN_FILE, c).checked, -1);

  c.sourceOpen = true;
  // A play state of 6 plus an open source enables transport. Setting it back to 0 below keeps
  // Close enabled but turns Go to Time off, so these two rules read different fields.
  c.playState = 6;
  for (int id : kTransport) EXPECT_TRUE(RuleFor(id, c).enabled) << id;
  EXPECT_TRUE(RuleFor(ID_CLOSE_SOURCE, c).enabled);
  EXPECT_TRUE(RuleFor(ID_GO_TO_TIME, c).enabled);
  c.playState = 0;  // closed: the file stays open until the next one
  EXPECT_TRUE(RuleFor(ID_CLOSE_SOURCE, c).enabled);
  EXPECT_FALSE(RuleFor(ID_GO_TO_TIME, c).enabled);
}

TEST(CommandRules, ClientBeforeAndAfterConnectingAndWhileRecording) {
  CommandContext c;
  c.mode = 2;
  for (int id : kDvrKeys) EXPECT_FALSE(RuleFor(id, c).enabled) << id;
  EXPECT_FALSE(RuleFor(ID_START_LOCAL_RECORDING, c).enabled);
  EXPECT_FALSE(RuleFor(ID_STOP_LOCAL_RECORDING, c).enabled);
  EXPECT_EQ(RuleFor(ID_MODE_CLIENT, c).checked, 1);
  c.connected = true;
  for (int id : kDvrKeys) EXPECT_TRUE(RuleFor(id, c).enabled) << id;
  EXPECT_TRUE(RuleFor(ID_START_LOCAL_RECORDING, c).enabled);
  EXPECT_FALSE(RuleFor(ID_STOP_LOCAL_RECORDING, c).enabled);
  // Start needs a connection and no recording, while Stop needs only the recording. The line below
  // checks this by dropping the connection.
  c.recording = true;
  EXPECT_FALSE(RuleFor(ID_START_LOCAL_RECORDING, c).enabled);
  EXPECT_TRUE(RuleFor(ID_STOP_LOCAL_RECORDING, c).enabled);
  c.connected = false;  // the stop follows the recording alone
  EXPECT_TRUE(RuleFor(ID_STOP_LOCAL_RECORDING, c).enabled);
}

TEST(CommandRules, Checks) {
  CommandContext c;
  c.videoWidth = 640;
  c.videoHeight = 544;
  c.showTime = true;
  c.mute = true;
  // An aspect item is checked only when the video area matches it exactly. 640 x 544 checks the
  // 544 item, and 640 x 500 checks none.
  EXPECT_EQ(RuleFor(ID_ASPECT_448, c).checked, 0);
  EXPECT_EQ(RuleFor(ID_ASPECT_544, c).checked, 1);
  c.videoHeight = 500;  // resized by dragging
  EXPECT_EQ(RuleFor(ID_ASPECT_544, c).checked, 0);
  EXPECT_EQ(RuleFor(ID_SHOW_TIME, c).checked, 1);
  EXPECT_EQ(RuleFor(ID_MUTE, c).checked, 1);
  EXPECT_EQ(RuleFor(ID_ALWAYS_ON_TOP, c).checked, 0);
}

TEST(CommandTable, OneRowPerCommandAndTheShownKeysAreTheRealOnes) {
  std::set<int> ids;
  std::set<std::string> keys;
  for (const Command& c : CommandTable()) {
    EXPECT_TRUE(ids.insert(c.id).second) << "two rows for " << c.id;
    // run and dvrKey exclude each other. A row with a run function has a negative dvrKey, and a
    // row without one sends the key it names.
    EXPECT_EQ(c.run == nullptr, c.dvrKey >= 0) << c.id << ": a command either runs or sends a key";
    if (c.accelerator != nullptr) {
      EXPECT_TRUE(keys.insert(c.accelerator).second) << c.accelerator;
    }
    // A key shown after the tab of a menu text is the command's accelerator (Alt+F4 is the
    // window system's close).
    const std::string text = c.text != nullptr ? c.text : "";
    const auto tab = text.find('\t');
    if (tab != std::string::npos && text.substr(tab + 1) != "Alt+F4") {
      EXPECT_EQ(text.substr(tab + 1), c.accelerator != nullptr ? c.accelerator : "") << c.id;
    }
  }
  // Enter and a single icon click have no row, so the window finds nothing to run for them.
  EXPECT_EQ(FindCommand(IDOK_ENTER), nullptr) << "Enter runs nothing";
  EXPECT_EQ(FindCommand(IDC_WINDOW_ICON), nullptr) << "a single click on the icon runs nothing";
}

}  // namespace
}  // namespace orvane::ui
