// The viewer's drawing for qrf export's --mosaic and --burn-time, where this build has it.
#pragma once

#include <memory>
#include <string>

#include "evidence/export_job.h"

namespace qrf {

// A composer drawing as the viewer does, or null with the reason. Starts Qt's offscreen
// platform on first use (fonts need an application object), never a display connection.
std::unique_ptr<evidence::ExportComposer> MakeExportDrawing(std::string* why);

}  // namespace qrf
