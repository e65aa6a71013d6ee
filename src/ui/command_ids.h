// Command ids of the main window, and the ids of its controls. A button whose id is a command
// id sends that command when clicked; menu items and keyboard accelerators send the same ids.
#pragma once

namespace orvane::ui {

// Commands.
inline constexpr int ID_APP_ABOUT = 16;
inline constexpr int ID_NORMAL = 32775;
inline constexpr int ID_SHOW_TIME = 32774;
inline constexpr int ID_OPEN_FILE = 32776;
inline constexpr int ID_EXIT = 32777;
inline constexpr int ID_MUTE = 32787;
inline constexpr int ID_PLAY = 32788;
inline constexpr int ID_PAUSE = 32789;
inline constexpr int ID_FAST_FORWARD = 32790;
inline constexpr int ID_FAST_REWIND = 32791;
inline constexpr int ID_NEXT_FRAME = 32792;
inline constexpr int ID_PREVIOUS_FRAME = 32793;
inline constexpr int ID_SPLIT_4 = 32796;
inline constexpr int ID_SPLIT_9 = 32797;
inline constexpr int ID_SPLIT_16 = 32798;
inline constexpr int ID_OPTIONS = 32800;
inline constexpr int ID_PLAY_REVERSE = 32804;
inline constexpr int ID_ALWAYS_ON_TOP = 32805;
inline constexpr int ID_ASPECT_448 = 32807;
inline constexpr int ID_ASPECT_544 = 32808;
inline constexpr int ID_MAXIMIZE = 32809;
inline constexpr int ID_CLOSE_SOURCE = 32815;
inline constexpr int ID_OPEN_DISK = 32820;
inline constexpr int ID_CONNECT = 32846;
inline constexpr int ID_DVR_PAUSE = 32848;
inline constexpr int ID_DVR_REWIND = 32849;
inline constexpr int ID_DVR_PLAY = 32850;
inline constexpr int ID_DVR_FAST_FORWARD = 32851;
inline constexpr int ID_DVR_STOP = 32852;
inline constexpr int ID_DVR_RECORD = 32853;
inline constexpr int ID_DVR_SPLIT_16 = 32854;
inline constexpr int ID_DVR_CHANNEL_1 = 32855;
inline constexpr int ID_DVR_CHANNEL_9 = 32856;
inline constexpr int ID_DVR_SPLIT_4 = 32857;
inline constexpr int ID_DVR_SPLIT_9 = 32858;
inline constexpr int ID_DVR_MENU = 32859;
inline constexpr int ID_DVR_UP = 32860;
inline constexpr int ID_DVR_DOWN = 32861;
inline constexpr int ID_DVR_SELECT = 32862;
inline constexpr int ID_MODE_PLAYER = 32863;
inline constexpr int ID_MODE_CLIENT = 32864;
inline constexpr int ID_NETWORK_OPTIONS = 32865;
inline constexpr int ID_START_LOCAL_RECORDING = 32873;
inline constexpr int ID_STOP_LOCAL_RECORDING = 32874;
// "Go to Time..." of the Player menu (Ctrl+G).
inline constexpr int ID_GO_TO_TIME = 32880;
// "Recording Overview..." after it in both menus (Ctrl+T).
inline constexpr int ID_RECORDING_OVERVIEW = 32881;
// "Export..." of the Player menu (Ctrl+E): a span of several channels as evidence.
inline constexpr int ID_EXPORT = 32882;

// Buttons that send their own id as a command.
inline constexpr int IDC_STILL_CAPTURE = 1253;
inline constexpr int IDC_SAVE_AVI = 1254;
inline constexpr int IDC_MINIMIZE = 1672;
inline constexpr int IDC_CLOSE = 1674;
inline constexpr int IDC_WINDOW_ICON = 1676;
inline constexpr int IDC_SPLIT_1 = 1694;

// Other controls.
inline constexpr int IDOK_ENTER = 1;  // the Enter key: ignored
inline constexpr int IDC_VOLUME_SLIDER = 1638;
inline constexpr int IDC_STATUS_STRIP = 1652;
inline constexpr int IDC_POSITION_SLIDER = 1658;
inline constexpr int IDC_TITLE_LABEL = 1695;

// The window icon button's double-click arrives as this command (the button's id with the
// double-click notification); a single click on the icon does nothing.
inline constexpr int ID_WINDOW_ICON_DOUBLE_CLICK = 0x10000 | IDC_WINDOW_ICON;

}  // namespace orvane::ui
