// The main window's commands as a user meets them: buttons and menu items enabled or checked,
// what each command does to the engine, the dialogs it opens (answered in place of the user),
// and the recorder on the other side of the connection (dvr-sim on loopback).
#include "engine/playback_engine.h"

#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "audio/discard_audio_device.h"
#include "dialogs/dialog_test_support.h"
#include "net/loopback_peer.h"
#include "support/dvr_sim_process.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "ui/command_ids.h"
#include "avi/ffmpeg_tools.h"
#include "ui/dialogs/compressor_dialog.h"
#include "ui/dialogs/go_to_time_dialog.h"
#include "ui/dialogs/login_dialog.h"
#include "ui/dialogs/network_options_dialog.h"
#include "ui/skin/window_message_event.h"

namespace orvane::ui {
namespace {

namespace fs = std::filesystem;

// Waits in real time while the window's events and timers run.
template <typename F>
bool Until(F condition, int limitMs = 10000) {
  // Each poll runs the window's pending events and timers before testing the condition, so the
  // window keeps working while the test waits. Several tests pass a condition that never holds,
  // which turns this into a plain pause of limitMs whose result they ignore.
  return test::WaitFor(
      [&] {
        QApplication::processEvents();
        return condition();
      },
      limitMs);
}

// Answers the next modal dialog of type T when it opens.
template <typename T>
void AnswerNext(std::function<void(T&)> answer) {
  // The timer has no parent and frees itself only once it has answered. Polling every 5 ms works
  // because the command that opens a modal dialog runs that dialog's own event loop, and the timer
  // fires inside it.
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    // Only a modal dialog of type T is answered. Any other modal widget is passed over, and
    // polling goes on until a T appears.
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      if (auto* t = dynamic_cast<T*>(d)) {
        // Stopping before the answer runs means that if the answer closes this dialog and another
        // T opens, the other T is not answered too.
        timer->stop();
        timer->deleteLater();
        // The answer runs inside the dialog's event loop, while the call that opened the dialog is
        // still on the stack. So an answer may capture that caller's locals by reference.
        answer(*t);
      }
    }
  });
  timer->start();
}

// Each test gets a fresh window whose audio goes to a discarding device, plus a scratch folder.
// The window's answering prompts object is filled in and read back through `prompts`.
class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
    w = std::make_unique<MainWindow>(CommandLine{}, std::make_unique<audio::DiscardAudioDevice>());
    w->show();
  }
  void TearDown() override {
    // The window goes first, so anything it writes while being destroyed still lands under the
    // scratch XDG_CONFIG_HOME.
    w.reset();
    ::unsetenv("XDG_CONFIG_HOME");
  }

  // Every call synthesizes a 6-second recording at the same rec.QRF path. Any extra flags go after
  // the defaults. A failed run is recorded with EXPECT, and the path is returned regardless.
  std::string Recording(const std::vector<std::string>& extra = {}) {
    const std::string path = dir.File("rec.QRF");
    std::vector<std::string> args = {ORVANE_QRF_PATH, "synth", "--out", path, "--seconds", "6"};
    args.insert(args.end(), extra.begin(), extra.end());
    EXPECT_EQ(test::RunCommand(args).exitCode, 0);
    return path;
  }
  // The path becomes the answer to the open prompt. The wait ends when the engine leaves state 0,
  // which is the state after ID_CLOSE_SOURCE.
  void Open(const std::string& path) {
    prompts.openAnswer = QString::fromStdString(path);
    w->OnCommand(ID_OPEN_FILE);
    ASSERT_TRUE(Until([&] { return w->engine->GetState() != 0; }));
  }
  // Menu states are refreshed first, so enabled and checked flags match the engine now. The search
  // covers the menu and one level of sub-menus, and yields nullptr when the item is in neither.
  // Some callers discard the result and call this only for the refresh.
  QAction* MenuAction(QMenu* menu, int id) {
    w->UpdateMenuStates(menu);
    QAction* action = w->Action(id);
    if (menu->actions().contains(action)) return action;
    for (QAction* a : menu->actions())
      if (a->menu() != nullptr && a->menu()->actions().contains(action)) return action;
    return nullptr;
  }
  bool ButtonEnabled(int id) { return w->Button(id)->isEnabled(); }
  // This is a real mouse click, so the button's own click handling runs rather than a direct
  // OnCommand.
  void Click(int id) { QTest::mouseClick(w->Button(id), Qt::LeftButton); }
  // Logs in to `sim` through the Login dialog with `password`.
  void Login(const test::Sim& sim, const QString& pw, const QString& address = "localhost") {
    Login(sim.port, pw, address);
  }
  // The answer is registered before ID_CONNECT because the Login dialog is modal and OnCommand
  // returns only after it closes. That is also why capturing port, pw and address by reference
  // holds.
  void Login(uint16_t port, const QString& pw, const QString& address = "localhost") {
    if (w->Mode() != engine::kModeClient) w->OnCommand(ID_MODE_CLIENT);
    AnswerNext<LoginDialog>([&](LoginDialog& d) {
      d.AddressBox()->setText(address);
      d.PortBox()->setText(QString::number(port));
      d.PasswordBox()->setText(pw);
      d.LoginButton()->click();
    });
    w->OnCommand(ID_CONNECT);
  }

  test::TempDir dir;
  test::AnsweringPrompts prompts;
  std::unique_ptr<MainWindow> w;
};

// These are the seven transport commands. Each exists both as a button and as a Player menu item,
// and the two are checked together.
const int kTransport[] = {ID_PLAY, ID_PLAY_REVERSE, ID_PAUSE, ID_FAST_FORWARD, ID_FAST_REWIND, ID_NEXT_FRAME,
                          ID_PREVIOUS_FRAME};

TEST_F(Commands, PlayerStatesSpeedsSplitsAndClose) {
  for (int id : kTransport) {
    EXPECT_FALSE(ButtonEnabled(id)) << id;
    EXPECT_FALSE(MenuAction(w->playerMenu, id)->isEnabled()) << id;
  }
  EXPECT_FALSE(MenuAction(w->playerMenu, ID_CLOSE_SOURCE)->isEnabled());
  EXPECT_FALSE(MenuAction(w->playerMenu, ID_GO_TO_TIME)->isEnabled());

  Open(Recording());
  EXPECT_EQ(prompts.lastFilter, "All Files (*);;QRF File Format (*.QRF *.qrf)");
  EXPECT_EQ(w->titleText.toStdString(), dir.File("rec.QRF"));
  // Button states are refreshed on the window's timer, not at once on open.
  ASSERT_TRUE(Until([&] { return ButtonEnabled(ID_PLAY); })) << "the buttons follow on the timer";
  for (int id : kTransport) {
    EXPECT_TRUE(ButtonEnabled(id)) << id;
    EXPECT_TRUE(MenuAction(w->playerMenu, id)->isEnabled()) << id;
  }
  EXPECT_TRUE(MenuAction(w->playerMenu, ID_CLOSE_SOURCE)->isEnabled());

  ASSERT_TRUE(Until([&] { return w->engine->GetState() == engine::kStateForward; }));
  // Each fast-forward click raises the speed: 8, then 16, then 32. A fourth click stays at 32, and
  // after each click playback returns to forward.
  for (double expected : {8.0, 16.0, 32.0, 32.0}) {
    Click(ID_FAST_FORWARD);
    EXPECT_EQ(w->engine->GetSpeed(), expected);
    ASSERT_TRUE(Until([&] { return w->engine->GetState() == engine::kStateForward; }));
  }
  Click(ID_PAUSE);
  // Pausing resets the speed to 1.0.
  EXPECT_EQ(w->engine->GetSpeed(), 1.0);

  // The same split again steps through its pages; another split starts at its first.
  std::vector<int> pages;
  for (int i = 0; i < 5; ++i) {
    Click(ID_SPLIT_4);
    int split = 0, page = 0;
    w->engine->GetSplit(&split, &page);
    EXPECT_EQ(split, 4);
    pages.push_back(page);
  }
  // Clicks one to five on split 4 give pages 0, 1, 2, 3 and then wrap to 0.
  EXPECT_EQ(pages, (std::vector<int>{0, 1, 2, 3, 0})) << "16 channels: four pages of four";
  Click(IDC_SPLIT_1);
  int split = 0, page = 0;
  w->engine->GetSplit(&split, &page);
  EXPECT_EQ(split, 1);
  EXPECT_EQ(page, 0);

  w->OnCommand(ID_CLOSE_SOURCE);
  EXPECT_EQ(w->engine->GetState(), 0);
  EXPECT_FALSE(MenuAction(w->playerMenu, ID_GO_TO_TIME)->isEnabled());
  // With nothing open, the title falls back to the plain application text.
  EXPECT_EQ(w->titleText, "Orvane Viewer 2.81");
  EXPECT_EQ(w->positionSlider->GetPosition(), 0);
  for (int id : kTransport) EXPECT_FALSE(ButtonEnabled(id)) << id;
}

TEST_F(Commands, ClientLoginKeysRecordingAndDisconnect) {
  test::Sim sim({"--port", "0", "--fps", "25", "--key-interval", "5", "--height", "224"});
  ASSERT_NE(sim.port, 0);
  w->OnCommand(ID_MODE_CLIENT);
  for (int id : {ID_DVR_PLAY, ID_DVR_MENU, ID_DVR_SPLIT_16}) EXPECT_FALSE(ButtonEnabled(id)) << id;
  EXPECT_FALSE(MenuAction(w->clientMenu, ID_START_LOCAL_RECORDING)->isEnabled());
  EXPECT_FALSE(MenuAction(w->clientMenu, ID_STOP_LOCAL_RECORDING)->isEnabled());
  EXPECT_EQ(w->Action(ID_CONNECT)->text(), "&Connect...");

  Login(sim, "secret");
  EXPECT_EQ(w->login.dvrAddress, "localhost") << "the address as the user typed it";
  // The tooltip flips as soon as the login is sent, before the connection is up, which is why
  // IsConnected is waited for next.
  EXPECT_EQ(w->Button(ID_CONNECT)->toolTip(), "Disconnect");
  ASSERT_TRUE(Until([&] { return w->engine->IsConnected() != 0; }));
  // The returned action is unused. The call only refreshes the menu, so the Connect item's text
  // can be read afterwards.
  MenuAction(w->clientMenu, ID_CONNECT);
  EXPECT_EQ(w->Action(ID_CONNECT)->text(), "Disconnect");
  ASSERT_TRUE(Until([&] { return ButtonEnabled(ID_DVR_PLAY); })) << "buttons follow on the timer";
  EXPECT_TRUE(MenuAction(w->clientMenu, ID_START_LOCAL_RECORDING)->isEnabled());

  // Every key button sends its code.
  const std::pair<int, const char*> keys[] = {{ID_DVR_PAUSE, "0009"},    {ID_DVR_REWIND, "0007"},
                                              {ID_DVR_SPLIT_16, "0084"}, {ID_DVR_CHANNEL_9, "0002"},
                                              {ID_DVR_SELECT, "000f"}};
  // The click order matters, because the codes the recorder logs are compared as a sequence at the
  // end.
  for (const auto& k : keys) Click(k.first);

  // Local recording into a folder that does not exist yet: one level is made.
  w->recordingFolder = dir.File("rec");
  w->OnCommand(ID_START_LOCAL_RECORDING);
  EXPECT_EQ(w->engine->IsRecording(), 1);
  EXPECT_FALSE(MenuAction(w->clientMenu, ID_START_LOCAL_RECORDING)->isEnabled());
  EXPECT_TRUE(MenuAction(w->clientMenu, ID_STOP_LOCAL_RECORDING)->isEnabled());
  // This gives 1.5 s of frames at 25 fps, which is enough for more than five decoded frames.
  Until([] { return false; }, 1500);
  w->OnCommand(ID_STOP_LOCAL_RECORDING);
  EXPECT_EQ(w->engine->IsRecording(), 0);
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir.File("rec"))) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  const std::string name = files[0].filename().string();
  // Only the name's length, the dash at index 8 and the extension from index 15 are checked. The
  // digits may be anything.
  EXPECT_EQ(name.size(), std::string("20260101-000000.QRF").size()) << name;
  EXPECT_EQ(name.substr(8, 1) + name.substr(15), "-.QRF") << name;
  const auto frames = test::RunCommand({ORVANE_QRF_PATH, "decode", files[0].string(), "--framemd5"});
  EXPECT_EQ(frames.exitCode, 0);
  EXPECT_GT(test::Lines(frames.out).size(), 5u) << "the recording plays back";
  EXPECT_EQ(frames.out.find("rejected"), std::string::npos);

  // While connected, the same command disconnects.
  w->OnCommand(ID_CONNECT);  // disconnects
  EXPECT_EQ(w->engine->IsConnected(), 0);
  EXPECT_EQ(w->Button(ID_CONNECT)->toolTip(), "Connect");
  MenuAction(w->clientMenu, ID_CONNECT);
  EXPECT_EQ(w->Action(ID_CONNECT)->text(), "&Connect...");
  std::vector<std::string> sent;
  // This reads the recorder's log up to its disconnect line and keeps the last tab-separated field
  // of each line starting with "key\t".
  for (const auto& line : sim.LinesUntil("disconnect\t"))
    if (line.rfind("key\t", 0) == 0) sent.push_back(line.substr(line.rfind('\t') + 1));
  std::vector<std::string> expected;
  for (const auto& k : keys) expected.push_back(k.second);
  EXPECT_EQ(sent, expected);
  EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(Commands, AWrongPasswordIsReportedOnceAndTheButtonReturns) {
  test::Sim sim({"--port", "0"});
  Login(sim, "wrong");
  ASSERT_TRUE(Until([&] { return !prompts.shown.isEmpty(); }));
  // The extra half second lets a duplicate message show up before the single-message check.
  Until([] { return false; }, 500);  // anything further would arrive meanwhile
  EXPECT_EQ(prompts.shown, QStringList{"Incorrect password."});
  EXPECT_EQ(w->Button(ID_CONNECT)->toolTip(), "Connect");
  // After the refusal no client thread is left running.
  EXPECT_FALSE(w->engine->HasThread());
  MenuAction(w->clientMenu, ID_CONNECT);
  EXPECT_EQ(w->Action(ID_CONNECT)->text(), "&Connect...");
}

// Each way a login can fail has its own message; only a refused password reads "Incorrect
// password.". Recorders that refuse or answer late are dvr-sim; a peer that hangs up at once
// and one that answers something else are played here on a loopback socket.
TEST_F(Commands, EachLoginFailureSaysWhatHappened) {
  struct Case {
    const char* what;
    std::vector<std::string> simArgs;  // empty: the peer below plays the other side
    std::string peerAnswer;            // for the peer: what it sends after the request (empty: hangs up)
    QString message;
  } cases[] = {
      {"wrong password", {"--refuse", "2"}, "", "Incorrect password."},
      {"too many clients", {"--refuse", "1"}, "", "The DVR refused the login: too many clients are connected to it."},
      {"bad network", {"--refuse", "3"}, "", "The DVR refused the login: bad network."},
      {"no answer in time", {"--slow-login", "8000"}, "", "The DVR did not answer the login in time."},
      {"hangs up at once", {}, "", "The DVR closed the connection during the login."},
      {"answers something else", {}, "HTTP/1.1 400 Bad Request\r\n\r\n",
       "The device at this address did not answer like a DVR."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Messages are cleared per case so that each case's check sees only its own.
    prompts.shown.clear();
    // The login wait looks at the time-out after each 5-second wait for a reply.
    w->engine->SetTimeout(1000);
    // These are built fresh per case. The listener exists even when dvr-sim plays the recorder,
    // and is simply unused then.
    std::unique_ptr<test::Sim> sim;
    test::LoopbackListener peer;
    std::thread side;
    if (!c.simArgs.empty()) {
      std::vector<std::string> args = {"--port", "0"};
      args.insert(args.end(), c.simArgs.begin(), c.simArgs.end());
      sim = std::make_unique<test::Sim>(args);
      Login(*sim, "secret");
    } else {
      // The peer accepts one connection. With no answer it lets the connection go at once.
      // Otherwise it reads 44 bytes of the request, sends the answer, and reads until the client
      // closes or 2000 ms pass.
      side = std::thread([&peer, answer = c.peerAnswer] {
        test::PeerConnection conn = peer.Accept();
        if (!answer.empty()) {
          conn.Read(44);
          conn.Send(answer);
          conn.ReadToEnd(2000);
        }
      });
      Login(peer.Port(), "secret");
    }
    // The late-answer case fails only when the 1000 ms time-out is first looked at, after a
    // 5-second wait. That is before the reply due at 8000 ms, and 15 s leaves room for this.
    EXPECT_TRUE(Until([&] { return !prompts.shown.isEmpty(); }, 15000));
    Until([] { return false; }, 300);  // anything further would arrive meanwhile
    EXPECT_EQ(prompts.shown, QStringList{c.message});
    EXPECT_EQ(w->Button(ID_CONNECT)->toolTip(), "Connect");
    EXPECT_FALSE(w->engine->HasThread());
    // The peer thread uses `peer`, which dies at the end of this iteration, so it is joined here.
    if (side.joinable()) side.join();
  }
}

TEST_F(Commands, ARecorderEndingTheSessionIsReportedOnce) {
  // The recorder ends the session by itself; a single "Disconnected by server." is expected.
  test::Sim sim({"--port", "0", "--end-after", "300"});
  Login(sim, "secret");
  ASSERT_TRUE(Until([&] { return !prompts.shown.isEmpty(); }));
  Until([] { return false; }, 500);
  EXPECT_EQ(prompts.shown, QStringList{"Disconnected by server."});
  EXPECT_EQ(w->Button(ID_CONNECT)->toolTip(), "Connect");
  EXPECT_FALSE(w->engine->HasThread());
}

TEST_F(Commands, StillCaptureNamesItsBmpFile) {
  Open(Recording());
  // A picture must be decoded before there is anything to capture.
  ASSERT_TRUE(Until([&] { return w->engine->GetPictureHeight() > 0; }));
  w->captureFolder = dir.File("stills");
  Click(IDC_STILL_CAPTURE);
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir.File("stills"))) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  const std::string name = files[0].filename().string();
  EXPECT_EQ(name.size(), std::string("20260101-000000.bmp").size()) << name;
  EXPECT_EQ(name.substr(8, 1) + name.substr(15), "-.bmp") << name;
  std::ifstream in(files[0], std::ios::binary);
  char magic[2] = {};
  in.read(magic, 2);
  // BMP files begin with the two bytes "BM".
  EXPECT_EQ(std::string(magic, 2), "BM");
}

TEST_F(Commands, TheSliderSeeksOnlyWhileDragged) {
  Open(Recording());
  w->OnCommand(ID_PAUSE);
  ASSERT_TRUE(Until([&] { return w->engine->GetState() == engine::kStatePaused; }));
  // Positions are compared in 4096-byte blocks. For a 4 MiB file that is 1024 blocks, giving a
  // target of 512.
  const uint64_t target = (w->engine->GetSize() / 4096) / 2;
  // A set message models a key on the slider. The position must stay well below the target, under
  // target/2+2 blocks.
  skin::WindowMessageEvent::Post(w.get(), skin::MSG_SLIDER_SET, IDC_POSITION_SLIDER, static_cast<intptr_t>(target));
  Until([] { return false; }, 300);
  EXPECT_LT(w->engine->GetPosition() / 4096, target / 2 + 2) << "a key on the slider does not seek";
  // A track message models dragging, and that one seeks.
  skin::WindowMessageEvent::Post(w.get(), skin::MSG_SLIDER_TRACK, IDC_POSITION_SLIDER,
                                 static_cast<intptr_t>(target));
  EXPECT_TRUE(Until([&] { return w->engine->GetPosition() / 4096 >= target; })) << "dragging seeks";
}

TEST_F(Commands, GoToTimeMovesTheTimeTextAndTheSlider) {
  Open(Recording({"--channels", "1"}));
  w->OnCommand(ID_PAUSE);
  ASSERT_TRUE(Until([&] { return w->engine->GetState() == engine::kStatePaused; }));
  const int before = w->positionSlider->GetPosition();
  AnswerNext<GoToTimeDialog>([](GoToTimeDialog& d) {
    // This moves four seconds past whatever time the dialog offers.
    d.TimeBox()->setDateTime(d.TimeBox()->dateTime().addSecs(4));
    d.accept();
  });
  w->OnCommand(ID_GO_TO_TIME);
  stream::FrameTime shown;
  ASSERT_TRUE(Until([&] { return w->positionSlider->GetPosition() > before + 2; })) << "the slider follows";
  ASSERT_EQ(w->engine->GetFrameTime(&shown), 1);
  stream::FrameTime first;
  // The fixed block time 1767225600 is converted to a frame time to give the reference second.
  stream::BlockTimeToFrameTime(1767225600, &first);
  // Adding 60 before the modulo copes with a minute boundary. For example, a first second of 58
  // and a shown second of 2 give (2+60-58)%60 = 4.
  EXPECT_GE((shown.second + 60 - first.second) % 60, 4) << "the time moved about four seconds on";
}

TEST_F(Commands, OptionsRoundTripsAndWindowStates) {
  AnswerNext<NetworkOptionsDialog>([](NetworkOptionsDialog& d) {
    // The dialog takes seconds, and the engine keeps milliseconds: "2" becomes 2000.
    d.TimeoutBox()->setText("2");
    d.accept();
  });
  w->OnCommand(ID_NETWORK_OPTIONS);
  EXPECT_EQ(w->engine->GetTimeout(), 2000u);
  QString shownAgain;
  AnswerNext<NetworkOptionsDialog>([&](NetworkOptionsDialog& d) {
    shownAgain = d.TimeoutBox()->text();
    // Rejecting only reads the box back and changes nothing.
    d.reject();
  });
  w->OnCommand(ID_NETWORK_OPTIONS);
  EXPECT_EQ(shownAgain, "2");

  const QRect where = w->geometry();
  w->OnCommand(ID_ALWAYS_ON_TOP);
  EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(MenuAction(w->playerMenu, ID_ALWAYS_ON_TOP)->isChecked(), true);
  // Changing window flags must not move or resize the window.
  EXPECT_EQ(w->geometry(), where) << "neither moved nor resized";

  EXPECT_TRUE(MenuAction(w->playerMenu, ID_ASPECT_448)->isChecked());
  w->OnCommand(ID_ASPECT_544);
  EXPECT_EQ(w->size(), QSize(645, 644));
  EXPECT_TRUE(MenuAction(w->playerMenu, ID_ASPECT_544)->isChecked());
  EXPECT_FALSE(MenuAction(w->playerMenu, ID_ASPECT_448)->isChecked());

  // The starting mute state may come from settings, so only the flip is checked.
  const bool muted = w->engine->GetMute() != 0;
  Click(ID_MUTE);
  EXPECT_EQ(w->engine->GetMute() != 0, !muted);
  EXPECT_EQ(w->Button(ID_MUTE)->GetCheck(), !muted);
}

TEST_F(Commands, AnAddressThatDoesNotResolveReachesNothingHere) {
  // An empty name does not resolve (without asking any name server) and becomes 0.0.0.0,
  // which Linux would route to this machine, where dvr-sim listens.
  test::Sim sim({"--port", "0"});
  Login(sim, "secret", "");
  EXPECT_EQ(w->Button(ID_CONNECT)->toolTip(), "Disconnect");
  EXPECT_FALSE(sim.NextLine(1500).has_value()) << "no login reached the local recorder";
  EXPECT_TRUE(w->engine->HasThread()) << "the client keeps trying";
  EXPECT_EQ(w->engine->IsConnected(), 0);
  EXPECT_TRUE(prompts.shown.isEmpty());
  w->OnCommand(ID_CONNECT);
  EXPECT_FALSE(w->engine->HasThread());
}

TEST_F(Commands, SaveAviThroughTheButton) {
  test::FfmpegTools ffmpeg;
  if (!ffmpeg.Available()) GTEST_SKIP() << "ffprobe/ffmpeg not installed";
  Open(Recording({"--channels", "4", "--height", "224"}));
  ASSERT_TRUE(Until([&] { return w->engine->GetPictureHeight() == 224; }));
  ASSERT_TRUE(Until([&] { return ButtonEnabled(ID_PLAY); }));

  // Cancelling the compressor choice starts nothing and plays on.
  prompts.saveAnswer = QString::fromStdString(dir.File("cancelled.avi"));
  // Rejecting the compressor choice must leave no file, no capture and forward playback.
  AnswerNext<CompressorDialog>([](CompressorDialog& d) { d.reject(); });
  Click(IDC_SAVE_AVI);
  EXPECT_EQ(prompts.lastSuggested, "DVR.avi");
  EXPECT_EQ(prompts.lastFilter, "AVI Files (*.avi)");
  EXPECT_EQ(w->engine->captureActive.load(), 0);
  EXPECT_EQ(w->Button(IDC_SAVE_AVI)->toolTip(), "Save AVI");
  EXPECT_EQ(w->engine->GetRequest(), engine::kRequestForward);
  EXPECT_FALSE(fs::exists(dir.File("cancelled.avi")));

  prompts.saveAnswer = QString::fromStdString(dir.File("player.avi"));
  AnswerNext<CompressorDialog>([](CompressorDialog& d) {
    d.CompressorBox()->setCurrentIndex(0);
    d.accept();
  });
  Click(IDC_SAVE_AVI);
  // The second prompt offers the path given last time, even though that save was cancelled.
  EXPECT_EQ(prompts.lastSuggested.toStdString(), dir.File("cancelled.avi")) << "the last path is offered again";
  ASSERT_EQ(w->engine->captureActive.load(), 1);
  EXPECT_EQ(w->Button(IDC_SAVE_AVI)->toolTip(), "Stop AVI");
  // The button's bitmap switches between two ids as the capture starts and stops.
  EXPECT_EQ(w->Button(IDC_SAVE_AVI)->bitmapId(), 376);
  // At least five frames are let through before stopping.
  ASSERT_TRUE(Until([&] { return w->engine->AviWriter().GetVideoFrames() >= 5; }));
  Click(IDC_SAVE_AVI);
  EXPECT_EQ(w->engine->captureActive.load(), 0);
  EXPECT_EQ(w->Button(IDC_SAVE_AVI)->toolTip(), "Save AVI");
  EXPECT_EQ(w->Button(IDC_SAVE_AVI)->bitmapId(), 374);

  const auto streams = ffmpeg.Streams(dir.File("player.avi"));
  ASSERT_EQ(streams.size(), 2u);
  // Four channels, format 5, 224 lines, gap 1: min(30, 120 / 2 / 4) = 15.
  EXPECT_EQ(streams[0].at("r_frame_rate"), "15/1");
  EXPECT_EQ(streams[1].at("codec_name"), "pcm_alaw");
  // Each decoded frame is 640 × 448 × 3 = 860,160 bytes, so the total must be a whole number of
  // those.
  EXPECT_EQ(ffmpeg.DecodeBgr24(dir.File("player.avi")).size() % (640 * 448 * 3), 0u) << "640 x 448 frames";
}

TEST_F(Commands, LiveSaveAviAsksAboutTheLineSpeed) {
  test::FfmpegTools ffmpeg;
  if (!ffmpeg.Available()) GTEST_SKIP() << "ffprobe/ffmpeg not installed";
  test::Sim sim({"--port", "0", "--fps", "25", "--height", "224"});
  Login(sim, "secret");
  ASSERT_TRUE(Until([&] { return w->engine->IsConnected() != 0 && w->engine->GetPictureHeight() == 224; }));
  // This answers no to the low-speed question that a live Save AVI asks.
  prompts.yes = false;
  prompts.saveAnswer = QString::fromStdString(dir.File("live.avi"));
  AnswerNext<CompressorDialog>([](CompressorDialog& d) { d.accept(); });
  Click(IDC_SAVE_AVI);
  // The question is asked exactly once, before the capture starts.
  EXPECT_EQ(prompts.shown, QStringList{"Internet low speed?"});
  ASSERT_EQ(w->engine->captureActive.load(), 1);
  ASSERT_TRUE(Until([&] { return w->engine->AviWriter().GetVideoFrames() >= 5; }));
  Click(IDC_SAVE_AVI);
  EXPECT_EQ(w->engine->lowSpeedAnswer.load(), avi::LowSpeedAnswer::No);
  const auto streams = ffmpeg.Streams(dir.File("live.avi"));
  ASSERT_EQ(streams.size(), 2u);
  // With the low-speed question answered no, the live file runs at 30 frames a second.
  EXPECT_EQ(streams[0].at("r_frame_rate"), "30/1");
  EXPECT_EQ(streams[1].at("codec_name"), "pcm_alaw");
}

}  // namespace
}  // namespace orvane::ui
