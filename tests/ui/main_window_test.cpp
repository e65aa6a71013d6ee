// The main window in-process on Qt's offscreen platform, with a silent sound device and its
// own settings folder.
#include "engine/playback_engine.h"

#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <typeinfo>

#include "audio/discard_audio_device.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "dialogs/dialog_test_support.h"
#include "support/wait_for.h"
#include "ui/application.h"
#include "ui/command_ids.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/go_to_time_dialog.h"

namespace orvane::ui {
namespace {

// Each test points XDG_CONFIG_HOME at a fresh temporary folder, so orvane-viewer.ini is read and
// written there and tests never see each other's settings.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", dir_.Path().c_str(), 1);
    // lastKey is shared by the key hook and the window and must start at 0. That way the key test
    // can tell a taken key (back to 0) from one still waiting.
    lastKey = 0;
  }
  void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }

  // Every window gets a DiscardAudioDevice, so playback runs without real sound output. The empty
  // command line opens nothing.
  std::unique_ptr<MainWindow> Make(const CommandLine& c = {}) {
    return std::make_unique<MainWindow>(c, std::make_unique<audio::DiscardAudioDevice>());
  }
  std::string SettingsFile() const { return dir_.File("orvane-viewer.ini"); }
  // Builds a four-second recording with the qrf tool the first time and reuses the file
  // afterwards.
  std::string Recording() {
    const std::string path = dir_.File("rec.QRF");
    if (!std::filesystem::exists(path)) {
      EXPECT_EQ(test::RunCommand({ORVANE_QRF_PATH, "synth", "--out", path, "--seconds", "4"}).exitCode, 0);
    }
    return path;
  }
  // Control can return null for an id the window does not hold, so a control counts as shown only
  // if it exists and is visible.
  static bool Shown(MainWindow& w, int id) { return w.Control(id) != nullptr && w.Control(id)->isVisible(); }
  // Waits in real time while the window's events and timers run.
  template <typename F>
  static bool Until(F condition) {
    // Processing events inside the polled condition lets queued slots and timers run while WaitFor
    // waits. Without it the condition could never change on this thread.
    return test::WaitFor([&] {
      QApplication::processEvents();
      return condition();
    });
  }

  test::TempDir dir_;
};

TEST_F(MainWindowTest, StartsCentredInPlayerModeWithItsControls) {
  auto w = Make();
  w->show();
  // 645 x 548 is WindowForVideo(640, 448). The window starts centred, so x and y are half the
  // screen's spare room.
  EXPECT_EQ(w->width(), 645);
  EXPECT_EQ(w->height(), 548);
  const QRect screen = w->screen()->geometry();
  EXPECT_EQ(w->x(), (screen.width() - 645) / 2);
  EXPECT_EQ(w->y(), (screen.height() - 548) / 2);
  EXPECT_EQ(w->videoWindow->geometry(), QRect(2, 25, 640, 448));
  EXPECT_EQ(w->windowTitle(), "Orvane Viewer");
  EXPECT_EQ(w->Mode(), 1);
  EXPECT_EQ(w->engine->GetMode(), 1);
  // titleText, the text of the title label, is not the window system's title. It carries the
  // release number, and becomes the file path once a recording opens.
  EXPECT_EQ(w->titleText, "Orvane Viewer 2.81");
  for (int id : {ID_PLAY, ID_OPEN_FILE, ID_SPLIT_9, ID_SPLIT_16, IDC_POSITION_SLIDER, ID_MUTE, IDC_VOLUME_SLIDER})
    EXPECT_TRUE(Shown(*w, id)) << id;
  EXPECT_FALSE(Shown(*w, ID_CONNECT));
  EXPECT_TRUE(w->Button(ID_MODE_PLAYER)->GetCheck());
  EXPECT_FALSE(w->Button(ID_MODE_CLIENT)->GetCheck());
  EXPECT_EQ(w->Button(ID_PLAY)->size(), QSize(26, 27));
  EXPECT_EQ(w->Button(IDC_CLOSE)->size(), QSize(23, 22));
  EXPECT_EQ(w->Button(IDC_CLOSE)->pos(), QPoint(619, 2));
  EXPECT_EQ(w->statusStrip->geometry(), QRect(13, 474, 529, 17));
}

TEST_F(MainWindowTest, ModeSwitchesShowTheModesControls) {
  auto w = Make();
  w->show();
  w->OnCommand(ID_MODE_CLIENT);
  EXPECT_EQ(w->Mode(), 2);
  EXPECT_EQ(w->engine->GetMode(), 2);
  for (int id : {ID_CONNECT, ID_DVR_PLAY, ID_DVR_SELECT, ID_MUTE, IDC_STATUS_STRIP}) EXPECT_TRUE(Shown(*w, id)) << id;
  for (int id : {ID_PLAY, ID_SPLIT_9, IDC_POSITION_SLIDER}) EXPECT_FALSE(Shown(*w, id)) << id;
  EXPECT_TRUE(w->Button(ID_MODE_CLIENT)->GetCheck());
  EXPECT_FALSE(w->Button(ID_MODE_PLAYER)->GetCheck());
  EXPECT_EQ(w->ContextMenu(), w->clientMenu);
  // Client mode sets the engine to a single picture and player mode puts 16 back, so the split is
  // set on each mode change.
  int split = 0, page = 0;
  w->engine->GetSplit(&split, &page);
  EXPECT_EQ(split, 1);
  w->OnCommand(ID_MODE_PLAYER);
  w->engine->GetSplit(&split, &page);
  EXPECT_EQ(split, 16);
  EXPECT_TRUE(Shown(*w, ID_PLAY));
  EXPECT_FALSE(Shown(*w, ID_CONNECT));
  EXPECT_EQ(w->ContextMenu(), w->playerMenu);
}

TEST_F(MainWindowTest, MenusHoldTheItemsWithTheirShortcuts) {
  auto w = Make();
  QStringList player, client;
  for (QAction* a : w->playerMenu->actions()) player << (a->isSeparator() ? "-" : a->text());
  for (QAction* a : w->clientMenu->actions()) client << (a->isSeparator() ? "-" : a->text());
  // Each menu is compared as one string, with separators as "-", so any change of order, text or
  // shortcut fails the test. The text after a tab is the shortcut shown.
  EXPECT_EQ(player.join("|").toStdString(),
            "Player(&P)|Client(&L)|-|&Open File...\tCtrl+O|Open &Disk...|Close|&Go to Time...\tCtrl+G|Recording &Overview...\tCtrl+T|&Export...\tCtrl+E|-|Show &Time|Always on top|-|Playback|-|"
            "Normal|Maximize|Aspect Ratio|Split Mode|-|O&ptions...|&About Viewer\tF10|-|E&xit\tAlt+F4");
  EXPECT_EQ(client.join("|").toStdString(),
            "Player(&P)|Client(&L)|-|&Connect...|Recording &Overview...\tCtrl+T|-|Dvr Control|Local Recording|-|Always on top|Normal|Maximize|"
            "Aspect Ratio|-|O&ptions...|&About Viewer\tF10|-|E&xit\tAlt+F4");
  // The Connect menu item is the very QAction the window holds for ID_CONNECT, so enabling it in
  // one place changes both.
  EXPECT_EQ(w->clientMenu->actions().at(3), w->Action(ID_CONNECT));

  // A right click on the body opens the mode's menu; one on the picture does not.
  w->show();
  auto rightClick = [&](QPointF at) {
    QMouseEvent e(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::RightButton, Qt::RightButton, {});
    QApplication::sendEvent(w.get(), &e);
  };
  // At 300, 200 the press lands on the video area, which starts at y 25, and no menu opens. At
  // 300, 12 it lands on the body above the video.
  rightClick(QPointF(300, 200));
  EXPECT_FALSE(w->playerMenu->isVisible());
  rightClick(QPointF(300, 12));
  EXPECT_TRUE(w->playerMenu->isVisible());
  w->playerMenu->close();
}

TEST_F(MainWindowTest, ResizeCornerStopsAtTheMinimumAndLaysOutAtOnce) {
  auto w = Make();
  w->show();
  // A point 4 pixels in from the bottom-right corner is inside the resize grip.
  const QPointF corner(w->width() - 4, w->height() - 4);
  QMouseEvent press(QEvent::MouseButtonPress, corner, w->mapToGlobal(corner), Qt::LeftButton, Qt::LeftButton, {});
  QApplication::sendEvent(w.get(), &press);
  EXPECT_EQ(w->ResizeDragging(), true);
  const QPointF small(100, 100);
  QMouseEvent move(QEvent::MouseMove, small, w->mapToGlobal(small), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(w.get(), &move);
  // Dragging to 100, 100 asks for a tiny window, but the size stops at the 578 x 486 minimum. The
  // close button moves at once to 578 + 582 - 608 = 552.
  EXPECT_EQ(w->size(), QSize(578, 486));
  EXPECT_EQ(w->Button(IDC_CLOSE)->pos(), QPoint(578 + 582 - 608, 2));
  const QPointF big(700, 600);
  QMouseEvent grow(QEvent::MouseMove, big, w->mapToGlobal(big), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(w.get(), &grow);
  // The corner keeps its 4-pixel offset from the pointer, so 700, 600 gives 704 x 604. The video
  // area is 5 narrower and 100 shorter than the window.
  EXPECT_EQ(w->size(), QSize(704, 604));
  EXPECT_EQ(w->videoWindow->size(), QSize(699, 504));
  QMouseEvent release(QEvent::MouseButtonRelease, big, w->mapToGlobal(big), Qt::LeftButton, Qt::NoButton, {});
  QApplication::sendEvent(w.get(), &release);
  EXPECT_EQ(w->ResizeDragging(), false);
}

TEST_F(MainWindowTest, BodyDragMovesTheWindowAndDoubleClickMaximises) {
  auto w = Make();
  w->show();
  const QPoint start = w->pos();
  auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, at, w->mapToGlobal(at), button, held, {});
    QApplication::sendEvent(w.get(), &e);
  };
  // The move is measured from the first pointer move, not from the press: going from 340, 42 to
  // 360, 62 shifts the window by 20, 20 and leaves its size alone.
  send(QEvent::MouseButtonPress, QPointF(300, 12), Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(w->pos(), start) << "a press alone does not move the window";
  send(QEvent::MouseMove, QPointF(340, 42), Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseMove, QPointF(360, 62), Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, QPointF(360, 62), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(w->pos(), start + QPoint(20, 20));
  EXPECT_EQ(w->size(), QSize(645, 548));

  send(QEvent::MouseButtonDblClick, QPointF(300, 12), Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(w->windowState, WindowState::Maximised);
}

TEST_F(MainWindowTest, TimerTextsWithoutAndWithARecording) {
  auto w = Make();
  // With no source the status tick shows READY and a single space for the time.
  w->OnStatusTick();
  EXPECT_EQ(w->statusStrip->stateText(), "READY");
  EXPECT_EQ(w->statusStrip->timeText(), " ");

  CommandLine c;
  c.file = Recording();
  auto played = Make(c);
  EXPECT_EQ(played->titleText.toStdString(), c.file);
  EXPECT_GT(played->positionSlider->maximum(), 0);
  // The position slider counts 4096-byte units: its maximum is the engine's source size divided by
  // 4096.
  EXPECT_EQ(played->positionSlider->maximum(), static_cast<int>(played->engine->GetSize() / 4096));
  // The file given on the command line opens during construction. The test waits for state 2, then
  // ticks the AVI timer until a time appears.
  ASSERT_TRUE(test::WaitFor([&] { return played->engine->GetState() == 2; }));
  ASSERT_TRUE(test::WaitFor([&] {
    played->OnAviTick();
    return played->statusStrip->timeText() != " ";
  }));
  EXPECT_EQ(played->statusStrip->stateText(), "Play x 1.0   ");
  EXPECT_EQ(played->statusStrip->timeText().size(), 19);  // "YYYY/MM/DD HH:MM:SS"
  // The position slider's tooltip repeats the time text.
  EXPECT_EQ(played->positionSlider->toolTip(), played->statusStrip->timeText());
}

TEST_F(MainWindowTest, KeysWaitForAWorkerThreadAndOnePerTickIsTaken) {
  auto w = Make();
  // As an application-wide event filter, KeyHook sees keys sent to any widget and records their
  // virtual-key number in lastKey.
  KeyHook hook;
  qApp->installEventFilter(&hook);
  // The keypad modifier makes the key a keypad key, so 1 is recorded as 97 and not as the plain
  // digit's code.
  QTest::keyClick(w.get(), Qt::Key_1, Qt::KeypadModifier);
  EXPECT_EQ(lastKey, 97);
  // Keys typed into a dialog over the main window count as well.
  {
    QDialog dialog(w.get());
    QLineEdit edit(&dialog);
    dialog.show();
    QTest::keyClicks(&edit, "q");
    EXPECT_EQ(edit.text(), "q");
    // The line edit still receives the q, so the hook records keys without swallowing them.
    EXPECT_EQ(lastKey, 81);
  }
  QTest::keyClick(w.get(), Qt::Key_F5);
  EXPECT_EQ(lastKey, 116);
  qApp->removeEventFilter(&hook);
  // No worker thread: the key stays for later.
  w->OnStatusTick();
  EXPECT_EQ(lastKey, 116);
  // With the playback thread running the key is taken (a recording has no recorder to send
  // it to, so it goes nowhere), one per tick.
  w->OpenRecording(Recording());
  ASSERT_TRUE(test::WaitFor([&] { return w->engine->HasThread(); }));
  w->OnAviTick();
  // Once a worker thread exists, the AVI tick takes the waiting key and lastKey returns to 0.
  EXPECT_EQ(lastKey, 0);
}

TEST_F(MainWindowTest, CommandLineOptionsSwitchToClientModeOnTheFirstTick) {
  CommandLine c;
  c.address = "127.0.0.1";
  // The port keeps only its leading number, so "18841x" becomes 18841. The switch to client mode
  // waits for the first layout tick.
  c.port = "18841x";
  c.connectPending = true;
  auto w = Make(c);
  EXPECT_EQ(w->Mode(), 1);
  // The Connect command may open the Login dialog: close whatever modal window comes up.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  // The timer fires every 50 ms, also inside a modal loop started by OnLayoutTick, so a dialog
  // cannot hold the test.
  closer.start(50);
  w->OnLayoutTick();
  EXPECT_EQ(w->Mode(), 2);
  EXPECT_EQ(w->login.dvrAddress, "127.0.0.1");
  EXPECT_EQ(w->login.dvrPort, 18841);
  // The pending flag is cleared after use, so later ticks do not connect again.
  EXPECT_FALSE(w->cmdLineConnectPending);

  CommandLine one;
  one.address = "127.0.0.1";
  // An address without connectPending changes nothing, not even the stored login address.
  auto w2 = Make(one);
  w2->OnStatusTick();
  EXPECT_EQ(w2->Mode(), 1);
  EXPECT_NE(w2->login.dvrAddress, "127.0.0.1");
}

TEST_F(MainWindowTest, SettingsAreHandedToTheirHoldersAndEveryWayOutSavesThem) {
  // The file sets volume, mute, display, timeout and login values. The loop first checks that each
  // reached the object that holds it.
  test::WriteText(SettingsFile(),
                  "[Orvane Viewer]\nVolume=1234\nShow Time=0\nTimeout=0\nIP Address=dvr.lan\nMute=1\n"
                  "Enable && Hidden cusor on DVR side=2\nCapture Path=/srv/shots\n");
  using Way = void (*)(MainWindow&);
  const std::pair<const char*, Way> ways[] = {
      {"Escape", [](MainWindow& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
      {"Alt+F4", [](MainWindow& w) { w.close(); }},
      {"Exit", [](MainWindow& w) { w.OnCommand(ID_EXIT); }},
      {"close button", [](MainWindow& w) { w.OnCommand(IDC_CLOSE); }},
      {"icon double-click", [](MainWindow& w) { w.OnCommand(ID_WINDOW_ICON_DOUBLE_CLICK); }},
  };
  for (const auto& [name, way] : ways) {
    auto w = Make();
    w->show();
    EXPECT_EQ(w->engine->GetVolume(), 1234) << name;
    EXPECT_EQ(w->volumeSlider->GetPosition(), 1234) << name;
    EXPECT_EQ(w->engine->GetShowTime(), 0) << name;
    EXPECT_EQ(w->engine->GetTimeout(), 0u) << name;
    EXPECT_EQ(w->engine->GetMute(), 1) << name;
    EXPECT_EQ(w->login.dvrAddress, "dvr.lan") << name;
    EXPECT_EQ(w->captureFolder, "/srv/shots") << name;
    // The password set here must not appear in the saved file, while the changed volume must.
    w->login.password = "secret-word";
    w->engine->SetVolume(4321);
    way(*w);
    // Each of the five ways out ends the window, hides it and saves the settings.
    EXPECT_TRUE(w->ended) << name;
    EXPECT_FALSE(w->isVisible()) << name;
    const std::string text = test::ReadAll(SettingsFile());
    EXPECT_NE(text.find("\nVolume=4321\n"), std::string::npos) << name << text;
    EXPECT_NE(text.find("\nTimeout=0\n"), std::string::npos) << name;
    EXPECT_NE(text.find("\nEnable && Hidden cusor on DVR side=2\n"), std::string::npos) << name;
    EXPECT_EQ(text.find("secret-word"), std::string::npos) << name;
    // The file is rewritten after each way, so every window starts from the same settings.
    test::WriteText(SettingsFile(), "[Orvane Viewer]\nVolume=1234\nShow Time=0\nTimeout=0\nIP Address=dvr.lan\n"
                                    "Mute=1\nEnable && Hidden cusor on DVR side=2\nCapture Path=/srv/shots\n");
  }
}

TEST_F(MainWindowTest, DroppedFilesOpenOnlyTheFirstInPlayerMode) {
  auto w = Make();
  w->show();
  w->OnCommand(ID_MODE_CLIENT);
  const std::string first = Recording();
  // A drop in client mode switches to the player and opens the first path. The source and title
  // both end up on that path, whatever follows it in the list.
  w->DropFiles({first, "/nonexistent/second.QRF", "/nonexistent/third.QRF"});
  EXPECT_EQ(w->Mode(), 1);
  EXPECT_EQ(w->engine->GetMode(), 1);
  EXPECT_TRUE(w->engine->IsSourceOpen());
  EXPECT_EQ(w->engine->GetSourcePath(), first);
  EXPECT_EQ(w->titleText.toStdString(), first);
}

TEST_F(MainWindowTest, EnterAndASingleClickOnTheIconDoNothing) {
  auto w = Make();
  w->show();
  // Enter and a single click on the icon leave the window open, and no settings file gets written.
  QTest::keyClick(w.get(), Qt::Key_Return);
  w->OnCommand(IDC_WINDOW_ICON);
  EXPECT_FALSE(w->ended);
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
}

// Closes every modal dialog that opens while it lives and remembers what type they were.
class ModalCloser {
 public:
  // Polls every 10 ms, records the dynamic type of any modal widget and closes it, so a test can
  // check which dialogs its commands opened.
  ModalCloser() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        seen.push_back(typeid(*modal).name());
        modal->close();
      }
    });
    timer_.start(10);
  }
  std::vector<std::string> seen;

 private:
  QTimer timer_;
};

TEST_F(MainWindowTest, KeyboardShortcutsRunTheirCommands) {
  // AnsweringPrompts answers the file prompts and keeps the filter it was given.
  test::AnsweringPrompts prompts;
  ModalCloser modals;
  auto w = Make();
  w->show();
  // The accelerators belong to the window: it is the active one when a key is pressed.
  auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::ControlModifier) {
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QTest::keyClick(w.get(), k, m);
  };

  prompts.openAnswer = QString::fromStdString(Recording());
  key(Qt::Key_O);
  // Ctrl+O shows all files first and the QRF filter second. The answered path then opens and plays
  // forward.
  EXPECT_EQ(prompts.lastFilter, "All Files (*);;QRF File Format (*.QRF *.qrf)");
  ASSERT_TRUE(w->engine->IsSourceOpen());
  ASSERT_TRUE(Until([&] { return w->engine->GetState() == engine::kStateForward; }));
  // Ctrl+P, Ctrl+N and Ctrl+V post pause and single-step requests, read back as the engine's
  // pending request.
  const std::pair<Qt::Key, int> transport[] = {
      {Qt::Key_P, engine::kRequestPause},
      {Qt::Key_N, engine::kRequestStepForward},
      {Qt::Key_V, engine::kRequestStepBackward},
  };
  for (const auto& [k, request] : transport) {
    key(k);
    EXPECT_EQ(w->engine->GetRequest(), request) << k;
  }

  key(Qt::Key_G);
  key(Qt::Key_F10, Qt::NoModifier);
  // Ctrl+G and F10 open the Go to Time and About dialogs, seen in that order by the closer.
  EXPECT_EQ(modals.seen, (std::vector<std::string>{typeid(GoToTimeDialog).name(), typeid(AboutDialog).name()}));

  w->OnCommand(ID_MAXIMIZE);
  // Ctrl+F returns a maximised window to normal.
  key(Qt::Key_F);
  EXPECT_EQ(w->windowState, WindowState::Normal);

  key(Qt::Key_C);
  // Ctrl+C closes the source: the engine stops and the title label returns to its default text.
  EXPECT_EQ(w->engine->GetState(), engine::kStateStopped);
  EXPECT_EQ(w->titleText, kTitleLabelText);

  key(Qt::Key_F4, Qt::AltModifier);
  // Alt+F4 ends the window like the other ways out.
  EXPECT_TRUE(w->ended);
}

TEST_F(MainWindowTest, TheVolumeSliderSetsTheVolumeThatIsSaved) {
  auto w = Make();
  w->show();
  skin::BitmapSlider* slider = w->volumeSlider;
  ASSERT_TRUE(slider->isVisible());
  // A click on the track moves the thumb there; the window hears of it as it does of a drag.
  QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() * 3 / 4, slider->height() / 2));
  // The volume reaches the engine through the slider's notification, so the test waits until both
  // agree. A click three quarters along puts the thumb above half of 65535.
  ASSERT_TRUE(Until([&] { return w->engine->GetVolume() == slider->GetPosition(); }));
  EXPECT_GT(slider->GetPosition(), 65535 / 2);
  const int clicked = slider->GetPosition();
  // Keys step the thumb and the volume with it.
  slider->setFocus();
  QTest::keyClick(slider, Qt::Key_Left);
  ASSERT_TRUE(Until([&] { return w->engine->GetVolume() == slider->GetPosition(); }));
  EXPECT_LT(slider->GetPosition(), clicked);
  const int volume = w->engine->GetVolume();
  w->OnCommand(ID_EXIT);
  EXPECT_NE(test::ReadAll(SettingsFile()).find("\nVolume=" + std::to_string(volume) + "\n"), std::string::npos);
}

TEST_F(MainWindowTest, MaximiseAndRestoreByMenuAndDoubleClick) {
  auto w = Make();
  w->show();
  const QRect normal = w->geometry();
  auto checked = [&](int id) {
    // Check marks are set only by UpdateMenuStates, which runs before each read here.
    w->UpdateMenuStates(w->playerMenu);
    return w->Action(id)->isChecked();
  };
  EXPECT_TRUE(checked(ID_NORMAL));
  EXPECT_FALSE(checked(ID_MAXIMIZE));

  w->OnCommand(ID_MAXIMIZE);
  EXPECT_EQ(w->windowState, WindowState::Maximised);
  EXPECT_TRUE(w->isMaximized());
  // Maximising saves the normal geometry in restoreRect, and restoring brings that size back.
  EXPECT_EQ(w->restoreRect, normal);
  EXPECT_TRUE(checked(ID_MAXIMIZE));
  EXPECT_FALSE(checked(ID_NORMAL));
  // The offscreen platform applies the maximised size later, so the test waits until the width
  // equals the screen's.
  ASSERT_TRUE(Until([&] { return w->width() == w->screen()->geometry().width(); }));

  // A double-click on the body of a window as wide as the screen restores it ...
  auto doubleClick = [&] {
    const QPointF at(300, 12);
    QMouseEvent e(QEvent::MouseButtonDblClick, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(w.get(), &e);
  };
  doubleClick();
  EXPECT_EQ(w->windowState, WindowState::Normal);
  EXPECT_FALSE(w->isMaximized());
  ASSERT_TRUE(Until([&] { return w->size() == normal.size(); }));
  EXPECT_TRUE(checked(ID_NORMAL));
  // ... and on a narrower one maximises it; Normal restores it.
  doubleClick();
  EXPECT_EQ(w->windowState, WindowState::Maximised);
  w->OnCommand(ID_NORMAL);
  EXPECT_EQ(w->windowState, WindowState::Normal);
  ASSERT_TRUE(Until([&] { return w->size() == normal.size(); }));
}

void UpdateMenuStatesAndExpectAspectUnchecked(MainWindow& w) {
  w.UpdateMenuStates(w.playerMenu);
  EXPECT_FALSE(w.Action(ID_ASPECT_448)->isChecked()) << "the video area is no longer 640 x 448";
}

TEST_F(MainWindowTest, AResizeByTheWindowSystemIsLaidOutOnTheLayoutTick) {
  auto w = Make();
  w->show();
  const QPoint closeBefore = w->Button(IDC_CLOSE)->pos();
  // The window system's resize arrives as a resize event, not through the resize corner.
  w->resize(845, 648);
  ASSERT_TRUE(Until([&] { return w->size() == QSize(845, 648); }));
  EXPECT_EQ(w->Button(IDC_CLOSE)->pos(), closeBefore) << "laid out on the tick, not in the event";
  // The tick places everything for 845 x 648: video 840 x 548, close button at 845 + 582 - 608 =
  // 819, and status strip 845 - 116 = 729 wide, 74 above the bottom.
  w->OnLayoutTick();
  EXPECT_EQ(w->videoWindow->geometry(), QRect(2, 25, 840, 548));
  EXPECT_EQ(w->Button(IDC_CLOSE)->pos(), QPoint(845 + 582 - 608, 2));
  EXPECT_EQ(w->statusStrip->geometry(), QRect(13, 648 - 74, 845 - 116, 17));
  UpdateMenuStatesAndExpectAspectUnchecked(*w);
}

}  // namespace
}  // namespace orvane::ui
