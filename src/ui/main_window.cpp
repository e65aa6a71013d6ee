#include "engine/playback_engine.h"

#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QShortcut>
#include <QUrl>
#include <algorithm>
#include <vector>

#include "platform/message_box.h"
#include "ui/command_ids.h"
#include "ui/layout_table.h"
#include "ui/skin/skin_bitmaps.h"
#include "ui/viewer_audio_device.h"

namespace orvane::ui {
namespace {

struct ButtonSpec {
  int id;
  int bitmap;
  const char* tooltip;
  skin::ButtonKind kind;
  bool masked = true;
};

using skin::ButtonKind;

// The buttons, their strips and tooltips. Mode buttons and mute are check boxes.
const ButtonSpec kButtons[] = {
    {IDC_WINDOW_ICON, 285, "", ButtonKind::Push},
    {IDC_MINIMIZE, 261, "Minimize", ButtonKind::Push, false},
    {IDC_CLOSE, 264, "E&xit\tAlt+F4", ButtonKind::Push, false},
    {ID_MODE_PLAYER, 359, "Player", ButtonKind::CheckBox},
    {ID_MODE_CLIENT, 360, "Viewer", ButtonKind::CheckBox},
    {ID_OPEN_FILE, 281, "Open", ButtonKind::Push},
    {ID_PLAY, 200, "Play", ButtonKind::Push},
    {ID_PAUSE, 227, "Pause", ButtonKind::Push},
    {ID_FAST_FORWARD, 231, "Fast Forward", ButtonKind::Push},
    {ID_FAST_REWIND, 230, "Fast Rewind", ButtonKind::Push},
    {ID_NEXT_FRAME, 236, "Next Frame", ButtonKind::Push},
    {ID_PREVIOUS_FRAME, 237, "Previous Frame", ButtonKind::Push},
    {ID_PLAY_REVERSE, 282, "Play Reverse", ButtonKind::Push},
    {IDC_STILL_CAPTURE, 242, "Still Capture", ButtonKind::Push},
    {IDC_SAVE_AVI, 374, "Save AVI", ButtonKind::Push},
    {ID_MUTE, 371, "Mute On/Off", ButtonKind::CheckBox},
    {IDC_SPLIT_1, 300, "Split 1", ButtonKind::Push},
    {ID_SPLIT_4, 245, "Split 4", ButtonKind::Push},
    {ID_SPLIT_9, 248, "Split 9", ButtonKind::Push},
    {ID_SPLIT_16, 251, "Split 16", ButtonKind::Push},
    {ID_CONNECT, 306, "Connect", ButtonKind::Push},
    {ID_DVR_PAUSE, 227, "Pause", ButtonKind::Push},
    {ID_DVR_REWIND, 230, "Rewind", ButtonKind::Push},
    {ID_DVR_PLAY, 200, "Play", ButtonKind::Push},
    {ID_DVR_FAST_FORWARD, 231, "Fast Forward", ButtonKind::Push},
    {ID_DVR_STOP, 326, "Stop", ButtonKind::Push},
    {ID_DVR_RECORD, 316, "Record", ButtonKind::Push},
    {ID_DVR_CHANNEL_1, 308, "Channel 1", ButtonKind::Push},
    {ID_DVR_CHANNEL_9, 368, "Channel 9", ButtonKind::Push},
    {ID_DVR_SPLIT_4, 245, "Split 4", ButtonKind::Push},
    {ID_DVR_SPLIT_9, 248, "Split 9", ButtonKind::Push},
    {ID_DVR_SPLIT_16, 251, "Split 16", ButtonKind::Push},
    {ID_DVR_MENU, 312, "Menu", ButtonKind::Push},
    {ID_DVR_UP, 313, "Up", ButtonKind::Push},
    {ID_DVR_DOWN, 314, "Down", ButtonKind::Push},
    {ID_DVR_SELECT, 315, "Select", ButtonKind::Push},
};

// A tooltip shows a menu text as a person reads it: no mnemonic marks, the key after a gap.
QString TooltipText(const char* text) {
  QString t = QString::fromUtf8(text);
  t.remove(QLatin1Char('&'));
  t.replace(QLatin1Char('\t'), QLatin1String("  "));
  return t;
}

// The build's codec tags and their indexes.
struct Tag {
  const char* name;
  int index;
};
constexpr Tag kVideoTags[] = {{"KQ_KQ4", 0},  {"KQ_KQ9", 1},   {"KQ_KQN", 2},  {"KQ_KQT", 3},
                              {"KQ_KQT2", 4}, {"KQ_KQT3", 5}, {"KQ_KQC", 6}};
constexpr Tag kAudioTags[] = {{"KQ_UPCM8", 1},  {"KQ_SPCM8", 2}, {"KQ_UPCM16", 3},
                              {"KQ_SPCM16", 4}, {"KQ_ALAW", 5},  {"KQ_MLAW", 6}};
constexpr const char* kBuildVideoTag = "KQ_KQT3";
constexpr const char* kBuildAudioTag = "KQ_ALAW";

template <size_t N>
int FindTag(const Tag (&table)[N], const char* name) {
  for (const Tag& t : table) {
    if (std::string_view(t.name) == name) return t.index;
  }
  return -1;
}

// Menu items: an id (0 for a separator, -1 for the start of a sub-menu, -2 for its end).
struct MenuItem {
  int id;
  const char* text;
};

const MenuItem kPlayerMenu[] = {
    {ID_MODE_PLAYER, "Player(&P)"},
    {ID_MODE_CLIENT, "Client(&L)"},
    {0, nullptr},
    {ID_OPEN_FILE, "&Open File...\tCtrl+O"},
    {ID_OPEN_DISK, "Open &Disk..."},
    {ID_CLOSE_SOURCE, "Close"},
    {ID_GO_TO_TIME, "&Go to Time...\tCtrl+G"},
    {0, nullptr},
    {ID_SHOW_TIME, "Show &Time"},
    {ID_ALWAYS_ON_TOP, "Always on top"},
    {0, nullptr},
    {-1, "Playback"},
    {ID_PLAY, "Play"},
    {ID_PLAY_REVERSE, "Play Reverse"},
    {ID_PAUSE, "Pause"},
    {ID_FAST_FORWARD, "Fast Forward"},
    {ID_FAST_REWIND, "Fast Rewind"},
    {ID_NEXT_FRAME, "Next Frame"},
    {ID_PREVIOUS_FRAME, "Previous Frame"},
    {-2, nullptr},
    {0, nullptr},
    {ID_NORMAL, "Normal"},
    {ID_MAXIMIZE, "Maximize"},
    {-1, "Aspect Ratio"},
    {ID_ASPECT_448, "640 x 448"},
    {ID_ASPECT_544, "640 x 544"},
    {-2, nullptr},
    {-1, "Split Mode"},
    {IDC_SPLIT_1, "Split 1"},
    {ID_SPLIT_4, "Split 4"},
    {ID_SPLIT_9, "Split 9"},
    {ID_SPLIT_16, "Split 16"},
    {-2, nullptr},
    {0, nullptr},
    {ID_OPTIONS, "O&ptions..."},
    {ID_APP_ABOUT, "&About Viewer\tF10"},
    {0, nullptr},
    {ID_EXIT, "E&xit\tAlt+F4"},
};

const MenuItem kClientMenu[] = {
    {ID_MODE_PLAYER, "Player(&P)"},
    {ID_MODE_CLIENT, "Client(&L)"},
    {0, nullptr},
    {ID_CONNECT, "&Connect..."},
    {0, nullptr},
    {-1, "Dvr Control"},
    {ID_DVR_PAUSE, "Pause"},
    {ID_DVR_REWIND, "Rewind"},
    {ID_DVR_PLAY, "Play"},
    {ID_DVR_FAST_FORWARD, "Fast Forward"},
    {ID_DVR_STOP, "Stop"},
    {ID_DVR_RECORD, "Record"},
    {0, nullptr},
    {ID_DVR_CHANNEL_1, "Channel 1"},
    {ID_DVR_CHANNEL_9, "Channel 9"},
    {ID_DVR_SPLIT_4, "Split 4"},
    {ID_DVR_SPLIT_9, "Split 9"},
    {ID_DVR_SPLIT_16, "Split 16"},
    {0, nullptr},
    {ID_DVR_MENU, "Menu"},
    {ID_DVR_UP, "Up"},
    {ID_DVR_DOWN, "Down"},
    {ID_DVR_SELECT, "Select"},
    {-2, nullptr},
    {-1, "Local Recording"},
    {ID_START_LOCAL_RECORDING, "Start Local Recording"},
    {ID_STOP_LOCAL_RECORDING, "Stop Local Recording"},
    {-2, nullptr},
    {0, nullptr},
    {ID_ALWAYS_ON_TOP, "Always on top"},
    {ID_NORMAL, "Normal"},
    {ID_MAXIMIZE, "Maximize"},
    {-1, "Aspect Ratio"},
    {ID_ASPECT_448, "640 x 448"},
    {ID_ASPECT_544, "640 x 544"},
    {-2, nullptr},
    {0, nullptr},
    {ID_NETWORK_OPTIONS, "O&ptions..."},
    {ID_APP_ABOUT, "&About Viewer\tF10"},
    {0, nullptr},
    {ID_EXIT, "E&xit\tAlt+F4"},
};

// Keyboard accelerators: key, command.
struct Accelerator {
  const char* key;
  int id;
};
const Accelerator kAccelerators[] = {
    {"Ctrl+C", ID_CLOSE_SOURCE}, {"Ctrl+F", ID_NORMAL},   {"Ctrl+N", ID_NEXT_FRAME}, {"Ctrl+O", ID_OPEN_FILE},
    {"Ctrl+V", ID_PREVIOUS_FRAME}, {"Ctrl+P", ID_PAUSE}, {"F10", ID_APP_ABOUT}, {"Ctrl+G", ID_GO_TO_TIME},
};

}  // namespace

MainWindow::MainWindow(const CommandLine& commandLine, std::unique_ptr<audio::AudioDevice> audioDevice,
                       QWidget* parent)
    : skin::SkinnedDialog(parent) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  settingsPath = SettingsFilePath();
  cmdLineFile = commandLine.file;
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

void MainWindow::CreateControls() {
  volumeSlider = new skin::BitmapSlider(this, IDC_VOLUME_SLIDER);
  positionSlider = new skin::BitmapSlider(this, IDC_POSITION_SLIDER);
  statusStrip = new StatusStrip(this);
  titleLabel = new skin::TransparentLabel(this);
  titleLabel->resize(134, 17);
  for (const ButtonSpec& b : kButtons) {
    auto* button = new skin::BitmapButton(this, b.kind);
    buttons[b.id] = button;
    const int id = b.id;
    connect(button, &skin::BitmapButton::clicked, this, [this, id] { OnCommand(id); });
  }
  connect(buttons[IDC_WINDOW_ICON], &skin::BitmapButton::doubleClicked, this,
          [this] { OnCommand(ID_WINDOW_ICON_DOUBLE_CLICK); });
}

void MainWindow::CreateMenus() {
  mainMenu = new QMenu(this);
  auto build = [this](QMenu* top, const MenuItem* items, size_t count) {
    QMenu* current = top;
    for (size_t i = 0; i < count; ++i) {
      const MenuItem& item = items[i];
      if (item.id == 0) {
        current->addSeparator();
      } else if (item.id == -1) {
        current = top->addMenu(QString::fromUtf8(item.text));
        connect(current, &QMenu::aboutToShow, this, [this, current] { UpdateMenuStates(current); });
      } else if (item.id == -2) {
        current = top;
      } else {
        QAction* a = current->addAction(QString::fromUtf8(item.text));
        const int id = item.id;
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
        menuActions.emplace(id, a);
        if (top == clientMenu && id == ID_CONNECT) connectAction = a;
      }
    }
    connect(top, &QMenu::aboutToShow, this, [this, top] { UpdateMenuStates(top); });
  };
  playerMenu = mainMenu->addMenu("Viewer(Play16ch)");
  clientMenu = mainMenu->addMenu("Viewer(Net)");
  build(playerMenu, kPlayerMenu, std::size(kPlayerMenu));
  build(clientMenu, kClientMenu, std::size(kClientMenu));
}

void MainWindow::CreateAccelerators() {
  for (const Accelerator& a : kAccelerators) {
    auto* s = new QShortcut(QKeySequence(QString::fromLatin1(a.key)), this);
    const int id = a.id;
    connect(s, &QShortcut::activated, this, [this, id] { OnCommand(id); });
  }
  // Alt+F4 normally reaches us as the window system's close request; where nothing manages
  // the window (a bare X server) it is handled here.
  auto* altF4 = new QShortcut(QKeySequence(QStringLiteral("Alt+F4")), this);
  connect(altF4, &QShortcut::activated, this, [this] { close(); });
}

void MainWindow::Initialise(const CommandLine& commandLine) {
  // 1. Controls.
  CreateControls();
  // 2. There is no system menu on a window without a caption; About is in the context menus.
  // 3. Icons and dropped files.
  applicationIcon = skin::ApplicationIcon();
  setWindowIcon(applicationIcon);
  setAcceptDrops(true);
  setMouseTracking(true);
  // 4. Skin.
  SetDragByBody(true);
  SetFrameBitmap(290);
  // 5. Menus and keys.
  CreateMenus();
  CreateAccelerators();
  // 6. Buttons and sliders.
  for (const ButtonSpec& b : kButtons) {
    skin::BitmapButton* button = buttons[b.id];
    button->SetBitmap(b.bitmap, b.masked);
    button->SetTooltip(TooltipText(b.tooltip));
  }
  volumeSlider->SetTrackBitmaps(277, 276, true, 0xFF00FF);
  volumeSlider->SetThumbBitmaps(275, 278, true, 0xFF00FF);
  volumeSlider->SetMargins(4, 1, 4, 0);
  volumeSlider->SetRange(0, 65535);
  volumeSlider->SetTooltip("Volume");
  positionSlider->SetProgressMode(true);
  positionSlider->SetTrackBitmaps(215, 216, false, 0xFF00FF);
  positionSlider->SetThumbBitmaps(218, 217, true, 0xFF00FF);
  positionSlider->SetRange(0, 0);
  buttons[ID_SPLIT_9]->hide();
  buttons[ID_SPLIT_16]->hide();
  // 7. Title and command states.
  setWindowTitle(kTitle);
  UpdateCommandStates();
  // 8. Status strip.
  statusStrip->SetBitmap(skin::SkinBitmap(320));
  // 9. Codecs of this build.
  videoFormatIndex = FindTag(kVideoTags, kBuildVideoTag);
  if (videoFormatIndex < 0) {
    platform::ShowMessage("Unkown Video Format");
    videoFormatIndex = 0;
  }
  audioFormatIndex = FindTag(kAudioTags, kBuildAudioTag);
  if (audioFormatIndex < 0) {
    platform::ShowMessage("Unkown Audio Format");
    audioFormatIndex = 0;
  }
  channelCount = 16;
  audioSampleRate = 16000;
  audioSampleWidth = 16;
  // 10. The engine, which creates the video window and opens the sound device.
  engine->Initialise(&messageSink, engine::Rect{0, 0, videoRect.right - videoRect.left, videoRect.bottom - videoRect.top},
                     videoFormatIndex, audioFormatIndex, channelCount, audioSampleRate, audioSampleWidth);
  engine->SetLabelFont(16, 0, 500, 0, "Arial");
  engine->SetTextColour(engine::Colour{0xFF, 0xFF, 0x80});
  engine->SetOutlineColour(engine::Colour{0, 0, 0});
  // 11. Settings.
  LoadSettings();
  // 12.
  volumeSlider->SetPosition(engine->GetVolume());
  SetTitleLabel(kTitleLabelText);
  SetCornerEllipse(12, 12);
  // 13. The window for a 640 x 448 video area, centred.
  Layout(true, videoRect.right - videoRect.left, videoRect.bottom - videoRect.top);
  // 14. Timers.
  connect(&timer3, &QTimer::timeout, this, [this] { OnTimer(3); });
  connect(&timer4, &QTimer::timeout, this, [this] { OnTimer(4); });
  connect(&timer5, &QTimer::timeout, this, [this] { OnTimer(5); });
  timer3.start(1000);
  timer4.start(300);
  timer5.start(40);
  // 15.
  OnCommand(ID_MODE_PLAYER);
  // 16. A file named on the command line; a failed open shows nothing.
  if (!cmdLineFile.empty()) OpenRecording(cmdLineFile);
  // 17. No AVI capture.
  engine->captureActive.store(0);
  engine->lowSpeedAnswer.store(avi::LowSpeedAnswer::No);
  // 18. "/IP:" and "/PORT:" connect on the first timer tick.
  cmdLineAddress = commandLine.address;
  cmdLinePort = commandLine.port;
  cmdLineConnectPending = commandLine.connectPending;
}

void MainWindow::LoadSettings() {
  const Settings s = LoadSettingsFile(settingsPath);
  recordingFolder = s.recordingFolder;
  captureFolder = s.captureFolder;
  alwaysOnTop = s.alwaysOnTop != 0 ? 1 : 0;
  engine->SetShowTime(s.showTime);
  engine->SetRepeat(s.repeat);
  engine->SetTimeFormat(s.timeFormat.c_str());
  engine->SetVolume(static_cast<uint16_t>(std::clamp(s.volume, 0, 65535)));
  engine->SetMute(s.mute);
  dvrAddress = s.dvrAddress;
  dvrPort = s.dvrPort;
  useDynamicIp = s.useDynamicIp != 0 ? 1 : 0;
  engine->SetUseDirectDraw(s.useDirectDraw);
  engine->SetAutoReconnect(s.autoReconnect);
  // A negative time-out cannot be meant; it would wrap to weeks.
  const int32_t timeout = s.timeoutSeconds >= 0 ? s.timeoutSeconds : Settings::Defaults().timeoutSeconds;
  engine->SetTimeout(static_cast<uint32_t>(std::min<int64_t>(int64_t{timeout} * 1000, UINT32_MAX)));
  ddnsAddress = s.ddnsAddress;
  ddnsPort = s.ddnsPort;
  dvrName = s.dvrName;
  net::mouseRemoteMode.store(s.mouseRemoteMode);
}

void MainWindow::SaveSettings() {
  Settings s;
  s.captureFolder = captureFolder;
  s.recordingFolder = recordingFolder;
  s.alwaysOnTop = alwaysOnTop;
  s.showTime = engine->GetShowTime();
  s.repeat = engine->GetRepeat();
  s.timeFormat = engine->GetTimeFormat();
  s.volume = engine->GetVolume();
  s.mute = engine->GetMute();
  s.dvrAddress = dvrAddress;
  s.dvrPort = dvrPort;
  s.useDynamicIp = useDynamicIp;
  s.useDirectDraw = engine->GetUseDirectDraw();
  s.autoReconnect = engine->GetAutoReconnect();
  s.timeoutSeconds = static_cast<int32_t>(engine->GetTimeout() / 1000);
  s.ddnsAddress = ddnsAddress;
  s.ddnsPort = ddnsPort;
  s.dvrName = dvrName;
  s.mouseRemoteMode = net::mouseRemoteMode.load();
  SaveSettingsFile(settingsPath, s);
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

void MainWindow::OpenRecording(const std::string& path, int disk) {
  engine->SetSpeed(1.0);
  engine->OpenSource(path, disk);
  SetPositionRange(false);
  SetTitleLabel(QString::fromStdString(engine->GetSourcePath()));
  update();
}

void MainWindow::Layout(bool resizing, int width, int height) {
  QRect r = geometry();
  if (resizing) {
    const Size window = WindowForVideo(width, height);
    QScreen* s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    const QRect screenRect = s != nullptr ? s->geometry() : QRect(0, 0, 1024, 768);
    r = QRect(screenRect.x() + (screenRect.width() - window.width) / 2,
              screenRect.y() + (screenRect.height() - window.height) / 2, window.width, window.height);
    setGeometry(r);
  }
  const Size video = VideoForWindow(r.width(), r.height());
  videoRect = engine::Rect{r.left(), r.top(), r.left() + video.width, r.top() + video.height};
  // Always on top, without moving or resizing. Changing a window's flags hides it.
  const bool onTop = alwaysOnTop != 0;
  if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop) {
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (wasVisible) show();
  }
  videoWindow->setGeometry(kVideoLeft, kVideoTop, video.width, video.height);
  titleLabel->show();
  const auto placed =
      PlaceControls(engine->GetMode(), r.width(), r.height(), [this](int id) {
        QWidget* w = Control(id);
        return w != nullptr ? Size{w->width(), w->height()} : Size{};
      });
  for (const Placement& p : placed) {
    QWidget* w = Control(p.id);
    if (w == nullptr) continue;
    if (!p.visible) {
      w->hide();
      continue;
    }
    w->setGeometry(p.x, p.y, p.width, p.height);
    w->show();
  }
  update();
  if (resizing) restoreRect = geometry();
  layoutDone = 1;
}

skin::BitmapButton* MainWindow::Button(int id) const {
  const auto it = buttons.find(id);
  return it != buttons.end() ? it->second : nullptr;
}

QWidget* MainWindow::Control(int id) const {
  switch (id) {
    case IDC_VOLUME_SLIDER:
      return volumeSlider;
    case IDC_POSITION_SLIDER:
      return positionSlider;
    case IDC_STATUS_STRIP:
      return statusStrip;
    case IDC_TITLE_LABEL:
      return titleLabel;
    default:
      return Button(id);
  }
}

QMenu* MainWindow::ContextMenu() const { return Mode() == engine::kModePlayer ? playerMenu : clientMenu; }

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

void MainWindow::OnCommand(int id) {
  switch (id) {
    case ID_MODE_PLAYER:
      EnterPlayerMode();
      break;
    case ID_MODE_CLIENT:
      EnterClientMode();
      break;
    case IDC_MINIMIZE:
      // The state bytes stay as they are.
      showMinimized();
      break;
    case ID_EXIT:
      ShutDown();
      return;
    case IDC_CLOSE:
      CloseButton();
      return;
    case ID_WINDOW_ICON_DOUBLE_CLICK:
      IconDoubleClick();
      return;
    case IDC_WINDOW_ICON:     // a single click on the icon does nothing
    case IDOK_ENTER:          // nor does Enter
    case IDC_STATUS_STRIP:    // nor clicks on the strip
    case IDC_POSITION_SLIDER:  // or the position slider
      return;
    default:
      RunCommand(id);
      break;
  }
  if (!ended) UpdateCommandStates();
}

void MainWindow::Finish() {
  ended = true;
  timer3.stop();
  timer4.stop();
  timer5.stop();
  done(0);
}

void MainWindow::ShutDown() {
  if (ended) return;
  SaveSettings();
  engine->Stop();
  engine->Disconnect();
  Finish();
}

void MainWindow::CloseButton() {
  if (ended) return;
  if (engine->captureActive.load() != 0) StopAviCapture();
  engine->Stop();
  engine->Disconnect();
  SaveSettings();
  Finish();
}

void MainWindow::IconDoubleClick() {
  if (ended) return;
  engine->Stop();
  engine->Disconnect();
  SaveSettings();
  Finish();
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

void MainWindow::mousePressEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  if (e->button() == Qt::RightButton) {
    // The picture's own clicks (a right click may go to the recorder) open no menu, even when
    // the video window lets them through to us.
    if (!videoWindow->geometry().contains(p)) ContextMenu()->popup(e->globalPosition().toPoint());
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  if (p.x() > width() - kResizeCorner && p.y() > height() - kResizeCorner) {
    // Qt keeps the mouse with this window while the button is held.
    dragOffsetX = width() - p.x();
    dragOffsetY = height() - p.y();
    resizeDragging = 1;
    return;
  }
  // The window starts to follow the mouse only once it moves: a window system that takes the
  // pointer for a move at the press would swallow the second click of a double-click.
  bodyPressPending = true;
  bodyPressPoint = e->globalPosition().toPoint();
}

void MainWindow::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  const bool corner = p.x() > width() - kResizeCorner && p.y() > height() - kResizeCorner;
  if (corner || resizeDragging) {
    setCursor(Qt::SizeFDiagCursor);
  } else {
    unsetCursor();
  }
  if (resizeDragging) {
    resize(std::max(p.x() + dragOffsetX, kMinimumWindow.width), std::max(p.y() + dragOffsetY, kMinimumWindow.height));
    Layout(false, 0, 0);
    return;
  }
  if (bodyPressPending && (e->buttons() & Qt::LeftButton) &&
      (e->globalPosition().toPoint() - bodyPressPoint).manhattanLength() >= QApplication::startDragDistance()) {
    bodyPressPending = false;
    BeginBodyDrag(e);
  }
  skin::SkinnedDialog::mouseMoveEvent(e);
}

void MainWindow::mouseReleaseEvent(QMouseEvent* e) {
  skin::SkinnedDialog::mouseReleaseEvent(e);
  resizeDragging = 0;
  bodyPressPending = false;
}

void MainWindow::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  QScreen* s = screen();
  const int screenWidth = s != nullptr ? s->geometry().width() : 0;
  if (width() < screenWidth) {
    restoreRect = geometry();
    showMaximized();
    stateMaximised = 1;
    stateNormal = 0;
  } else {
    showNormal();
    stateMaximised = 0;
    stateNormal = 1;
  }
}

void MainWindow::resizeEvent(QResizeEvent* e) {
  skin::SkinnedDialog::resizeEvent(e);
  if (layoutDone) relayoutPending = 1;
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

void MainWindow::DropFiles(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  if (Mode() != engine::kModePlayer) EnterPlayerMode();
  // Only the first file of several is played.
  if (engine->IsSourceOpen()) {
    OnCommand(ID_CLOSE_SOURCE);
    SetTitleLabel(QString::fromStdString(engine->GetSourcePath()));
  }
  OpenRecording(paths.front());
}

}  // namespace orvane::ui
