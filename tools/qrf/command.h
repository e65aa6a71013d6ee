// qrf's sub-commands register themselves here; each lives in a file of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qrf {

// Exit codes of the tool.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;  // a usage error, or an input that cannot be opened

using CommandFn = std::function<int(const std::vector<std::string>& args)>;

struct Command {
  std::string usage;
  CommandFn run;
};

std::map<std::string, Command>& Commands();

struct RegisterCommand {
  RegisterCommand(const std::string& name, const std::string& usage, CommandFn fn) {
    Commands()[name] = Command{usage, std::move(fn)};
  }
};

// Thrown by the argument helpers and turned into one line on stderr and exit 2.
struct UsageError {
  std::string message;
};

// Simple option parsing: `--name value`, `--flag`, and positional arguments.
class Args {
 public:
  // `valued` lists the options that take a value, `flags` those that do not.
  Args(const std::vector<std::string>& args, const std::vector<std::string>& valued,
       const std::vector<std::string>& flags);

  const std::vector<std::string>& Positional() const { return positional_; }
  bool Has(const std::string& name) const { return values_.count(name) != 0; }
  std::optional<std::string> Get(const std::string& name) const;
  // An integer option within [lo, hi], or `fallback` when absent.
  int64_t GetInt(const std::string& name, int64_t fallback, int64_t lo, int64_t hi) const;

 private:
  std::vector<std::string> positional_;
  std::map<std::string, std::string> values_;
};

// Prints "qrf: <message>" on stderr.
void Complain(const std::string& message);

// `qrf help [COMMAND]` and `qrf COMMAND --help`: the usage of every command, or of one, on
// standard output. Returns the exit status.
int PrintHelp(const std::string& command);

}  // namespace qrf
