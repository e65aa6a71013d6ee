#include "ui/dialogs/save_avi.h"

#include <cstring>
#include <filesystem>

#include "avi/export_rate.h"
#include "avi/partial_file.h"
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
  // The capture is written beside the chosen name and takes it when it is complete; a device
  // or a pipe chosen as the file is written to as it is, never replaced.
  std::error_code ec;
  const bool direct = std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec);
  avi::PartialFile partial;
  int error = 0;
  if (!direct && !partial.Create(path, &error)) {
    engine_.lowSpeedAnswer.store(avi::LowSpeedAnswer::No);
    engine_.Play(1.0);
    ui_.ShowFailure("Cannot save the AVI file " + path + ": " + std::strerror(error) + ".");
    return;
  }
  const int rate = player ? avi::PlayerExportRate(engine_.GetBlockChannelMask(), height, engine_.GetVideoFormat(),
                                                  engine_.GetBlockGap())
                          : avi::ClientExportRate(height, engine_.lowSpeedAnswer.load());

  lastOpenStatus_ = engine_.AviWriter().Open(direct ? path : partial.TemporaryPath(), kBitCount, width, 2 * height,
                                             &format, rate);
  engine_.Play(1.0);
  if (lastOpenStatus_ != avi::AviStatus::kDone) {
    if (!direct) avi::PartialFile::Discard(partial.TemporaryPath());
    engine_.lowSpeedAnswer.store(avi::LowSpeedAnswer::No);
    // The writer has said what went wrong with the compressor; a file it could not make is ours
    // to tell.
    if (const int failure = engine_.AviWriter().GetFailure(); failure != 0)
      ui_.ShowFailure("Cannot save the AVI file " + path + ": " + std::strerror(failure) + ".");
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

bool SaveAvi::StopIfFailed() {
  if (!Exporting() || engine_.AviWriter().GetFailure() == 0) return false;
  Finish(true);
  return true;
}

void SaveAvi::Stop() { Finish(true); }

void SaveAvi::Finish(bool showButton) {
  engine_.captureActive.store(0);
  engine_.Display().SetExportMode(0);
  engine_.lowSpeedAnswer.store(avi::LowSpeedAnswer::No);
  if (showButton) ui_.ShowExporting(false);
  avi::AviWriter& writer = engine_.AviWriter();
  const std::string temporary = writer.GetFileName();
  const std::string& path = engine_.lastAviPath;
  auto failed = [&](int failure) {
    ui_.ShowFailure("Saving the AVI file " + path + " failed: " + std::strerror(failure) +
                    ". The capture was stopped and the incomplete file removed.");
  };
  // A write that failed is said in plain words first; what the writer has to say on closing
  // the file follows.
  const int failedBefore = writer.GetFailure();
  if (failedBefore != 0) failed(failedBefore);
  // A file without a single picture is removed here.
  writer.Close();
  if (const int failure = writer.GetFailure(); failure != 0) {
    // What was written cannot be trusted to play: none of it stays.
    if (temporary != path) avi::PartialFile::Discard(temporary);
    if (failedBefore == 0) failed(failure);
    return;
  }
  int error = 0;
  if (!temporary.empty() && temporary != path && writer.GetVideoFrames() > 0 &&
      !avi::PartialFile::Keep(temporary, path, &error)) {
    avi::PartialFile::Discard(temporary);
    ui_.ShowFailure("Cannot save the AVI file " + path + ": " + std::strerror(error) + ".");
  }
}

}  // namespace orvane::ui
