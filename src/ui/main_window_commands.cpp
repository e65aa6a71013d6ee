// The main window's command table and what each command does: modes, files, transport,
// splits, window states, dialogs, the connection and the recorder's keys, local recording,
// still capture, Save AVI and the ways out; then the enable and check states, and the private
// messages of the sliders, the video window and the network client.
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/playback_engine.h"
#include "platform/socket.h"
#include "ui/command_ids.h"
#include "ui/command_table.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/compressor_dialog.h"
#include "ui/dialogs/disk_select_dialog.h"
#include "ui/dialogs/file_naming.h"
#include "ui/dialogs/go_to_time_dialog.h"
#include "ui/dialogs/login_dialog.h"
#include "ui/dialogs/network_options_dialog.h"
#include "ui/dialogs/options_dialog.h"
#include "ui/dialogs/save_avi.h"
#include "ui/dialogs/user_prompts.h"
#include "ui/export_command.h"
#include "ui/recording_overview.h"

namespace orvane::ui {

namespace {

constexpr int kConnectBitmap = 306;
constexpr int kDisconnectBitmap = 333;
constexpr int kSaveAviBitmap = 374;
constexpr int kStopAviBitmap = 376;
// Recordings are named ".QRF", but files copied from elsewhere often are not in capitals.
const QString kOpenFilter = QStringLiteral("All Files (*);;QRF File Format (*.QRF *.qrf)");
const QString kAviFilter = QStringLiteral("AVI Files (*.avi)");

std::string Local8(const QString& text) { return text.toLocal8Bit().toStdString(); }
QString FromLocal8(const std::string& text) { return QString::fromLocal8Bit(text); }

// The wait cursor for as long as the object lives.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// Save AVI's questions and its button, on this window.
class WindowSaveAviUi final : public SaveAviUi {
 public:
  explicit WindowSaveAviUi(MainWindow& window) : w_(window) {}
  bool AskAviPath(const std::string& suggested, std::string* path) override {
    const QString chosen = Prompts().AskSaveFile(&w_, FromLocal8(suggested), kAviFilter, QStringLiteral("avi"));
    *path = Local8(chosen);
    return !chosen.isEmpty();
  }
  bool AskLowSpeed() override { return Prompts().AskYesNo(&w_, QStringLiteral("Internet low speed?")); }
  void ShowExporting(bool exporting) override {
    if (auto* b = w_.Button(IDC_SAVE_AVI)) {
      b->SetBitmap(exporting ? kStopAviBitmap : kSaveAviBitmap, true);
      b->SetTooltip(exporting ? QStringLiteral("Stop AVI") : QStringLiteral("Save AVI"));
      b->update();
    }
  }
  void ClearExportDrawnMask() override { w_.videoWindow->ClearExportDrawnMask(); }
  void ShowFailure(const std::string& text) override { Prompts().Warn(&w_, FromLocal8(text)); }

 private:
  MainWindow& w_;
};

// The address the recorder is reached at, dotted or a name, as typed. A name is looked up by
// the network client's thread: a resolver that waits for a server must not freeze the window.
std::string RecorderAddress(const std::string& typed) { return typed.substr(0, LoginDialog::kMaxAddressLength); }

// --- What the commands do. ---

void OpenFile(MainWindow& w) {
  const QString path = Prompts().AskOpenFile(&w, QStringLiteral("Open"), kOpenFilter);
  if (path.isEmpty()) return;
  w.CloseOpenSource();
  w.OpenRecording(Local8(path));
}

void OpenDisk(MainWindow& w) {
  DiskSelectDialog dialog(&w);
  if (dialog.exec() != QDialog::Accepted) return;
  w.CloseOpenSource();
  // An empty path (no drive listed) fails to open without a word.
  w.OpenRecording(dialog.SelectedPath(), true);
}

void CloseSource(MainWindow& w) {
  w.engine->Stop();
  w.engine->Disconnect();
  w.engine->Display().Clear();
  w.positionSlider->SetRange(0, 0, false);
  w.SetTitleLabel(kTitleLabelText);
  w.update();
}

void GoToTime(MainWindow& w) {
  engine::PlaybackEngine& e = *w.engine;
  if (!e.IsSourceOpen()) return;
  stream::FrameTime shown;
  const bool hasShown = e.GetFrameTime(&shown) != 0;
  GoToTimeRange range;
  if (!FindGoToTimeRange(e.Source(), hasShown ? &shown : nullptr, &range)) return;
  GoToTimeDialog dialog(range, &w);
  if (dialog.exec() != QDialog::Accepted) return;
  uint64_t position = 0;
  if (FindTimePosition(e.Source(), dialog.Time(), &position)) e.Seek(position);
}

void ToggleAlwaysOnTop(MainWindow& w) {
  w.alwaysOnTop = !w.alwaysOnTop;
  // The layout applies the flag and keeps the window where and as large as it is.
  w.Layout(false, 0, 0);
}

void Options(MainWindow& w) {
  engine::PlaybackEngine& e = *w.engine;
  OptionsValues v;
  v.showTime = e.GetShowTime();
  v.captureFolder = FromLocal8(w.captureFolder);
  v.alwaysOnTop = w.alwaysOnTop ? 1 : 0;
  v.repeat = e.GetRepeat();
  v.timeFormat = FromLocal8(e.GetTimeFormat());
  v.useDirectDraw = e.GetUseDirectDraw();
  v.presentation = w.videoWindow->PresentationText();
  OptionsDialog dialog(v, &w);
  if (dialog.exec() != QDialog::Accepted) return;
  const OptionsValues& r = dialog.Values();
  e.SetShowTime(r.showTime);
  w.alwaysOnTop = r.alwaysOnTop != 0;
  w.captureFolder = Local8(r.captureFolder);
  e.SetRepeat(r.repeat);
  e.SetTimeFormat(Local8(r.timeFormat).c_str());
  e.SetUseDirectDraw(r.useDirectDraw);
  w.Layout(false, 0, 0);
}

void NetworkOptions(MainWindow& w) {
  engine::PlaybackEngine& e = *w.engine;
  NetworkOptionsValues v;
  v.alwaysOnTop = w.alwaysOnTop ? 1 : 0;
  v.autoReconnect = e.GetAutoReconnect();
  v.useDirectDraw = e.GetUseDirectDraw();
  v.presentation = w.videoWindow->PresentationText();
  v.ddnsAddress = FromLocal8(w.login.ddnsAddress);
  v.ddnsPort = static_cast<uint32_t>(w.login.ddnsPort);
  v.recordingFolder = FromLocal8(w.recordingFolder);
  v.timeoutSeconds = e.GetTimeout() / 1000;
  v.mouseRemoteMode = net::mouseRemoteMode.load();
  NetworkOptionsDialog dialog(v, &w);
  if (dialog.exec() != QDialog::Accepted) return;
  const NetworkOptionsValues& r = dialog.Values();
  w.alwaysOnTop = r.alwaysOnTop != 0;
  e.SetAutoReconnect(r.autoReconnect);
  e.SetUseDirectDraw(r.useDirectDraw);
  w.login.ddnsAddress = Local8(r.ddnsAddress);
  w.login.ddnsPort = static_cast<int>(r.ddnsPort);
  w.recordingFolder = Local8(r.recordingFolder);
  e.SetTimeout(r.timeoutSeconds * 1000);
  w.Layout(false, 0, 0);
  net::mouseRemoteMode.store(r.mouseRemoteMode);
}

void About(MainWindow& w) {
  AboutDialog dialog(&w);
  dialog.SetPresentation(w.videoWindow->PresentationText());
  dialog.exec();
}

// Connect when no session runs (the Login dialog first), disconnect otherwise.
void ConnectOrDisconnect(MainWindow& w) {
  engine::PlaybackEngine& e = *w.engine;
  if (e.HasThread()) {
    e.Disconnect();
    w.ShowConnectButton(false);
    w.statusStrip->update();
    return;
  }
  RecorderLogin& login = w.login;
  LoginValues v;
  v.directAddress = FromLocal8(login.dvrAddress);
  v.port = static_cast<uint32_t>(login.dvrPort);
  v.useDynamicIp = login.useDynamicIp ? 1 : 0;
  v.dvrName = FromLocal8(login.dvrName);
  LoginDialog dialog(v, &w);
  if (dialog.exec() != QDialog::Accepted) return;
  const LoginValues& r = dialog.Values();
  login.dvrAddress = Local8(r.addressBox);
  login.dvrPort = static_cast<int>(r.port);
  login.useDynamicIp = r.useDynamicIp != 0;
  login.password = Local8(r.password);
  login.dvrName = Local8(r.dvrName);
  {
    WaitCursor wait;
    if (!login.useDynamicIp) {
      e.Connect(RecorderAddress(login.dvrAddress), static_cast<uint16_t>(login.dvrPort), login.password);
    } else {
      e.ConnectViaDynamicIp(login.ddnsAddress, static_cast<uint16_t>(login.ddnsPort), login.dvrName, login.password);
    }
    w.ShowConnectButton(true);
  }
  w.statusStrip->update();
}

void StartLocalRecording(MainWindow& w) {
  const std::string path = JoinFolderAndName(w.recordingFolder, LocalRecordingName(LocalTimeNow()));
  CreateFolderOneLevel(w.recordingFolder);
  std::string error;
  if (w.engine->StartRecording(path, &error) == 0) {
    Prompts().Warn(&w, FromLocal8("Cannot start the local recording " + path + ": " + error + "."));
  } else {
    w.watchedRecording = true;
  }
}

void StopLocalRecording(MainWindow& w) {
  w.watchedRecording = false;
  w.engine->StopRecording();
}

void StillCapture(MainWindow& w) {
  const std::string path = JoinFolderAndName(w.captureFolder, StillCaptureName(LocalTimeNow()));
  bool saved = false;
  int error = 0;
  {
    WaitCursor wait;
    CreateFolderOneLevel(w.captureFolder);
    errno = 0;
    saved = w.engine->CaptureStill(path);
    error = errno != 0 ? errno : EIO;
  }
  if (!saved) Prompts().Warn(&w, FromLocal8("Cannot save the still picture " + path + ": " + std::strerror(error) + "."));
}

void SaveAviButton(MainWindow& w) {
  WindowSaveAviUi ui(w);
  // The writer asks for the compressor while it opens the file, inside this call.
  DialogCompressorChooser chooser(&w);
  w.engine->AviWriter().SetCompressorChooser(&chooser);
  SaveAvi(*w.engine, ui).OnSaveAvi();
  w.engine->AviWriter().SetCompressorChooser(nullptr);
}

void ToggleMute(MainWindow& w) {
  w.engine->SetMute(w.engine->GetMute() != 0 ? 0 : 1);
  w.Button(ID_MUTE)->SetCheck(w.engine->GetMute() != 0);
}

template <int kSplit>
void Split(MainWindow& w) {
  w.engine->SetSplit(kSplit, -1);
}

using namespace rules;

// Every command, in the order of the ids. Texts are the menu items' texts.
const Command kCommands[] = {
    {ID_APP_ABOUT, "&About Viewer\tF10", About, nullptr, "F10"},
    {ID_SHOW_TIME, "Show &Time",
     [](MainWindow& w) { w.engine->SetShowTime(w.engine->GetShowTime() != 0 ? 0 : 1); }, ShowTimeChecked},
    {ID_NORMAL, "Normal", [](MainWindow& w) { w.Restore(); }, NormalChecked, "Ctrl+F"},
    {ID_OPEN_FILE, "&Open File...\tCtrl+O", OpenFile, nullptr, "Ctrl+O"},
    {ID_EXIT, "E&xit\tAlt+F4", [](MainWindow& w) { w.ShutDown(); }, nullptr},
    {ID_MUTE, nullptr, ToggleMute, MuteChecked},
    {ID_PLAY, "Play", [](MainWindow& w) { w.engine->Play(1.0); }, WhenPlaybackRuns},
    {ID_PAUSE, "Pause", [](MainWindow& w) { w.engine->Pause(); }, WhenPlaybackRuns, "Ctrl+P"},
    {ID_FAST_FORWARD, "Fast Forward", [](MainWindow& w) { w.engine->FastForward(); }, WhenPlaybackRuns},
    {ID_FAST_REWIND, "Fast Rewind", [](MainWindow& w) { w.engine->FastReverse(); }, WhenPlaybackRuns},
    {ID_NEXT_FRAME, "Next Frame", [](MainWindow& w) { w.engine->StepForward(); }, WhenPlaybackRuns, "Ctrl+N"},
    {ID_PREVIOUS_FRAME, "Previous Frame", [](MainWindow& w) { w.engine->StepBackward(); }, WhenPlaybackRuns,
     "Ctrl+V"},
    {ID_SPLIT_4, "Split 4", Split<4>, nullptr},
    {ID_SPLIT_9, "Split 9", Split<9>, nullptr},
    {ID_SPLIT_16, "Split 16", Split<16>, nullptr},
    {ID_OPTIONS, "O&ptions...", Options, nullptr},
    {ID_PLAY_REVERSE, "Play Reverse", [](MainWindow& w) { w.engine->PlayReverse(1.0); }, WhenPlaybackRuns},
    {ID_ALWAYS_ON_TOP, "Always on top", ToggleAlwaysOnTop, AlwaysOnTopChecked},
    {ID_ASPECT_448, "640 x 448", [](MainWindow& w) { w.Layout(true, 640, 448); }, Aspect448Checked},
    {ID_ASPECT_544, "640 x 544", [](MainWindow& w) { w.Layout(true, 640, 544); }, Aspect544Checked},
    {ID_MAXIMIZE, "Maximize", [](MainWindow& w) { w.Maximise(); }, MaximisedChecked},
    {ID_CLOSE_SOURCE, "Close", CloseSource, WhenSourceOpen, "Ctrl+C"},
    {ID_OPEN_DISK, "Open &Disk...", OpenDisk, nullptr},
    {ID_CONNECT, "&Connect...", ConnectOrDisconnect, nullptr},
    {ID_DVR_PAUSE, "Pause", nullptr, WhenConnected, nullptr, 9},
    {ID_DVR_REWIND, "Rewind", nullptr, WhenConnected, nullptr, 7},
    {ID_DVR_PLAY, "Play", nullptr, WhenConnected, nullptr, 11},
    {ID_DVR_FAST_FORWARD, "Fast Forward", nullptr, WhenConnected, nullptr, 10},
    {ID_DVR_STOP, "Stop", nullptr, WhenConnected, nullptr, 8},
    {ID_DVR_RECORD, "Record", nullptr, WhenConnected, nullptr, 6},
    {ID_DVR_SPLIT_16, "Split 16", nullptr, WhenConnected, nullptr, 132},
    {ID_DVR_CHANNEL_1, "Channel 1", nullptr, WhenConnected, nullptr, 1},
    {ID_DVR_CHANNEL_9, "Channel 9", nullptr, WhenConnected, nullptr, 2},
    {ID_DVR_SPLIT_4, "Split 4", nullptr, WhenConnected, nullptr, 3},
    {ID_DVR_SPLIT_9, "Split 9", nullptr, WhenConnected, nullptr, 4},
    {ID_DVR_MENU, "Menu", nullptr, WhenConnected, nullptr, 12},
    {ID_DVR_UP, "Up", nullptr, WhenConnected, nullptr, 13},
    {ID_DVR_DOWN, "Down", nullptr, WhenConnected, nullptr, 14},
    {ID_DVR_SELECT, "Select", nullptr, WhenConnected, nullptr, 15},
    {ID_MODE_PLAYER, "Player(&P)", [](MainWindow& w) { w.EnterPlayerMode(); }, PlayerModeChecked},
    {ID_MODE_CLIENT, "Client(&L)", [](MainWindow& w) { w.EnterClientMode(); }, ClientModeChecked},
    {ID_NETWORK_OPTIONS, "O&ptions...", NetworkOptions, nullptr},
    {ID_START_LOCAL_RECORDING, "Start Local Recording", StartLocalRecording, WhenConnectedAndNotRecording},
    {ID_STOP_LOCAL_RECORDING, "Stop Local Recording", StopLocalRecording, WhenRecording},
    {ID_GO_TO_TIME, "&Go to Time...\tCtrl+G", GoToTime, WhenSourcePlaying, "Ctrl+G"},
    // The overview surveys the open source; like Go to Time it needs one.
    {ID_RECORDING_OVERVIEW, "Recording &Overview...\tCtrl+T", [](MainWindow& w) { ShowRecordingOverview(&w, *w.engine); },
     WhenSourcePlaying, "Ctrl+T"},
    // A span of several channels as evidence, from the open source.
    {ID_EXPORT, "&Export...\tCtrl+E", [](MainWindow& w) { ShowExportDialog(&w, *w.engine, w.captureFolder); },
     WhenSourcePlaying, "Ctrl+E"},
    // Buttons of their own.
    {IDC_STILL_CAPTURE, nullptr, StillCapture, nullptr},
    {IDC_SAVE_AVI, nullptr, SaveAviButton, nullptr},
    // The state stays as it is.
    {IDC_MINIMIZE, nullptr, [](MainWindow& w) { w.showMinimized(); }, nullptr},
    {IDC_CLOSE, nullptr, [](MainWindow& w) { w.ShutDown(); }, nullptr},
    {ID_WINDOW_ICON_DOUBLE_CLICK, nullptr, [](MainWindow& w) { w.ShutDown(); }, nullptr},
    {IDC_SPLIT_1, "Split 1", Split<1>, nullptr},
};

}  // namespace

std::span<const Command> CommandTable() { return kCommands; }

const Command* FindCommand(int id) {
  const auto it = std::find_if(std::begin(kCommands), std::end(kCommands), [id](const Command& c) { return c.id == id; });
  return it != std::end(kCommands) ? &*it : nullptr;
}

CommandState RuleFor(int id, const CommandContext& c) {
  const Command* command = FindCommand(id);
  return command != nullptr && command->rule != nullptr ? command->rule(c) : CommandState{};
}

void MainWindow::OnCommand(int id) {
  const Command* command = FindCommand(id);
  if (command == nullptr) return;  // a control's own id: Enter, the icon's single click, ...
  if (command->dvrKey >= 0) {
    engine->SendRemoteKey(command->dvrKey);
  } else {
    command->run(*this);
  }
  if (!ended) UpdateCommandStates();
}

void MainWindow::ShowConnectButton(bool sessionRuns) {
  auto* button = Button(ID_CONNECT);
  button->SetBitmap(sessionRuns ? kDisconnectBitmap : kConnectBitmap, true);
  button->SetTooltip(sessionRuns ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
  button->update();
}

namespace {
CommandContext ContextOf(const MainWindow& w) {
  const engine::PlaybackEngine& e = *w.engine;
  CommandContext c;
  c.mode = e.GetMode();
  c.sourceOpen = e.IsSourceOpen();
  c.playState = e.GetState();
  c.connected = e.IsConnected() != 0;
  c.recording = e.IsRecording() != 0;
  c.showTime = e.GetShowTime() != 0;
  c.alwaysOnTop = w.alwaysOnTop;
  c.mute = e.GetMute() != 0;
  c.normal = w.windowState == WindowState::Normal;
  c.maximised = w.windowState == WindowState::Maximised;
  c.videoWidth = w.videoRect.right - w.videoRect.left;
  c.videoHeight = w.videoRect.bottom - w.videoRect.top;
  return c;
}
}  // namespace

void MainWindow::UpdateCommandStates() {
  const CommandContext c = ContextOf(*this);
  for (const auto& [id, button] : buttons) {
    const CommandState s = RuleFor(id, c);
    if (button->isEnabled() != s.enabled) button->setEnabled(s.enabled);
    if (s.checked >= 0 && button->GetCheck() != (s.checked != 0)) button->SetCheck(s.checked != 0);
  }
}

void MainWindow::UpdateMenuStates(QMenu* menu) {
  const CommandContext c = ContextOf(*this);
  // The items of `menu` and of its pop-ups.
  QList<QAction*> items;
  if (menu != nullptr) {
    for (QAction* a : menu->actions()) {
      items.append(a);
      if (a->menu() != nullptr) items.append(a->menu()->actions());
    }
  }
  for (const auto& [id, action] : menuActions) {
    if (menu != nullptr && !items.contains(action)) continue;
    const CommandState s = RuleFor(id, c);
    action->setEnabled(s.enabled);
    action->setCheckable(s.checked >= 0);
    if (s.checked >= 0) action->setChecked(s.checked != 0);
  }
  if (QAction* connectAction = Action(ID_CONNECT))
    connectAction->setText(engine->HasThread() ? QStringLiteral("Disconnect") : QStringLiteral("&Connect..."));
}

void MainWindow::OnWindowMessage(uint32_t message, intptr_t wParam, intptr_t lParam) {
  switch (message) {
    case skin::MSG_SLIDER_TRACK:
      if (wParam == IDC_VOLUME_SLIDER) {
        engine->SetVolume(static_cast<uint16_t>(lParam));
      } else if (wParam == IDC_POSITION_SLIDER) {
        // Only dragging the thumb seeks; keys on the slider move the thumb alone.
        const uint64_t block = static_cast<uint64_t>(lParam);
        if (block != engine->GetPosition() / stream::kBlockSize) engine->Seek(block * stream::kBlockSize);
      }
      break;
    case skin::MSG_SLIDER_SET:
      if (wParam == IDC_VOLUME_SLIDER) engine->SetVolume(static_cast<uint16_t>(lParam));
      break;
    case platform::MSG_SERVER_CLOSED:
      // The client may have seen the socket close before this message is handled; the session
      // still runs until it is disconnected here, once.
      if (engine->HasThread() && engine->GetMode() == engine::kModeClient) {
        engine->Disconnect();
        ShowConnectButton(false);
        statusStrip->update();
        Prompts().Inform(this, QStringLiteral("Disconnected by server."));
      }
      break;
    case platform::MSG_LOGIN_REJECTED:
      // A rejection that arrives after the user disconnected has nothing left to end.
      if (engine->HasThread() && engine->GetMode() == engine::kModeClient) {
        engine->Disconnect();
        ShowConnectButton(false);
        // The message says why: only a refused password is "Incorrect password.".
        const auto failure = static_cast<net::LoginFailure>(wParam);
        const std::string name = failure == net::LoginFailure::kServiceNameNotFound ? login.ddnsAddress
                                                                                  : RecorderAddress(login.dvrAddress);
        Prompts().Inform(this, FromLocal8(net::LoginFailureMessage(failure, static_cast<int>(lParam), name)));
      }
      break;
    case platform::MSG_SPLIT_CHANGED: {
      int split = 0, page = 0;
      engine->GetSplit(&split, &page);
      engine->SetSplit(split, page);
      break;
    }
    default:
      break;  // MSG_DVR_STATUS: nothing to do
  }
}

void MainWindow::WatchWrites() {
  // A local recording that ended without the user: a write failed. What reached the disk
  // before plays; a recording that wrote nothing left no file.
  if (watchedRecording && engine->IsRecording() == 0) {
    watchedRecording = false;
    UpdateCommandStates();
    const stream::RecordingWriter& recorder = engine->Recorder();
    if (recorder.WriteFailed()) {
      std::error_code ec;
      const std::string path = recorder.Path();
      const bool kept = std::filesystem::exists(path, ec);
      Prompts().Warn(this, FromLocal8("The local recording " + path + " stopped: " + recorder.FailureReason() +
                                      (kept ? ". What was recorded until then is kept." : ". Nothing was recorded.")));
    }
  }
  // An AVI capture whose file refused a write stops now rather than filling the disk with
  // frames that are lost anyway.
  if (engine->captureActive.load() != 0 && engine->AviWriter().GetFailure() != 0) {
    WindowSaveAviUi ui(*this);
    SaveAvi(*engine, ui).StopIfFailed();
  }
}

void MainWindow::StopAviCapture() {
  WindowSaveAviUi ui(*this);
  SaveAvi(*engine, ui).StopCapture();
}

}  // namespace orvane::ui
