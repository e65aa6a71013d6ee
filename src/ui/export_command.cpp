// The core's headers come before Qt's, whose keyword macros would rewrite names in them.
// clang-format off
#include "engine/playback_engine.h"
#include "ui/export_command.h"
#include "display/export_composer.h"
#include "ui/dialogs/export_dialog.h"
// clang-format on

#include <QWidget>

namespace orvane::ui {

void ShowExportDialog(QWidget* parent, const engine::PlaybackEngine& engine,
                      const std::string& captureFolder) {
  // One export dialog at a time: a second Ctrl+E shows the one that may be exporting.
  // Found by name: the dialog class has no meta-object of its own to be told apart by.
  if (auto* open = parent->findChild<QDialog*>(QStringLiteral("ExportDialog"), Qt::FindDirectChildrenOnly)) {
    open->show();
    open->raise();
    open->activateWindow();
    return;
  }
  ExportPlan plan;
  if (!DefaultExportPlan(engine, captureFolder, &plan)) return;
  // The composer draws as the video window does and keeps no state: one serves every export.
  static display::ExportComposer composer;
  auto* dialog = new ExportDialog(plan, &composer, parent);
  dialog->setObjectName(QStringLiteral("ExportDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->show();
}

}  // namespace orvane::ui
