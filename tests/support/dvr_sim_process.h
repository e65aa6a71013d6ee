// dvr-sim as a child process for tests: started on a free loopback port, its log lines read
// from a pipe as they come.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace orvane::test {

// dvr-sim as a child process; its log lines are read from a pipe as they come.
class Sim {
 public:
  explicit Sim(std::vector<std::string> args, std::optional<std::string> password = "secret") {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    args.insert(args.begin(), std::string(ORVANE_DVR_SIM_PATH));
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "DVR_SIM_PASSWORD=", 17) != 0) env.emplace_back(*e);
    if (password) env.push_back("DVR_SIM_PASSWORD=" + *password);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, path_.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out_ = fds[0];
    const auto first = NextLine();
    if (first && first->rfind("port\t", 0) == 0) port = static_cast<uint16_t>(std::stoi(first->substr(5)));
  }
  ~Sim() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    close(out_);
  }

  // The next log line, or nothing within `ms`.
  std::optional<std::string> NextLine(int ms = 5000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const size_t nl = pending_.find('\n');
      if (nl != std::string::npos) {
        std::string line = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
      pollfd p{out_, POLLIN, 0};
      if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) return std::nullopt;
      char buf[4096];
      const ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) return std::nullopt;
      pending_.append(buf, static_cast<size_t>(n));
    }
  }

  // Log lines up to and including the first that begins with `prefix`.
  std::vector<std::string> LinesUntil(const std::string& prefix) {
    std::vector<std::string> lines;
    while (auto line = NextLine()) {
      lines.push_back(*line);
      if (line->rfind(prefix, 0) == 0) return lines;
    }
    ADD_FAILURE() << "no log line beginning " << prefix;
    return lines;
  }

  uint16_t port = 0;

 private:
  std::string path_ = ORVANE_DVR_SIM_PATH;
  pid_t pid_ = -1;
  int out_ = -1;
  std::string pending_;
};

}  // namespace orvane::test
