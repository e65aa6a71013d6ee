// Writes that fail where the user sends them: a folder two levels from any that exists, a
// read-only file system and a full one (300 KB). Local recording, still capture and Save AVI
// each say what failed, with the path and the system's reason, through the prompts object;
// the window's menus and buttons show what is really going on; and no empty or broken file is
// left behind.
#include "engine/playback_engine.h"

#include "ui/main_window.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "audio/discard_audio_device.h"
#include "avi/ffmpeg_tools.h"
#include "dialogs/dialog_test_support.h"
#include "support/dvr_sim_process.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "ui/command_ids.h"
#include "ui/dialogs/compressor_dialog.h"
#include "ui/dialogs/login_dialog.h"

namespace orvane::ui {
namespace {

namespace fs = std::filesystem;

template <typename F>
bool Until(F condition, int limitMs = 10000) {
  return test::WaitFor(
      [&] {
        QApplication::processEvents();
        return condition();
      },
      limitMs);
}

// Answers the next modal dialog of type T when it opens; the answer is withdrawn when the
// returned guard goes, so that a dialog that never opened leaves nothing to answer later ones.
template <typename T>
std::unique_ptr<QObject, std::function<void(QObject*)>> AnswerNext(std::function<void(T&)> answer) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    if (auto* d = dynamic_cast<T*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      answer(*d);
    }
  });
  timer->start();
  QPointer<QTimer> alive(timer);
  return {timer, [alive](QObject*) {
            if (alive) alive->deleteLater();
          }};
}

// The three places a write cannot go, made under a scratch folder: real mounts, so the system
// gives its own reasons. Mounting needs root; elsewhere the tests say so and skip.
class Targets {
 public:
  explicit Targets(const test::TempDir& dir) : missing_(dir.File("missing/deeper")) {
    readOnly_ = dir.File("read-only");
    full_ = dir.File("full");
    fs::create_directories(readOnly_);
    fs::create_directories(full_);
    if (::geteuid() != 0) {
      why_ = "mounting a small or read-only file system needs root";
      return;
    }
    if (::mount("tmpfs", full_.c_str(), "tmpfs", 0, "size=300k") != 0) {
      why_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
      return;
    }
    mounted_.push_back(full_);
    if (::mount("tmpfs", readOnly_.c_str(), "tmpfs", MS_RDONLY, "size=300k") != 0) {
      why_ = std::string("cannot mount a read-only tmpfs: ") + std::strerror(errno);
      return;
    }
    mounted_.push_back(readOnly_);
  }
  ~Targets() {
    for (const auto& m : mounted_) ::umount2(m.c_str(), MNT_DETACH);
  }
  Targets(const Targets&) = delete;
  Targets& operator=(const Targets&) = delete;

  // Empty when the mounts are there, else why not.
  const std::string& WhyNot() const { return why_; }

  struct Target {
    const char* name;
    std::string folder;
    const char* reason;  // the system's words
  };
  std::vector<Target> All() const {
    return {{"a folder two levels down", missing_, "No such file or directory"},
            {"a read-only file system", readOnly_, "Read-only file system"},
            {"a full file system", full_, "No space left on device"}};
  }

 private:
  std::string missing_, readOnly_, full_;
  std::vector<std::string> mounted_;
  std::string why_;
};

// Every file under `folder` with its size; none when the folder does not exist.
std::vector<std::pair<std::string, uintmax_t>> FilesIn(const std::string& folder) {
  std::vector<std::pair<std::string, uintmax_t>> files;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(folder, ec))
    if (e.is_regular_file()) files.emplace_back(e.path().string(), e.file_size());
  return files;
}

class FailedWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
    w = std::make_unique<MainWindow>(CommandLine{}, std::make_unique<audio::DiscardAudioDevice>());
    w->show();
  }
  void TearDown() override {
    w.reset();
    ::unsetenv("XDG_CONFIG_HOME");
  }
  void OpenRecording() {
    const std::string path = dir.File("rec.QRF");
    if (!fs::exists(path)) {
      const auto made = test::RunCommand(
          {ORVANE_QRF_PATH, "synth", "--out", path, "--seconds", "20", "--channels", "4", "--height", "224"});
      ASSERT_EQ(made.exitCode, 0);
    }
    prompts.openAnswer = QString::fromStdString(path);
    w->OnCommand(ID_OPEN_FILE);
    ASSERT_TRUE(Until([&] { return w->engine->GetPictureHeight() == 224; }));
  }
  // The Client menu's item (in the menu or one of its sub-menus) as the menu shows it.
  QAction* ClientAction(int id) {
    w->UpdateMenuStates(w->clientMenu);
    std::vector<QMenu*> menus = {w->clientMenu};
    for (QAction* a : w->clientMenu->actions())
      if (a->menu() != nullptr) menus.push_back(a->menu());
    for (QMenu* menu : menus)
      if (menu->actions().contains(w->Action(id))) return w->Action(id);
    ADD_FAILURE() << "no menu item " << id;
    static QAction none;
    return &none;
  }
  // The one message shown since the last call, checked for the path and the reason.
  void ExpectOneMessage(const std::string& path, const char* reason) {
    ASSERT_EQ(prompts.shown.size(), 1) << prompts.shown.join(" | ").toStdString();
    const std::string text = prompts.shown.front().toStdString();
    EXPECT_NE(text.find(path), std::string::npos) << text;
    EXPECT_NE(text.find(reason), std::string::npos) << text;
    prompts.shown.clear();
  }

  test::TempDir dir;
  test::AnsweringPrompts prompts;
  std::unique_ptr<MainWindow> w;
};

TEST_F(FailedWrites, StillCapture) {
  Targets targets(dir);
  if (!targets.WhyNot().empty()) GTEST_SKIP() << targets.WhyNot();
  OpenRecording();
  for (const auto& t : targets.All()) {
    SCOPED_TRACE(t.name);
    w->captureFolder = t.folder;
    QTest::mouseClick(w->Button(IDC_STILL_CAPTURE), Qt::LeftButton);
    ExpectOneMessage(t.folder, t.reason);
    EXPECT_TRUE(FilesIn(t.folder).empty()) << "no empty or cut-off picture";
  }
  // Somewhere writable it still works, and says nothing.
  w->captureFolder = dir.File("stills");
  QTest::mouseClick(w->Button(IDC_STILL_CAPTURE), Qt::LeftButton);
  EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join(" | ").toStdString();
  EXPECT_EQ(FilesIn(dir.File("stills")).size(), 1u);
}

TEST_F(FailedWrites, SaveAvi) {
  test::FfmpegTools ffmpeg;
  if (!ffmpeg.Available()) GTEST_SKIP() << "ffprobe/ffmpeg not installed";
  Targets targets(dir);
  if (!targets.WhyNot().empty()) GTEST_SKIP() << targets.WhyNot();
  OpenRecording();
  for (const auto& t : targets.All()) {
    SCOPED_TRACE(t.name);
    const std::string path = t.folder + "/capture.avi";
    prompts.saveAnswer = QString::fromStdString(path);
    const auto answer = AnswerNext<CompressorDialog>([](CompressorDialog& d) {
      d.CompressorBox()->setCurrentIndex(0);
      d.accept();
    });
    QTest::mouseClick(w->Button(IDC_SAVE_AVI), Qt::LeftButton);
    // A file that cannot be made stops the capture before it starts; one that fills the disk
    // at its first frames stops on the next tick of the window's timer.
    ASSERT_TRUE(Until([&] { return !prompts.shown.isEmpty(); }));
    ExpectOneMessage(path, t.reason);
    EXPECT_EQ(w->engine->captureActive.load(), 0);
    EXPECT_EQ(w->Button(IDC_SAVE_AVI)->toolTip(), "Save AVI");
    EXPECT_EQ(w->engine->GetState(), engine::kStateForward) << "playback goes on";
    EXPECT_TRUE(FilesIn(t.folder).empty()) << "no broken file, and no temporary one";
  }
  // On a disk with room the capture takes its name only when it is complete.
  const std::string good = dir.File("good.avi");
  prompts.saveAnswer = QString::fromStdString(good);
  const auto answer = AnswerNext<CompressorDialog>([](CompressorDialog& d) {
    d.CompressorBox()->setCurrentIndex(0);
    d.accept();
  });
  QTest::mouseClick(w->Button(IDC_SAVE_AVI), Qt::LeftButton);
  ASSERT_EQ(w->engine->captureActive.load(), 1);
  ASSERT_TRUE(Until([&] { return w->engine->AviWriter().GetVideoFrames() >= 3; }));
  EXPECT_FALSE(fs::exists(good)) << "written under a temporary name meanwhile";
  QTest::mouseClick(w->Button(IDC_SAVE_AVI), Qt::LeftButton);
  EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join(" | ").toStdString();
  EXPECT_EQ(FilesIn(dir.Path().string()).size(), 2u) << "the recording and the AVI file, nothing else";
  EXPECT_EQ(ffmpeg.Streams(good).size(), 2u);
}

TEST_F(FailedWrites, LocalRecording) {
  Targets targets(dir);
  if (!targets.WhyNot().empty()) GTEST_SKIP() << targets.WhyNot();
  test::Sim sim({"--port", "0", "--fps", "25", "--key-interval", "5", "--height", "224"});
  ASSERT_NE(sim.port, 0);
  w->OnCommand(ID_MODE_CLIENT);
  const auto login = AnswerNext<LoginDialog>([&](LoginDialog& d) {
    d.AddressBox()->setText("localhost");
    d.PortBox()->setText(QString::number(sim.port));
    d.PasswordBox()->setText("secret");
    d.LoginButton()->click();
  });
  w->OnCommand(ID_CONNECT);
  ASSERT_TRUE(Until([&] { return w->engine->IsConnected() != 0 && ClientAction(ID_START_LOCAL_RECORDING)->isEnabled(); }));

  auto expectIdle = [&] {
    EXPECT_EQ(w->engine->IsRecording(), 0);
    EXPECT_TRUE(ClientAction(ID_START_LOCAL_RECORDING)->isEnabled());
    EXPECT_FALSE(ClientAction(ID_STOP_LOCAL_RECORDING)->isEnabled());
  };
  for (const auto& t : targets.All()) {
    SCOPED_TRACE(t.name);
    w->recordingFolder = t.folder;
    w->OnCommand(ID_START_LOCAL_RECORDING);
    if (std::string(t.reason) == "No space left on device") {
      // It starts, records until the disk is full, then stops by itself and says so; what
      // reached the disk is whole blocks that play.
      EXPECT_EQ(w->engine->IsRecording(), 1);
      EXPECT_TRUE(prompts.shown.isEmpty());
      ASSERT_TRUE(Until([&] { return !prompts.shown.isEmpty(); }, 30000));
      EXPECT_NE(prompts.shown.front().indexOf("is kept"), -1) << prompts.shown.front().toStdString();
      ExpectOneMessage(t.folder, t.reason);
      expectIdle();
      const auto files = FilesIn(t.folder);
      ASSERT_EQ(files.size(), 1u);
      EXPECT_GT(files[0].second, 0u);
      EXPECT_EQ(files[0].second % 4096, 0u) << "whole blocks";
      const auto frames = test::RunCommand({ORVANE_QRF_PATH, "decode", files[0].first, "--framemd5"});
      EXPECT_EQ(frames.exitCode, 0);
      EXPECT_GT(test::Lines(frames.out).size(), 5u);
      // Again on the full disk: nothing can be written, and no empty file stays.
      w->OnCommand(ID_START_LOCAL_RECORDING);
      ASSERT_TRUE(Until([&] { return !prompts.shown.isEmpty(); }, 30000));
      EXPECT_NE(prompts.shown.front().indexOf("Nothing was recorded"), -1) << prompts.shown.front().toStdString();
      ExpectOneMessage(t.folder, t.reason);
      EXPECT_EQ(FilesIn(t.folder).size(), 1u) << "only the first recording";
    } else {
      ExpectOneMessage(t.folder, t.reason);
      EXPECT_TRUE(FilesIn(t.folder).empty());
    }
    expectIdle();
  }
}

// A file that does not open closes the one playing: the title says nothing is open, not the
// name of the file that was.
TEST_F(FailedWrites, ARecordingThatDoesNotOpenLeavesTheTitleEmptyOfTheOldOne) {
  OpenRecording();
  ASSERT_EQ(w->titleText.toStdString(), dir.File("rec.QRF"));
  const struct {
    const char* name;
    std::string path;
  } cases[] = {{"a missing file", dir.File("gone.QRF")}, {"a folder", dir.Path().string()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenRecording();
    prompts.openAnswer = QString::fromStdString(c.path);
    w->OnCommand(ID_OPEN_FILE);
    EXPECT_FALSE(w->engine->IsSourceOpen());
    EXPECT_EQ(w->titleText, kTitleLabelText);
  }
}

// Settings that cannot be written at exit: the file stays as it was and standard error says so.
TEST_F(FailedWrites, SettingsThatCannotBeSavedSaySoOnStandardError) {
  // The settings file's place is taken by a folder.
  fs::create_directories(w->SettingsPath());
  testing::internal::CaptureStderr();
  w->SaveSettings();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(w->SettingsPath()), std::string::npos) << said;
  EXPECT_NE(said.find("cannot save the settings"), std::string::npos) << said;
  EXPECT_TRUE(fs::is_directory(w->SettingsPath()));
  fs::remove(w->SettingsPath());
  // Where it can be written, nothing is said.
  testing::internal::CaptureStderr();
  w->SaveSettings();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(fs::is_regular_file(w->SettingsPath()));
}

}  // namespace
}  // namespace orvane::ui
