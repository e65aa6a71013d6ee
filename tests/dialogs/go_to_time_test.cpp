// "Go to Time..." over a recording: the dialog's times and the seek that follows OK.
#include <gtest/gtest.h>

#include <QDateTimeEdit>
#include <QLabel>

#include "audio/discard_audio_device.h"
#include "dialog_test_support.h"
#include "engine/playback_engine.h"
#include "support/synth_recording.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "ui/dialogs/go_to_time_dialog.h"

namespace orvane::ui {
namespace {

using test::WaitFor;

TEST(GoToTime, DialogStartsAtTheFrameAndOkSeeksThere) {
  test::TempDir dir;
  codec::encode::SynthOptions o;
  o.channels = 1;
  o.seconds = 12;
  o.height = 224;
  // The recording has no audio.
  o.audioChannels = 0;
  const std::string path = test::Synth(dir, "rec.QRF", o);
  engine::HeadlessDisplay display;
  engine::PlaybackEngine engine(&display, std::make_unique<audio::DiscardAudioDevice>());
  engine.Initialise(nullptr, engine::Rect{0, 0, 640, 448}, 5, 5, 16, 16000, 16);
  engine.SetMode(engine::kModePlayer, 1);
  ASSERT_EQ(engine.OpenSource(path, 0), 1);
  // The thread starts by playing; pause it once it does.
  ASSERT_TRUE(WaitFor([&] { return engine.GetState() == engine::kStateForward; }));
  // Pausing keeps the shown frame fixed while the range is read and the seek is made.
  engine.Pause();
  ASSERT_TRUE(WaitFor([&] { return engine.GetState() == engine::kStatePaused; }));

  GoToTimeRange range;
  stream::FrameTime shownNow;
  ASSERT_EQ(engine.GetFrameTime(&shownNow), 1);
  // The range's start is the frame now shown, and its first and last come from the recording.
  ASSERT_TRUE(FindGoToTimeRange(engine.Source(), &shownNow, &range));
  stream::FrameTime first;
  stream::BlockTimeToFrameTime(o.startTime, &first);
  EXPECT_EQ(range.first.year, first.year);
  EXPECT_EQ(range.first.hour, first.hour);
  EXPECT_EQ(range.first.second, first.second);
  // A 12-second recording ends at least 10 seconds after its first frame.
  EXPECT_GE(range.last.second, first.second + 10) << "about twelve seconds later";

  GoToTimeDialog dialog(range);
  EXPECT_EQ(dialog.FirstLabel()->text().toStdString().substr(0, 4), std::to_string(first.year));
  stream::FrameTime shown = dialog.Time();
  EXPECT_EQ(shown.minute, range.start.minute);
  EXPECT_EQ(shown.second, range.start.second) << "starts at the current frame";

  // A minute later is past the end, so the dialog holds the time at the recording's last second.
  dialog.TimeBox()->setDateTime(dialog.TimeBox()->dateTime().addSecs(60));
  EXPECT_EQ(dialog.Time().second, range.last.second) << "held within the recording";
  // The target is seven seconds after the first frame, in UTC like the dialog's box.
  QDateTime target = QDateTime(QDate(first.year, first.month, first.day),
                               QTime(first.hour, first.minute, first.second), Qt::UTC)
                         .addSecs(7);
  dialog.TimeBox()->setDateTime(target);
  const uint64_t before = engine.GetPosition();
  uint64_t position = 0;
  ASSERT_TRUE(FindTimePosition(engine.Source(), dialog.Time(), &position));
  ASSERT_EQ(engine.Seek(position), 1);
  stream::FrameTime now;
  // The wait compares seconds modulo 60. A first second of 55 plus 7 is therefore expected as 2.
  ASSERT_TRUE(WaitFor([&] { return engine.GetFrameTime(&now) != 0 && now.second == (first.second + 7) % 60; }))
      << "the frame time follows";
  EXPECT_GT(engine.GetPosition(), before);
  // The seek moves a paused engine without starting playback.
  EXPECT_EQ(engine.GetState(), engine::kStatePaused);
}

}  // namespace
}  // namespace orvane::ui
