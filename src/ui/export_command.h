// The Export... command: opens the export dialog for the open recording, or brings the one
// already open to the front. The dialog is not modal: playback goes on while it exports.
#pragma once

#include <string>

class QWidget;

namespace orvane::engine {
class PlaybackEngine;
}

namespace orvane::ui {

void ShowExportDialog(QWidget* parent, const engine::PlaybackEngine& engine,
                      const std::string& captureFolder);

}  // namespace orvane::ui
