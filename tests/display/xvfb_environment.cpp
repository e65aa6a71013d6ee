// The OpenGL tests' X server: an Xvfb of our own on a free display (Mesa's software OpenGL),
// started before the first test and stopped after the last, and one QApplication on it. Where
// no X server can be started the tests skip with a message.
#include "display/xvfb_environment.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "avi/ffmpeg_tools.h"

namespace orvane::test {

namespace {

class XvfbEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::string xvfb = FindProgram("Xvfb");
    if (!xvfb.empty()) StartServer(xvfb);
    if (server_ > 0) {
      setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
      reason_ = xvfb.empty() ? "Xvfb is not installed" : "Xvfb could not be started";
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // Mesa's renderer is software, on which the viewer would choose raster: the OpenGL path is
    // forced here. The tests of that choice set the variable themselves.
    setenv("ORVANE_OPENGL", "force", 1);
    app_ = new QApplication(argc_, argv_);
    XServerReason() = reason_;
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
    if (server_ > 0) {
      kill(server_, SIGTERM);
      int status = 0;
      waitpid(server_, &status, 0);
    }
  }

 private:
  void StartServer(const std::string& xvfb) {
    for (int display = 77; display < 140; ++display) {
      const std::string lock = "/tmp/.X" + std::to_string(display) + "-lock";
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
      if (std::filesystem::exists(lock) || std::filesystem::exists(socket)) continue;
      const std::string name = ":" + std::to_string(display);
      std::vector<std::string> args = {xvfb, name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      // The server goes with this process even when it ends without tearing down (a sanitizer
      // stopping it, a kill): the child asks to be sent SIGTERM when its parent dies.
      const pid_t pid = fork();
      if (pid < 0) return;
      if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
          dup2(null, 1);
          dup2(null, 2);
        }
        execv(xvfb.c_str(), argv.data());
        _exit(127);
      }
      // The server is ready once its socket exists; one that exits lost the display to another.
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        if (std::filesystem::exists(socket)) {
          setenv("DISPLAY", name.c_str(), 1);
          server_ = pid;
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }

  pid_t server_ = 0;
  std::string reason_;
  int argc_ = 1;
  char name_[20] = "test_display_gl";
  char* argv_[2] = {name_, nullptr};
  QApplication* app_ = nullptr;
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

}  // namespace

std::string& XServerReason() {
  static std::string reason;
  return reason;
}

}  // namespace orvane::test

// Under ThreadSanitizer: the X, OpenGL and Qt libraries are built without it, so it cannot see
// the locks with which they hand memory between their own threads (Qt's event queue, Xlib's
// display lock, Mesa's driver threads). What happens inside them is left out; our own code stays
// checked. These take effect only in a ThreadSanitizer build; options given in TSAN_OPTIONS
// still apply on top.
extern "C" const char* __tsan_default_options() {
  return "report_mutex_bugs=0 detect_deadlocks=0 ignore_noninstrumented_modules=1";
}

extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libQt6Core.so.6\n"
         "called_from_lib:libQt6Gui.so.6\n"
         "called_from_lib:libQt6Widgets.so.6\n"
         "called_from_lib:libQt6OpenGL.so.6\n"
         "called_from_lib:libQt6XcbQpa.so.6\n"
         "called_from_lib:libQt6DBus.so.6\n"
         "called_from_lib:libqxcb-glx-integration.so\n"
         "called_from_lib:libglib-2.0.so.0\n"
         "called_from_lib:libdbus-1.so.3\n"
         "called_from_lib:libX11.so.6\n"
         "called_from_lib:libxcb.so.1\n"
         "called_from_lib:libXrender.so.1\n"
         "called_from_lib:libGLX.so.0\n"
         "called_from_lib:libGLX_mesa.so.0\n"
         "called_from_lib:libGLdispatch.so.0\n"
         "called_from_lib:libOpenGL.so.0\n"
         "called_from_lib:libEGL.so.1\n"
         "race_top:libQt6Core.so.6\n"
         "race_top:libQt6Gui.so.6\n"
         "race_top:libglib-2.0.so.0\n"
         "race:swrast_dri.so\n"
         "race:libGLX_mesa.so.0\n";
}
