// The viewer's one window: a caption-less, skinned dialog that owns the playback engine, the
// video window, every button and slider, the status strip, the settings held while the
// program runs, and the connection parameters. It switches between Player mode (recordings)
// and Client mode (a recorder's live stream).
//
// The class is one window, its definitions are split by what they do:
//   main_window.cpp           life cycle: the start-up steps, settings, the one shut-down
//                             order, the window system's events
//   main_window_commands.cpp  the command table (command_table.h): every button, menu item
//                             and accelerator arrives at OnCommand(id) and runs its row; the
//                             enable and check states; the private messages
//   main_window_menus.cpp     the two context menus and the keyboard accelerators
//   main_window_layout.cpp    the controls, where they go (layout_table.h), resizing, moving,
//                             maximising and restoring
//   main_window_timers.cpp    the three timers: deferred re-layout, status, the AVI tick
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
#include "version.h"

class QMenu;
class QAction;

namespace orvane::engine {
class PlaybackEngine;
}

namespace orvane::ui {

inline constexpr const char* kTitle = "Orvane Viewer";
inline constexpr const char* kTitleLabelText = "Orvane Viewer " ORVANE_RELEASE;

// Normal or maximised, as the Normal and Maximize items show it. Minimising leaves it as it is.
enum class WindowState { Normal, Maximised };

// Where the recorder is reached and how the user logs in: the Login dialog's values, kept
// between connections (the password in memory only).
struct RecorderLogin {
  std::string dvrAddress;
  int dvrPort = 8841;
  bool useDynamicIp = false;
  std::string password;
  std::string ddnsAddress;
  int ddnsPort = 1800;
  std::string dvrName;
};

class MainWindow : public skin::SkinnedDialog {
  Q_OBJECT

 public:
  // `audioDevice` replaces the sound card (tests); by default the viewer's device is used,
  // which plays silently where there is no sound card.
  explicit MainWindow(const CommandLine& commandLine, std::unique_ptr<audio::AudioDevice> audioDevice = nullptr,
                      QWidget* parent = nullptr);
  ~MainWindow() override;

  // --- Commands (main_window_commands.cpp) ---
  // Every command of the window: buttons, menu items, accelerators. Ids that are no command
  // (Enter, a single click on the icon, the strip, the position slider) do nothing.
  void OnCommand(int id);
  // Enabled and checked states of the buttons from the command rules.
  void UpdateCommandStates();
  // The rules for the items of a menu that is about to open.
  void UpdateMenuStates(QMenu* menu);
  // Private messages from the sliders, the video window and the network client.
  void OnWindowMessage(uint32_t message, intptr_t wParam, intptr_t lParam);
  // Ends a running AVI capture.
  void StopAviCapture();

  // --- Menus (main_window_menus.cpp) ---
  // The menu of the current mode (Player: "Viewer(Play16ch)", Client: "Viewer(Net)").
  QMenu* ContextMenu() const;
  // The one menu action of a command, or nullptr for a command without a menu item.
  QAction* Action(int id) const;

  // --- Modes and sources ---
  void EnterPlayerMode();
  void EnterClientMode();
  // Opens a recording file as the command line and dropped files do; with `disk`, a
  // recorder's disk (Open Disk).
  void OpenRecording(const std::string& path, bool disk = false);
  // The current source, if one is open, closes (the Close command) and the title shows what
  // is left: before another is opened.
  void CloseOpenSource();
  // Files dropped on the window: the first is played, in Player mode.
  void DropFiles(const std::vector<std::string>& paths);
  // The connect button and the Client menu's item show "Disconnect" while a session runs.
  void ShowConnectButton(bool sessionRuns);
  void SetTitleLabel(const QString& text);
  // The position slider's range for the open source: 0..(size / block size), 0..0 for 0 or
  // 1 byte.
  void SetPositionRange(bool redraw);

  // --- Layout (main_window_layout.cpp) ---
  // Lays the window out; with `resize` the window first becomes (width + 5) x (height + 100),
  // centred on the screen.
  void Layout(bool resize, int width, int height);
  void Maximise();
  void Restore();
  skin::BitmapButton* Button(int id) const;
  QWidget* Control(int id) const;
  int Mode() const { return statusStrip->displayMode(); }
  // The resize corner is being dragged.
  bool ResizeDragging() const { return resizeDragging_; }

  // --- Timers (main_window_timers.cpp) ---
  // Every second: the layout after the window system resized the window.
  void OnLayoutTick();
  // Every 300 ms: the status, a key for the recorder, the buttons' states.
  void OnStatusTick();
  // Every 40 ms: the status, and a picture for a live AVI capture at low speed.
  void OnAviTick();

  // --- Life cycle (main_window.cpp) ---
  // Settings between the profile file and their holders.
  void LoadSettings();
  void SaveSettings();
  // The remembered values as the window, the engine and the video window hold them now.
  Settings CurrentSettings() const;
  // Where the settings live.
  const std::string& SettingsPath() const { return settingsPath_; }
  // Every way out (Escape, Alt+F4, Exit, the close button, the icon's double-click) in one
  // order: end an AVI capture, stop, disconnect, save the settings, end. A second way out
  // does nothing.
  void ShutDown();

  // The controls.
  skin::BitmapSlider* volumeSlider = nullptr;
  skin::BitmapSlider* positionSlider = nullptr;
  StatusStrip* statusStrip = nullptr;
  skin::TransparentLabel* titleLabel = nullptr;
  std::map<int, skin::BitmapButton*> buttons;
  display::VideoWindow* videoWindow = nullptr;
  QMenu* mainMenu = nullptr;
  QMenu* playerMenu = nullptr;
  QMenu* clientMenu = nullptr;
  // One action per command that has a menu item; the two menus share the common ones.
  std::map<int, QAction*> menuActions;

  std::unique_ptr<engine::PlaybackEngine> engine;
  skin::QtWindowMessageSink messageSink{this};

  // Held while the program runs; saved at shut-down.
  std::string captureFolder;
  std::string recordingFolder;
  bool alwaysOnTop = false;
  RecorderLogin login;

  // The window's geometry.
  engine::Rect videoRect{0, 0, 640, 448};
  QRect restoreRect;
  WindowState windowState = WindowState::Normal;

  // "/IP:" and "/PORT:" of the command line, connected on the first timer tick.
  std::string cmdLineAddress, cmdLinePort;
  bool cmdLineConnectPending = false;

  // The full text behind the title label, which shows it shortened to fit.
  QString titleText;
  // Set once the window has ended, so that a second way out does nothing.
  bool ended = false;
  // A local recording the user started and has not stopped: when it ends on its own, a write
  // failed, and the user hears why.
  bool watchedRecording = false;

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
  // Start-up, in order (main_window.cpp).
  void Initialise(const CommandLine& commandLine);
  void CreateControls();       // main_window_layout.cpp
  void SkinControls();         // main_window_layout.cpp
  void CreateMenus();          // main_window_menus.cpp
  void CreateAccelerators();   // main_window_menus.cpp
  void StartTimers();          // main_window_timers.cpp
  void UpdateStatus(bool aviTick);
  // Local recordings and AVI captures whose writes failed: stopped, and said
  // (main_window_commands.cpp).
  void WatchWrites();
  void CommandLineConnect();

  // The three periodic timers, named by what their ticks do.
  QTimer layoutTimer_, statusTimer_, aviTimer_;
  // Where the settings live; read at start-up, written at shut-down.
  std::string settingsPath_;
  // The settings as read at start and as applied, to tell at exit what the user changed.
  SettingsBaseline settingsBaseline_;
  // Dragging the resize corner; the pointer's offset from the bottom-right corner.
  bool resizeDragging_ = false;
  QPoint resizeOffset_;
  // A left press on the body that becomes a move of the window once the mouse moves.
  bool bodyPressPending_ = false;
  QPoint bodyPressPoint_;
  // The first layout is done: size changes from then on re-lay out on the layout tick.
  bool layoutDone_ = false;
  bool relayoutPending_ = false;
};

}  // namespace orvane::ui
