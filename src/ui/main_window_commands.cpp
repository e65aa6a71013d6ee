// The commands of the main window that are not its own: transport, files, splits, dialogs,
// the connection and the recorder's keys, local recording, still capture, Save AVI, and the
// private messages of the sliders, the video window and the network client.
#include "engine/playback_engine.h"
#include "platform/socket.h"

#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include "ui/command_ids.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/command_rules.h"
#include "ui/dialogs/compressor_dialog.h"
#include "ui/dialogs/disk_select_dialog.h"
#include "ui/dialogs/file_naming.h"
#include "ui/dialogs/go_to_time_dialog.h"
#include "ui/dialogs/login_dialog.h"
#include "ui/dialogs/network_options_dialog.h"
#include "ui/dialogs/options_dialog.h"
#include "ui/dialogs/save_avi.h"
#include "ui/dialogs/user_prompts.h"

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

 private:
  MainWindow& w_;
};

// The address the recorder is reached at: dotted text as typed, else the first IPv4 address
// of the name; a name that does not resolve gives 0.0.0.0, which the client never connects to.
std::string ResolveRecorderAddress(const std::string& typed) {
  const std::string text = typed.substr(0, LoginDialog::kMaxAddressLength);
  std::string dotted;
  return platform::ResolveIpv4(text, &dotted) ? dotted : std::string("0.0.0.0");
}

}  // namespace

void MainWindow::RunCommand(int id) {
  const int key = DvrKeyFor(id);
  if (key >= 0) {
    engine->SendRemoteKey(key);
    return;
  }
  switch (id) {
    case ID_OPEN_FILE: {
      const QString path = Prompts().AskOpenFile(this, QStringLiteral("Open"), kOpenFilter);
      if (path.isEmpty()) return;
      if (engine->IsSourceOpen()) {
        RunCommand(ID_CLOSE_SOURCE);
        SetTitleLabel(FromLocal8(engine->GetSourcePath()));
      }
      OpenRecording(Local8(path));
      break;
    }
    case ID_OPEN_DISK: {
      DiskSelectDialog dialog(this);
      if (dialog.exec() != QDialog::Accepted) return;
      if (engine->IsSourceOpen()) {
        RunCommand(ID_CLOSE_SOURCE);
        SetTitleLabel(FromLocal8(engine->GetSourcePath()));
      }
      // An empty path (no drive listed) fails to open without a word.
      OpenRecording(dialog.SelectedPath(), 1);
      break;
    }
    case ID_CLOSE_SOURCE:
      engine->Stop();
      engine->Disconnect();
      engine->Display().Clear();
      positionSlider->SetRange(0, 0, false);
      SetTitleLabel(kTitleLabelText);
      update();
      break;
    case ID_GO_TO_TIME: {
      GoToTimeRange range;
      if (!engine->IsSourceOpen() || !FindGoToTimeRange(*engine, &range)) return;
      GoToTimeDialog dialog(range, this);
      if (dialog.exec() != QDialog::Accepted) return;
      SeekToTime(*engine, dialog.Time());
      break;
    }
    case ID_SHOW_TIME:
      engine->SetShowTime(engine->GetShowTime() != 0 ? 0 : 1);
      break;
    case ID_ALWAYS_ON_TOP:
      alwaysOnTop = alwaysOnTop != 0 ? 0 : 1;
      // The layout applies the flag and keeps the window where and as large as it is.
      Layout(false, 0, 0);
      break;
    case ID_PLAY:
      engine->Play(1.0);
      break;
    case ID_PLAY_REVERSE:
      engine->PlayReverse(1.0);
      break;
    case ID_PAUSE:
      engine->Pause();
      break;
    case ID_FAST_FORWARD:
      engine->FastForward();
      break;
    case ID_FAST_REWIND:
      engine->FastReverse();
      break;
    case ID_NEXT_FRAME:
      engine->StepForward();
      break;
    case ID_PREVIOUS_FRAME:
      engine->StepBackward();
      break;
    case ID_NORMAL:
      showNormal();
      stateNormal = 1;
      stateMaximised = 0;
      break;
    case ID_MAXIMIZE:
      restoreRect = geometry();
      showMaximized();
      stateMaximised = 1;
      stateNormal = 0;
      break;
    case ID_ASPECT_448:
      Layout(true, 640, 448);
      break;
    case ID_ASPECT_544:
      Layout(true, 640, 544);
      break;
    case IDC_SPLIT_1:
      engine->SetSplit(1, -1);
      break;
    case ID_SPLIT_4:
      engine->SetSplit(4, -1);
      break;
    case ID_SPLIT_9:
      engine->SetSplit(9, -1);
      break;
    case ID_SPLIT_16:
      engine->SetSplit(16, -1);
      break;
    case ID_OPTIONS: {
      OptionsValues v;
      v.showTime = engine->GetShowTime();
      v.captureFolder = FromLocal8(captureFolder);
      v.alwaysOnTop = alwaysOnTop;
      v.repeat = engine->GetRepeat();
      v.timeFormat = FromLocal8(engine->GetTimeFormat());
      v.useDirectDraw = engine->GetUseDirectDraw();
      OptionsDialog dialog(v, this);
      if (dialog.exec() != QDialog::Accepted) return;
      const OptionsValues& r = dialog.Values();
      engine->SetShowTime(r.showTime);
      alwaysOnTop = r.alwaysOnTop;
      captureFolder = Local8(r.captureFolder);
      engine->SetRepeat(r.repeat);
      engine->SetTimeFormat(Local8(r.timeFormat).c_str());
      engine->SetUseDirectDraw(r.useDirectDraw);
      Layout(false, 0, 0);
      break;
    }
    case ID_NETWORK_OPTIONS: {
      NetworkOptionsValues v;
      v.alwaysOnTop = alwaysOnTop;
      v.autoReconnect = engine->GetAutoReconnect();
      v.useDirectDraw = engine->GetUseDirectDraw();
      v.ddnsAddress = FromLocal8(ddnsAddress);
      v.ddnsPort = static_cast<uint32_t>(ddnsPort);
      v.recordingFolder = FromLocal8(recordingFolder);
      v.timeoutSeconds = engine->GetTimeout() / 1000;
      v.mouseRemoteMode = net::mouseRemoteMode.load();
      NetworkOptionsDialog dialog(v, this);
      if (dialog.exec() != QDialog::Accepted) return;
      const NetworkOptionsValues& r = dialog.Values();
      alwaysOnTop = r.alwaysOnTop;
      engine->SetAutoReconnect(r.autoReconnect);
      engine->SetUseDirectDraw(r.useDirectDraw);
      ddnsAddress = Local8(r.ddnsAddress);
      ddnsPort = static_cast<int>(r.ddnsPort);
      recordingFolder = Local8(r.recordingFolder);
      engine->SetTimeout(r.timeoutSeconds * 1000);
      Layout(false, 0, 0);
      net::mouseRemoteMode.store(r.mouseRemoteMode);
      break;
    }
    case ID_APP_ABOUT: {
      AboutDialog dialog(this);
      dialog.exec();
      break;
    }
    case ID_CONNECT: {
      auto* button = Button(ID_CONNECT);
      if (engine->HasThread()) {
        engine->Disconnect();
        button->SetBitmap(kConnectBitmap, true);
        button->SetTooltip(QStringLiteral("Connect"));
        button->update();
        statusStrip->update();
        break;
      }
      LoginValues v;
      v.directAddress = FromLocal8(dvrAddress);
      v.port = static_cast<uint32_t>(dvrPort);
      v.useDynamicIp = useDynamicIp;
      v.dvrName = FromLocal8(dvrName);
      LoginDialog dialog(v, this);
      if (dialog.exec() != QDialog::Accepted) return;
      const LoginValues& r = dialog.Values();
      dvrAddress = Local8(r.addressBox);
      dvrPort = static_cast<int>(r.port);
      useDynamicIp = r.useDynamicIp;
      password = Local8(r.password);
      dvrName = Local8(r.dvrName);
      {
        WaitCursor wait;
        if (useDynamicIp == 0) {
          engine->Connect(ResolveRecorderAddress(dvrAddress), static_cast<uint16_t>(dvrPort), 0, password);
        } else {
          engine->ConnectViaDynamicIp(ddnsAddress, static_cast<uint16_t>(ddnsPort), dvrName, password);
        }
        button->SetBitmap(kDisconnectBitmap, true);
        button->SetTooltip(QStringLiteral("Disconnect"));
        button->update();
      }
      statusStrip->update();
      break;
    }
    case ID_START_LOCAL_RECORDING: {
      const std::string path = JoinFolderAndName(recordingFolder, LocalRecordingName(LocalTimeNow()));
      CreateFolderOneLevel(recordingFolder);
      engine->StartRecording(path);
      break;
    }
    case ID_STOP_LOCAL_RECORDING:
      engine->StopRecording();
      break;
    case IDC_STILL_CAPTURE: {
      WaitCursor wait;
      CreateFolderOneLevel(captureFolder);
      engine->CaptureStill(JoinFolderAndName(captureFolder, StillCaptureName(LocalTimeNow())));
      break;
    }
    case IDC_SAVE_AVI: {
      WindowSaveAviUi ui(*this);
      // The writer asks for the compressor while it opens the file, inside this call.
      DialogCompressorChooser chooser(this);
      engine->AviWriter().SetCompressorChooser(&chooser);
      SaveAvi(*engine, ui).OnSaveAvi();
      engine->AviWriter().SetCompressorChooser(nullptr);
      break;
    }
    case ID_MUTE:
      engine->SetMute(engine->GetMute() != 0 ? 0 : 1);
      Button(ID_MUTE)->SetCheck(engine->GetMute() != 0);
      break;
    default:
      break;
  }
}

namespace {
CommandContext ContextOf(const MainWindow& w) {
  const engine::PlaybackEngine& e = *w.engine;
  CommandContext c;
  c.mode = e.GetMode();
  c.sourceOpen = e.IsSourceOpen();
  c.playState = e.GetState();
  c.connected = e.IsConnected();
  c.recording = e.IsRecording();
  c.showTime = e.GetShowTime();
  c.alwaysOnTop = w.alwaysOnTop;
  c.mute = e.GetMute();
  c.normal = w.stateNormal != 0;
  c.maximised = w.stateMaximised != 0;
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
  if (connectAction != nullptr)
    connectAction->setText(engine->HasThread() ? QStringLiteral("Disconnect") : QStringLiteral("&Connect..."));
}

void MainWindow::OnWindowMessage(uint32_t message, intptr_t wParam, intptr_t lParam) {
  const auto resetConnectButton = [this] {
    auto* button = Button(ID_CONNECT);
    button->SetBitmap(kConnectBitmap, true);
    button->SetTooltip(QStringLiteral("Connect"));
    button->update();
  };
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
        resetConnectButton();
        statusStrip->update();
        Prompts().Inform(this, QStringLiteral("Disconnected by server."));
      }
      break;
    case platform::MSG_LOGIN_REJECTED:
      // A rejection that arrives after the user disconnected has nothing left to end.
      if (engine->HasThread() && engine->GetMode() == engine::kModeClient) {
        engine->Disconnect();
        resetConnectButton();
        Prompts().Inform(this, QStringLiteral("Incorrect password."));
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

void MainWindow::StopAviCapture() {
  WindowSaveAviUi ui(*this);
  SaveAvi(*engine, ui).StopCapture();
}

}  // namespace orvane::ui
