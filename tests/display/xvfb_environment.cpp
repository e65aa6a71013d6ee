// The OpenGL tests' X server: an Xvfb of our own on a free display (Mesa's software OpenGL),
// started before the first test and stopped after the last, and one QApplication on it. Where
// no X server can be started the tests skip with a message.
#include "display/xvfb_environment.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "avi/ffmpeg_tools.h"

extern char** environ;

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
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
      pid_t pid = 0;
      const int spawned = posix_spawn(&pid, xvfb.c_str(), &actions, nullptr, argv.data(), environ);
      posix_spawn_file_actions_destroy(&actions);
      if (spawned != 0) return;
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
