// The main window's three timers: 3 (1000 ms) lays out after size changes, 4 (300 ms) and
// 5 (40 ms) forward the last key to a connected recorder and keep the status strip and the
// position slider current; 5 also paces an AVI capture of the live stream. The first tick of
// any of them completes a connection asked for on the command line.
#include "engine/playback_engine.h"

#include "ui/main_window.h"

#include "ui/application.h"
#include "ui/command_ids.h"
#include "ui/key_codes.h"
#include "ui/status_text.h"

namespace orvane::ui {

void MainWindow::OnTimer(int id) {
  if (ended) return;
  if (cmdLineConnectPending) CommandLineConnect();
  if (id == 3) {
    if (relayoutPending) {
      relayoutPending = 0;
      Layout(false, 0, 0);
    }
    return;
  }
  UpdateStatus(id == 5);
  // The buttons follow the engine's state, as on every idle moment.
  if (id == 4) UpdateCommandStates();
}

void MainWindow::CommandLineConnect() {
  cmdLineConnectPending = false;
  if (Mode() != engine::kModeClient) EnterClientMode();
  dvrAddress = cmdLineAddress;
  dvrPort = LeadingNumber(cmdLinePort);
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
  // 5. The live AVI capture at low speed writes one picture per 40 ms tick.
  if (aviTick && engine->captureActive.load() != 0 && engine->lowSpeedAnswer.load() == avi::LowSpeedAnswer::Yes) engine->aviTickEvent.Set();
}

}  // namespace orvane::ui
