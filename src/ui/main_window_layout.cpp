// The main window's controls and where they go: the buttons with their strips and tooltips,
// the layout table applied to the window's size, the resize corner, moving the window by its
// body, and maximising and restoring.
#include "ui/main_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <algorithm>

#include "engine/playback_engine.h"
#include "ui/command_ids.h"
#include "ui/layout_table.h"

namespace orvane::ui {
namespace {

using skin::ButtonKind;

struct ButtonSpec {
  int id;
  int bitmap;
  const char* tooltip;
  ButtonKind kind;
  bool masked = true;
};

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

bool InResizeCorner(const QWidget& w, QPoint p) {
  return p.x() > w.width() - kResizeCorner && p.y() > w.height() - kResizeCorner;
}

}  // namespace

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

void MainWindow::SkinControls() {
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
  if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != alwaysOnTop) {
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, alwaysOnTop);
    if (wasVisible) show();
  }
  videoWindow->setGeometry(kVideoLeft, kVideoTop, video.width, video.height);
  titleLabel->show();
  const auto placed = PlaceControls(engine->GetMode(), r.width(), r.height(), [this](int id) {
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
  layoutDone_ = true;
}

void MainWindow::Maximise() {
  restoreRect = geometry();
  showMaximized();
  windowState = WindowState::Maximised;
}

void MainWindow::Restore() {
  showNormal();
  windowState = WindowState::Normal;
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

void MainWindow::mousePressEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  if (e->button() == Qt::RightButton) {
    // The picture's own clicks (a right click may go to the recorder) open no menu, even when
    // the video window lets them through to us.
    if (!videoWindow->geometry().contains(p)) ContextMenu()->popup(e->globalPosition().toPoint());
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  if (InResizeCorner(*this, p)) {
    // Qt keeps the mouse with this window while the button is held.
    resizeOffset_ = QPoint(width() - p.x(), height() - p.y());
    resizeDragging_ = true;
    return;
  }
  // The window starts to follow the mouse only once it moves: a window system that takes the
  // pointer for a move at the press would swallow the second click of a double-click.
  bodyPressPending_ = true;
  bodyPressPoint_ = e->globalPosition().toPoint();
}

void MainWindow::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  if (InResizeCorner(*this, p) || resizeDragging_) {
    setCursor(Qt::SizeFDiagCursor);
  } else {
    unsetCursor();
  }
  if (resizeDragging_) {
    resize(std::max(p.x() + resizeOffset_.x(), kMinimumWindow.width),
           std::max(p.y() + resizeOffset_.y(), kMinimumWindow.height));
    Layout(false, 0, 0);
    return;
  }
  if (bodyPressPending_ && (e->buttons() & Qt::LeftButton) &&
      (e->globalPosition().toPoint() - bodyPressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
    bodyPressPending_ = false;
    BeginBodyDrag(e);
  }
  skin::SkinnedDialog::mouseMoveEvent(e);
}

void MainWindow::mouseReleaseEvent(QMouseEvent* e) {
  skin::SkinnedDialog::mouseReleaseEvent(e);
  resizeDragging_ = false;
  bodyPressPending_ = false;
}

void MainWindow::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  QScreen* s = screen();
  const int screenWidth = s != nullptr ? s->geometry().width() : 0;
  if (width() < screenWidth) {
    Maximise();
  } else {
    Restore();
  }
}

void MainWindow::resizeEvent(QResizeEvent* e) {
  skin::SkinnedDialog::resizeEvent(e);
  // The window system's own size changes are laid out on the next layout tick.
  if (layoutDone_) relayoutPending_ = true;
}

}  // namespace orvane::ui
