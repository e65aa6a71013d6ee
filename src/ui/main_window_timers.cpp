// The main window's three timers, named by what their ticks do:
//   layout (1000 ms)  lays the window out after the window system changed its size;
//   status (300 ms)   forwards the last key to a connected recorder, keeps the status strip
//                     and the position slider current, and sets the buttons' states;
//   AVI (40 ms)       does the status work as well, and paces an AVI capture of the live
//                     stream at low speed.
// The first tick of any of them completes a connection asked for on the command line.
#include "ui/main_window.h"

#include "engine/playback_engine.h"
#include "ui/application.h"
#include "ui/command_ids.h"
#include "ui/key_codes.h"
#include "ui/status_text.h"

namespace orvane::ui {

namespace {
constexpr int kLayoutIntervalMs = 1000;
constexpr int kStatusIntervalMs = 300;
constexpr int kAviIntervalMs = 40;
}  // namespace

void MainWindow::StartTimers() {
  connect(&layoutTimer_, &QTimer::timeout, this, [this] { OnLayoutTick(); });
  connect(&statusTimer_, &QTimer::timeout, this, [this] { OnStatusTick(); });
  connect(&aviTimer_, &QTimer::timeout, this, [this] { OnAviTick(); });
  layoutTimer_.start(kLayoutIntervalMs);
  statusTimer_.start(kStatusIntervalMs);
  aviTimer_.start(kAviIntervalMs);
}

void MainWindow::OnLayoutTick() {
  if (ended) return;
  if (cmdLineConnectPending) CommandLineConnect();
  if (relayoutPending_) {
    relayoutPending_ = false;
    Layout(false, 0, 0);
  }
}

void MainWindow::OnStatusTick() {
  if (ended) return;
  if (cmdLineConnectPending) CommandLineConnect();
  UpdateStatus(false);
  WatchWrites();
  // The buttons follow the engine's state, as on every idle moment.
  UpdateCommandStates();
}

void MainWindow::OnAviTick() {
  if (ended) return;
  if (cmdLineConnectPending) CommandLineConnect();
  UpdateStatus(true);
}

void MainWindow::CommandLineConnect() {
  cmdLineConnectPending = false;
  if (Mode() != engine::kModeClient) EnterClientMode();
  login.dvrAddress = cmdLineAddress;
  login.dvrPort = LeadingNumber(cmdLinePort);
  OnCommand(ID_CONNECT);
}

void MainWindow::UpdateStatus(bool aviTick) {
  // 1. One key per tick, and only while a worker thread can take it to the recorder; until
  // then the key waits (Enter that confirmed the Login dialog is sent once the thread runs).
  if (engine->HasThread() && lastKey != 0) {
    const int key = lastKey;
    lastKey = 0;
    const int code = DvrKeyForVirtualKey(key);
    if (code >= 0) engine->SendRemoteKey(code);
  }
  // 2. Connection state.
  const int network = engine->GetConnectionState();
  if (network != statusStrip->networkState()) {
    statusStrip->SetNetworkState(network);
    statusStrip->update();
  }
  // 3. Play state.
  const int state = engine->GetState();
  const QString stateText = QString::fromStdString(StateText(state, engine->GetSpeed()));
  statusStrip->SetPlayState(state);
  // 4. Position and time, in Player mode.
  if (engine->GetMode() == engine::kModePlayer) {
    positionSlider->SetPosition(static_cast<int>(engine->GetPosition() / stream::kBlockSize));
    stream::FrameTime t{};
    const QString timeText = engine->GetFrameTime(&t) != 0
                                 ? QString::fromStdString(stream::FrameTimeText(t, engine->GetTimeFormat()))
                                 : QStringLiteral(" ");
    positionSlider->SetTooltip(timeText);
    statusStrip->SetTexts(stateText, timeText);
    statusStrip->update();
  }
  // 5. The live AVI capture at low speed writes one picture per AVI tick.
  if (aviTick && engine->captureActive.load() != 0 && engine->lowSpeedAnswer.load() == avi::LowSpeedAnswer::Yes)
    engine->aviTickEvent.Set();
}

}  // namespace orvane::ui
