// The commands of the main window that are not its own: transport, files, splits, dialogs,
// the recorder's keys, and the private messages. Not built yet: every command is accepted
// and does nothing, and the buttons only follow the mode.
#include "engine/playback_engine.h"

#include "ui/command_ids.h"
#include "ui/main_window.h"

namespace orvane::ui {

void MainWindow::RunCommand(int id) {
  switch (id) {
    default:
      break;
  }
}

void MainWindow::UpdateCommandStates() {
  const bool player = engine->GetMode() == engine::kModePlayer;
  if (auto* b = Button(ID_MODE_PLAYER)) b->SetCheck(player);
  if (auto* b = Button(ID_MODE_CLIENT)) b->SetCheck(!player);
}

void MainWindow::UpdateMenuStates(QMenu*) {}

void MainWindow::OnWindowMessage(uint32_t message, intptr_t, intptr_t) {
  switch (message) {
    default:
      break;
  }
}

void MainWindow::StopAviCapture() {}

}  // namespace orvane::ui
