// The main window's life cycle: the start-up steps in order, the settings, the one shut-down
// order, the modes and sources, and the window system's events other than the mouse.
#include "ui/main_window.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <vector>

#include "engine/playback_engine.h"
#include "ui/command_ids.h"
#include "ui/skin/skin_bitmaps.h"
#include "ui/viewer_audio_device.h"

namespace orvane::ui {
namespace {

// What this build decodes: KQ_KQT3 video (format 5) and A-law sound (format 5), 16 channels
// of 16 kHz, 16-bit sound.
constexpr int kVideoFormat = 5;
constexpr int kAudioFormat = 5;
constexpr int kChannelCount = 16;
constexpr int kAudioSampleRate = 16000;
constexpr int kAudioSampleWidth = 16;

}  // namespace

MainWindow::MainWindow(const CommandLine& commandLine, std::unique_ptr<audio::AudioDevice> audioDevice,
                       QWidget* parent)
    : skin::SkinnedDialog(parent) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  settingsPath_ = SettingsFilePath();
  // The video window is a child of this window; the engine draws into it from its threads and
  // is destroyed (with its threads) before the children are.
  videoWindow = new display::VideoWindow(this);
  if (!audioDevice) audioDevice = std::make_unique<ViewerAudioDevice>();
  engine = std::make_unique<engine::PlaybackEngine>(videoWindow, std::move(audioDevice));
  Initialise(commandLine);
}

MainWindow::~MainWindow() {
  // The threads stop before the window they draw into goes.
  if (engine) {
    engine->Stop();
    engine->Disconnect();
  }
  engine.reset();
}

void MainWindow::Initialise(const CommandLine& commandLine) {
  // 1. Controls. (There is no system menu on a window without a caption; About is in the
  // context menus.)
  CreateControls();
  // 2. Icons and dropped files.
  setWindowIcon(skin::ApplicationIcon());
  setAcceptDrops(true);
  setMouseTracking(true);
  // 3. Skin.
  SetDragByBody(true);
  SetFrameBitmap(290);
  // 4. Menus and keys.
  CreateMenus();
  CreateAccelerators();
  // 5. Buttons and sliders.
  SkinControls();
  // 6. Title and command states.
  setWindowTitle(kTitle);
  UpdateCommandStates();
  // 7. Status strip.
  statusStrip->SetBitmap(skin::SkinBitmap(320));
  // 8. The engine, which creates the video window and opens the sound device.
  engine->Initialise(&messageSink, engine::Rect{0, 0, videoRect.right - videoRect.left, videoRect.bottom - videoRect.top},
                     kVideoFormat, kAudioFormat, kChannelCount, kAudioSampleRate, kAudioSampleWidth);
  engine->SetLabelFont(16, 0, 500, 0, "Arial");
  engine->SetTextColour(engine::Colour{0xFF, 0xFF, 0x80});
  engine->SetOutlineColour(engine::Colour{0, 0, 0});
  // 9. Settings.
  LoadSettings();
  volumeSlider->SetPosition(engine->GetVolume());
  SetTitleLabel(kTitleLabelText);
  SetCornerEllipse(12, 12);
  // 10. The window for a 640 x 448 video area, centred.
  Layout(true, videoRect.right - videoRect.left, videoRect.bottom - videoRect.top);
  // 11. Timers.
  StartTimers();
  // 12. Player mode.
  OnCommand(ID_MODE_PLAYER);
  // 13. A file named on the command line; a failed open shows nothing.
  if (!commandLine.file.empty()) OpenRecording(commandLine.file);
  // 14. No AVI capture.
  engine->captureActive.store(0);
  engine->lowSpeedAnswer.store(avi::LowSpeedAnswer::No);
  // 15. "/IP:" and "/PORT:" connect on the first timer tick.
  cmdLineAddress = commandLine.address;
  cmdLinePort = commandLine.port;
  cmdLineConnectPending = commandLine.connectPending;
}

void MainWindow::LoadSettings() {
  const Settings s = LoadSettingsFile(settingsPath_);
  recordingFolder = s.recordingFolder;
  captureFolder = s.captureFolder;
  alwaysOnTop = s.alwaysOnTop != 0;
  engine->SetShowTime(s.showTime);
  engine->SetRepeat(s.repeat);
  engine->SetTimeFormat(s.timeFormat.c_str());
  engine->SetVolume(static_cast<uint16_t>(std::clamp(s.volume, 0, 65535)));
  engine->SetMute(s.mute);
  login.dvrAddress = s.dvrAddress;
  login.dvrPort = s.dvrPort;
  login.useDynamicIp = s.useDynamicIp != 0;
  engine->SetUseDirectDraw(s.useDirectDraw);
  engine->SetAutoReconnect(s.autoReconnect);
  // A negative time-out cannot be meant; it would wrap to weeks.
  const int32_t timeout = s.timeoutSeconds >= 0 ? s.timeoutSeconds : Settings::Defaults().timeoutSeconds;
  engine->SetTimeout(static_cast<uint32_t>(std::min<int64_t>(int64_t{timeout} * 1000, UINT32_MAX)));
  login.ddnsAddress = s.ddnsAddress;
  login.ddnsPort = s.ddnsPort;
  login.dvrName = s.dvrName;
  net::mouseRemoteMode.store(s.mouseRemoteMode);
  settingsBaseline_.asRead = s;
  settingsBaseline_.asApplied = CurrentSettings();
}

Settings MainWindow::CurrentSettings() const {
  Settings s;
  s.captureFolder = captureFolder;
  s.recordingFolder = recordingFolder;
  s.alwaysOnTop = alwaysOnTop ? 1 : 0;
  s.showTime = engine->GetShowTime();
  s.repeat = engine->GetRepeat();
  s.timeFormat = engine->GetTimeFormat();
  s.volume = engine->GetVolume();
  s.mute = engine->GetMute();
  s.dvrAddress = login.dvrAddress;
  s.dvrPort = login.dvrPort;
  s.useDynamicIp = login.useDynamicIp ? 1 : 0;
  s.useDirectDraw = engine->GetUseDirectDraw();
  s.autoReconnect = engine->GetAutoReconnect();
  s.timeoutSeconds = static_cast<int32_t>(engine->GetTimeout() / 1000);
  s.ddnsAddress = login.ddnsAddress;
  s.ddnsPort = login.ddnsPort;
  s.dvrName = login.dvrName;
  s.mouseRemoteMode = net::mouseRemoteMode.load();
  return s;
}

void MainWindow::SaveSettings() { SaveSettingsFile(settingsPath_, CurrentSettings(), &settingsBaseline_); }

void MainWindow::ShutDown() {
  if (ended) return;
  // A capture still running is finished, so that its file is complete.
  if (engine->captureActive.load() != 0) StopAviCapture();
  engine->Stop();
  engine->Disconnect();
  SaveSettings();
  ended = true;
  layoutTimer_.stop();
  statusTimer_.stop();
  aviTimer_.stop();
  done(0);
}

void MainWindow::SetTitleLabel(const QString& text) {
  titleText = text;
  // A long path keeps its end, the file's name, in view.
  titleLabel->setText(titleLabel->fontMetrics().elidedText(text, Qt::ElideLeft, titleLabel->width()));
  titleLabel->setToolTip(titleLabel->text() == text ? QString() : text);
}

void MainWindow::SetPositionRange(bool redraw) {
  const uint64_t size = engine->GetSize();
  const uint64_t blocks = size <= 1 ? 0 : size / stream::kBlockSize;
  positionSlider->SetRange(0, static_cast<int>(std::min<uint64_t>(blocks, INT32_MAX)), redraw);
}

void MainWindow::OpenRecording(const std::string& path, bool disk) {
  engine->SetSpeed(1.0);
  engine->OpenSource(path, disk ? 1 : 0);
  SetPositionRange(false);
  // A file that did not open leaves nothing open, whatever played before: the title says so.
  SetTitleLabel(engine->IsSourceOpen() ? QString::fromStdString(engine->GetSourcePath()) : kTitleLabelText);
  update();
}

void MainWindow::CloseOpenSource() {
  if (!engine->IsSourceOpen()) return;
  OnCommand(ID_CLOSE_SOURCE);
  SetTitleLabel(QString::fromLocal8Bit(engine->GetSourcePath()));
}

void MainWindow::EnterPlayerMode() {
  engine->SetMode(engine::kModePlayer, -1);
  statusStrip->SetDisplayMode(engine::kModePlayer);
  SetTitleLabel(kTitleLabelText);
  engine->SetSplit(16, 0);
  Layout(false, 0, 0);
}

void MainWindow::EnterClientMode() {
  engine->SetMode(engine::kModeClient, -1);
  statusStrip->SetDisplayMode(engine::kModeClient);
  SetTitleLabel(kTitleLabelText);
  engine->SetSplit(1, 0);
  Layout(false, 0, 0);
}

void MainWindow::DropFiles(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  if (Mode() != engine::kModePlayer) EnterPlayerMode();
  // Only the first file of several is played.
  CloseOpenSource();
  OpenRecording(paths.front());
}

void MainWindow::reject() { ShutDown(); }

// Enter does nothing: the window has no default button.
void MainWindow::accept() {}

void MainWindow::closeEvent(QCloseEvent* e) {
  ShutDown();
  e->accept();
}

bool MainWindow::event(QEvent* e) {
  const auto type = static_cast<uint32_t>(e->type());
  if (type == skin::MSG_SLIDER_TRACK || type == skin::MSG_SLIDER_SET || type == platform::MSG_DVR_STATUS ||
      type == platform::MSG_SERVER_CLOSED || type == platform::MSG_LOGIN_REJECTED ||
      type == platform::MSG_SPLIT_CHANGED) {
    if (const auto* m = skin::WindowMessageEvent::From(e, type)) {
      OnWindowMessage(m->message(), m->wParam(), m->lParam());
      return true;
    }
  }
  return skin::SkinnedDialog::event(e);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* e) {
  std::vector<std::string> paths;
  for (const QUrl& url : e->mimeData()->urls()) {
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  }
  if (paths.empty()) return;
  e->acceptProposedAction();
  DropFiles(paths);
}

}  // namespace orvane::ui
