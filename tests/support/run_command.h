// Runs a program and collects its exit status and output, for tests of the command-line tools.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace orvane::test {

struct CommandResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct RunOptions {
  // Where standard output goes instead of being collected (/dev/full, say).
  std::string stdoutPath;
  // A program still running after this long is killed and reported as exit code -2, so that a
  // hang fails its test instead of stopping the suite.
  int timeoutSeconds = 300;
};

inline CommandResult RunCommand(const std::vector<std::string>& argv, const RunOptions& options = {}) {
  TempDir dir;
  const std::string outPath = options.stdoutPath.empty() ? dir.File("out") : options.stdoutPath;
  const std::string errPath = dir.File("err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  CommandResult r;
  // A bare program name is looked up on PATH, as a shell would.
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
    int status = 0;
    bool timedOut = false;
    for (int waited = 0;; ++waited) {
      if (waitpid(pid, &status, WNOHANG) == pid) break;
      if (waited >= options.timeoutSeconds * 100) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        timedOut = true;
        break;
      }
      usleep(10000);
    }
    r.exitCode = timedOut ? -2 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  if (options.stdoutPath.empty()) r.out = ReadAll(outPath);
  r.err = ReadAll(errPath);
  return r;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream ss(text);
  for (std::string line; std::getline(ss, line);) lines.push_back(line);
  return lines;
}

}  // namespace orvane::test
