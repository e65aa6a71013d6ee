#include "ui/dialogs/save_avi.h"

#include "avi/export_rate.h"
#include "net/net_client.h"

namespace orvane::ui {

namespace {
constexpr const char* kDefaultAviName = "DVR.avi";
constexpr int kBitCount = 24;
}  // namespace

bool SaveAvi::Available() const {
  const int connection = engine_.GetConnectionState();
  return engine_.GetState() != engine::kStateStopped || connection == net::NetClient::kLoggedIn ||
         connection == net::NetClient::kServiceAnswered;
}

void SaveAvi::OnSaveAvi() {
  if (!Available()) return;
  if (Exporting()) {
    Stop();
  } else {
    Start();
  }
}

void SaveAvi::Start() {
  const bool player = engine_.GetMode() == engine::kModePlayer;
  engine_.Pause();
  const std::string suggested = engine_.lastAviPath.empty() ? kDefaultAviName : engine_.lastAviPath;
  if (!player) engine_.lowSpeedAnswer.store(ui_.AskLowSpeed() ? avi::LowSpeedAnswer::Yes : avi::LowSpeedAnswer::No);
  std::string path;
  if (!ui_.AskAviPath(suggested, &path) || path.empty()) {
    engine_.lowSpeedAnswer.store(avi::LowSpeedAnswer::No);
    engine_.Play(1.0);
    return;
  }

  // The frame holds two picture heights: a field picture shown at its display height.
  const int width = engine_.GetPictureWidth();
  const int height = engine_.GetPictureHeight();
  avi::BitmapInfoHeader format;
  format.biSize = sizeof format;
  format.biWidth = width;
  format.biHeight = 2 * height;
  format.biPlanes = 1;
  format.biBitCount = kBitCount;
  format.biSizeImage = static_cast<uint32_t>(3 * width * 2 * height);
  engine_.lastAviPath = path;
  const int rate = player ? avi::PlayerExportRate(engine_.GetBlockChannelMask(), height, engine_.GetVideoFormat(),
                                                  engine_.GetBlockGap())
                          : avi::ClientExportRate(height, engine_.lowSpeedAnswer.load());

  lastOpenStatus_ = engine_.AviWriter().Open(path, kBitCount, width, 2 * height, &format, rate);
  engine_.Play(1.0);
  if (lastOpenStatus_ != avi::AviStatus::kDone) {
    // The writer has said what went wrong, where there is something to say.
    engine_.lowSpeedAnswer.store(avi::LowSpeedAnswer::No);
    return;
  }
  engine_.captureActive.store(1);
  engine_.Display().SetExportMode(1);
  ui_.ClearExportDrawnMask();
  ui_.ShowExporting(true);
}

void SaveAvi::StopCapture() {
  if (Exporting()) Finish(false);
}

void SaveAvi::Stop() { Finish(true); }

void SaveAvi::Finish(bool showButton) {
  engine_.captureActive.store(0);
  engine_.Display().SetExportMode(0);
  engine_.lowSpeedAnswer.store(avi::LowSpeedAnswer::No);
  if (showButton) ui_.ShowExporting(false);
  // A file without a single picture is removed here.
  engine_.AviWriter().Close();
}

}  // namespace orvane::ui
