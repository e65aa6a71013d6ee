// The viewer's one window: a caption-less, skinned dialog that owns the playback engine, the
// video window, every button and slider, the status strip, the settings held while the
// program runs, and the connection parameters. It lays its controls out by a fixed table
// (layout_table.h), switches between Player mode (recordings) and Client mode (a recorder's
// live stream), and shuts everything down in one order on every way out.
//
// Every button, menu item and keyboard accelerator arrives at OnCommand(id) with the ids of
// command_ids.h. OnCommand handles the window's own commands (modes, minimise, the ways out)
// and passes the others to RunCommand(id); UpdateCommandStates() sets the enabled and checked
// state of the buttons. Both are defined in main_window_commands.cpp.
//
// The three timers (main_window_timers.cpp) poll the engine: status strip, position slider,
// key forwarding, the deferred re-layout, the command-line connect and the AVI tick.
#pragma once

#include <QIcon>
#include <QImage>
#include <QRect>
#include <QTimer>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_device.h"
#include "display/video_window.h"
#include "engine/video_display.h"
#include "ui/command_line.h"
#include "ui/settings.h"
#include "ui/skin/bitmap_button.h"
#include "ui/skin/bitmap_slider.h"
#include "ui/skin/skinned_dialog.h"
#include "ui/skin/transparent_label.h"
#include "ui/skin/window_message_event.h"
#include "ui/status_strip.h"

class QMenu;
class QAction;

// Include engine/playback_engine.h before any Qt header where the engine is used: Qt's keyword
// macros (slots, signals) would rewrite names in the core's headers.
namespace orvane::engine {
class PlaybackEngine;
}

namespace orvane::ui {

inline constexpr const char* kTitle = "Orvane Viewer";
inline constexpr const char* kTitleLabelText = "Orvane Viewer 2.81";

class MainWindow : public skin::SkinnedDialog {
  Q_OBJECT

 public:
  // `audioDevice` replaces the sound card (tests); by default the viewer's device is used,
  // which plays silently where there is no sound card.
  explicit MainWindow(const CommandLine& commandLine, std::unique_ptr<audio::AudioDevice> audioDevice = nullptr,
                      QWidget* parent = nullptr);
  ~MainWindow() override;

  // Every command of the window: buttons, menu items, accelerators.
  void OnCommand(int id);
  // The commands that are not the window's own (main_window_commands.cpp).
  void RunCommand(int id);
  // Enabled and checked states of the buttons from the command-state rules.
  void UpdateCommandStates();
  // The state rules for the items of a menu that is about to open.
  void UpdateMenuStates(QMenu* menu);

  // Lays the window out; with `resize` the window first becomes (width + 5) x (height + 100),
  // centred on the screen.
  void Layout(bool resize, int width, int height);
  void EnterPlayerMode();
  void EnterClientMode();
  // Opens a recording file as the command line and dropped files do; with `disk` set, a
  // recorder's disk (Open Disk).
  void OpenRecording(const std::string& path, int disk = 0);
  // Files dropped on the window: the first is played, in Player mode.
  void DropFiles(const std::vector<std::string>& paths);
  // Settings between the profile file and their holders.
  void LoadSettings();
  void SaveSettings();
  // The ways out. ShutDown: save, stop, disconnect, end (Escape, Alt+F4, Exit).
  void ShutDown();
  // The close button: end an AVI capture, stop, disconnect, save, end.
  void CloseButton();
  // The window icon's double-click: stop, disconnect, save, end.
  void IconDoubleClick();
  // Private messages from the sliders, the video window and the network client
  // (main_window_commands.cpp).
  void OnWindowMessage(uint32_t message, intptr_t wParam, intptr_t lParam);
  // Ends a running AVI capture (main_window_commands.cpp).
  void StopAviCapture();
  // One tick of timer 3, 4 or 5.
  void OnTimer(int id);
  // The menu of the current mode (Player: "Viewer(Play16ch)", Client: "Viewer(Net)").
  QMenu* ContextMenu() const;

  skin::BitmapButton* Button(int id) const;
  QWidget* Control(int id) const;
  int Mode() const { return statusStrip->displayMode(); }

  // Members, in the order the window holds them.
  skin::BitmapSlider* volumeSlider = nullptr;
  skin::BitmapSlider* positionSlider = nullptr;
  StatusStrip* statusStrip = nullptr;
  std::string cmdLineFile;
  int videoFormatIndex = 0, audioFormatIndex = 0, channelCount = 0, audioSampleRate = 0, audioSampleWidth = 0;
  std::string captureFolder;
  int alwaysOnTop = 0;
  engine::Rect videoRect{0, 0, 640, 448};
  QRect restoreRect;
  int layoutDone = 0, resizeDragging = 0, dragOffsetX = 0, dragOffsetY = 0;
  display::VideoWindow* videoWindow = nullptr;
  skin::QtWindowMessageSink messageSink{this};
  std::unique_ptr<engine::PlaybackEngine> engine;
  std::string dvrAddress;
  int dvrPort = 8841;
  int useDynamicIp = 0;
  int relayoutPending = 0;
  std::string password;  // in memory only
  std::string ddnsAddress;
  int ddnsPort = 1800;
  std::string recordingFolder, dvrName;
  std::string cmdLineAddress, cmdLinePort;
  bool cmdLineConnectPending = false;
  uint8_t stateMaximised = 0, stateNormal = 1, stateMinimised = 0;
  QMenu* mainMenu = nullptr;
  QMenu* playerMenu = nullptr;  // sub-menu 6
  QMenu* clientMenu = nullptr;  // sub-menu 1
  QAction* connectAction = nullptr;  // "&Connect..." / "Disconnect", position 3 of the Client menu
  std::multimap<int, QAction*> menuActions;
  skin::TransparentLabel* titleLabel = nullptr;
  std::map<int, skin::BitmapButton*> buttons;
  QIcon applicationIcon;
  // (The AVI capture's answer to "Internet low speed?" is the engine's `lowSpeedAnswer`, which
  // the live thread reads as well.)
  // The three periodic timers: 3 every 1000 ms, 4 every 300 ms, 5 every 40 ms.
  QTimer timer3, timer4, timer5;
  // The full text behind the title label, which shows it shortened to fit.
  QString titleText;
  // Where the settings live; read at start-up, written at shut-down.
  std::string settingsPath;
  // A left press on the body that becomes a move of the window once the mouse moves.
  bool bodyPressPending = false;
  QPoint bodyPressPoint;
  // Set once the window has ended, so that a second way out does nothing.
  bool ended = false;

  void SetTitleLabel(const QString& text);
  // The position slider's range for the open source: 0..(size / block size), 0..0 for 0 or 1 byte.
  void SetPositionRange(bool redraw);

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override;
  void accept() override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  void Initialise(const CommandLine& commandLine);
  void CreateControls();
  void CreateMenus();
  void CreateAccelerators();
  void Finish();
  void UpdateStatus(bool aviTick);
  void CommandLineConnect();
};

}  // namespace orvane::ui
