// "Export...": the dialog starts from what the player shows, exports four channels on its own
// thread while playback goes on, and Cancel removes everything the export began.
#include "ui/dialogs/export_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>

#include "audio/discard_audio_device.h"
#include "display/export_composer.h"
#include "engine/headless_display.h"
#include "engine/playback_engine.h"
#include "support/run_command.h"
#include "support/synth_recording.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

namespace orvane::ui {
namespace {

namespace fs = std::filesystem;
using test::WaitFor;

// Runs the event loop until `condition` holds (the dialog polls its export on a timer).
template <typename F>
bool PumpUntil(F condition, int limitMs) {
  return WaitFor(
      [&] {
        QApplication::processEvents();
        return condition();
      },
      limitMs);
}

// Lists every entry under `dir` as a sorted relative path. The error_code form makes a missing
// folder give an empty list instead of throwing, since the export folder only appears once an
// export writes to it.
std::vector<std::string> Files(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(dir, ec))
    names.push_back(e.path().lexically_relative(dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

class ExportDialogTest : public ::testing::Test {
 protected:
  // Each test starts with the engine playing forward through an 8-second, four-channel recording
  // shown as a split of four.
  void SetUp() override {
    codec::encode::SynthOptions o;
    o.channels = 4;
    o.seconds = 8;
    path_ = test::Synth(dir_, "rec.QRF", o);
    engine_.Initialise(nullptr, engine::Rect{0, 0, 640, 448}, 5, 5, 16, 16000, 16);
    engine_.SetMode(engine::kModePlayer, 1);
    engine_.SetSplit(4, 0);
    ASSERT_EQ(engine_.OpenSource(path_, 0), 1);
    ASSERT_TRUE(WaitFor([&] { return engine_.GetState() == engine::kStateForward; }));
    out_ = dir_.File("Capture");
  }
  // Playback is stopped before the members are destroyed.
  void TearDown() override { engine_.Stop(); }

  // Members are destroyed in reverse order. engine_ goes before display_, which it points to, and
  // before dir_, which holds the recording it reads.
  test::TempDir dir_;
  std::string path_, out_;
  engine::HeadlessDisplay display_;
  engine::PlaybackEngine engine_{&display_, std::make_unique<audio::DiscardAudioDevice>()};
  display::ExportComposer composer_;
};

TEST_F(ExportDialogTest, ExportsFourChannelsWhilePlaybackGoesOn) {
  ExportPlan plan;
  // Mask 0x000F sets bits 0 to 3, the four channels of the page shown by the split of four.
  ASSERT_TRUE(DefaultExportPlan(engine_, out_, &plan));
  EXPECT_EQ(plan.channels, 0x000F) << "the channels of the current page of four";
  EXPECT_EQ(plan.folder, out_);
  EXPECT_EQ(plan.source.path, path_);

  ExportDialog dialog(plan, &composer_);
  // The whole recording, whatever the player had reached.
  dialog.FromBox()->setDateTime(QDateTime(QDate(2026, 1, 1), QTime(0, 0, 0), Qt::UTC));
  dialog.show();
  const uint64_t before = engine_.GetPosition();
  // The export runs on its own thread, so straight after the click it is either running or already
  // done.
  dialog.ExportButton()->click();
  EXPECT_TRUE(dialog.Runner().Running() || dialog.Runner().Finished());
  EXPECT_FALSE(dialog.ExportButton()->isEnabled()) << "one export at a time";
  ASSERT_TRUE(
      PumpUntil([&] { return dialog.Runner().Finished() && dialog.ExportButton()->isEnabled(); }, 120000));
  EXPECT_GT(engine_.GetPosition(), before) << "playback went on";
  EXPECT_NE(engine_.GetState(), engine::kStatePaused);

  const auto& result = dialog.Runner().Result();
  ASSERT_TRUE(result.ok) << result.error;
  // The progress bar is expected to stand at 1000 when the export finishes.
  EXPECT_EQ(dialog.ProgressBar()->value(), 1000);
  EXPECT_NE(dialog.StatusLabel()->text().toStdString().find("Manifest: " + result.manifestPath),
            std::string::npos)
      << dialog.StatusLabel()->text().toStdString();
  EXPECT_EQ(result.outputs.size(), 4u);
  for (const auto& o : result.outputs)
    EXPECT_EQ(o.path.rfind(out_ + "/export_2026-01-01_00-00-00/ch0", 0), 0u) << o.path;
  const test::CommandResult verify = test::RunCommand({ORVANE_QRF_PATH, "verify", result.manifestPath});
  EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
}

TEST_F(ExportDialogTest, CancelRemovesWhatItBegan) {
  ExportPlan plan;
  ASSERT_TRUE(DefaultExportPlan(engine_, out_, &plan));
  ExportDialog dialog(plan, &composer_);
  dialog.FromBox()->setDateTime(QDateTime(QDate(2026, 1, 1), QTime(0, 0, 0), Qt::UTC));
  dialog.SplitViewButton()->setChecked(true);
  dialog.NativeBox()->setChecked(true);
  dialog.show();
  dialog.ExportButton()->click();
  // Cancelled once its files are being written.
  ASSERT_TRUE(PumpUntil([&] { return !Files(out_).empty() || dialog.Runner().Finished(); }, 60000));
  // The first Cancel stops the export and leaves the dialog open; the second one closes it.
  dialog.CancelButton()->click();
  ASSERT_TRUE(
      PumpUntil([&] { return dialog.Runner().Finished() && dialog.ExportButton()->isEnabled(); }, 60000));
  EXPECT_TRUE(dialog.Runner().Result().cancelled);
  EXPECT_EQ(dialog.StatusLabel()->text(), QStringLiteral("Export cancelled; nothing was kept."));
  EXPECT_EQ(Files(out_), std::vector<std::string>{});
  EXPECT_TRUE(dialog.isVisible()) << "Cancel stops the export, not the dialog";
  dialog.CancelButton()->click();
  EXPECT_FALSE(dialog.isVisible());
}

TEST(ExportPlanRules, ProblemsSayWhatToChange) {
  ExportPlan p;
  p.source.path = "rec.QRF";
  p.from = {2026, 1, 4, 1, 10, 0, 0, 0};
  p.to = {2026, 1, 4, 1, 10, 5, 0, 0};
  p.channels = 0x0009;
  p.folder = "/cases";
  EXPECT_EQ(p.Problem(), "");
  const evidence::ExportRequest r = p.Request();
  // Mask 0x0009 sets bits 0 and 3, so the request lists channels 0 and 3. More than one channel
  // exports into a folder.
  EXPECT_EQ(r.channels, (std::vector<int>{0, 3}));
  EXPECT_EQ(r.out, "/cases/export_2026-01-01_10-00-00");
  p.channels = 0x0008;
  // Mask 0x0008 is bit 3 alone, a single channel. It is named ch04, one-based, as one file, .mkv
  // unless another container is chosen.
  EXPECT_EQ(p.Request().out, "/cases/ch04_2026-01-01_10-00-00.mkv");
  p.splitView = true;
  p.container = avi::Container::kMp4;
  // Split view names the file "split_" and uses the chosen container's extension.
  EXPECT_EQ(p.Request().out, "/cases/split_2026-01-01_10-00-00.mp4");

  ExportPlan none = p;
  none.channels = 0;
  ExportPlan backwards = p;
  std::swap(backwards.from, backwards.to);
  ExportPlan nowhere = p;
  nowhere.folder.clear();
  // An empty channel mask, a start after the end and an empty folder must each be reported as a
  // problem.
  for (const ExportPlan& bad : {none, backwards, nowhere}) EXPECT_NE(bad.Problem(), "");
}

// What the dialog says at the end: where the files are, and where a wrapped disk keeps the rest
// of the span.
TEST(ExportOutcome, SaysWhereTheFilesAndTheRestOfTheSpanAre) {
  evidence::ExportResult done;
  done.ok = true;
  done.outputs.resize(2);
  done.outputs[0].path = "/cases/17/ch01.mkv";
  done.outputs[1].path = "/cases/17/ch02.mkv";
  done.manifestPath = "/cases/17/ch01.manifest.json";
  evidence::ExportResult wrapped = done;
  wrapped.continuesAtStart = "2026-01-01 00:00:04";
  evidence::ExportResult failed;
  failed.error = "cannot write /cases/17/ch01.mkv: No space left on device";
  evidence::ExportResult cancelled;
  cancelled.cancelled = true;
  // The success text names the folder of the first output and the manifest. A wrapped disk adds
  // where the rest of the span begins, a failure repeats the error, and a cancel says that nothing
  // was kept.
  const std::pair<evidence::ExportResult, std::string> cases[] = {
      {done, "Exported 2 files to /cases/17.\nManifest: /cases/17/ch01.manifest.json"},
      {wrapped,
       "Exported 2 files to /cases/17.\nManifest: /cases/17/ch01.manifest.json\nThe disk wrapped around: its start "
       "holds later pictures of the span, from 2026-01-01 00:00:04. Export again from that time to have them."},
      {failed, "Export failed: cannot write /cases/17/ch01.mkv: No space left on device"},
      {cancelled, "Export cancelled; nothing was kept."}};
  for (const auto& [result, text] : cases) EXPECT_EQ(ExportOutcomeText(result), text);
}

}  // namespace
}  // namespace orvane::ui
