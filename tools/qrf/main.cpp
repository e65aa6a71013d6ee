// qrf: the command-line tool over the viewer's core.
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "platform/cpu.h"
#include "version.h"

namespace qrf {

std::map<std::string, Command>& Commands() {
  static std::map<std::string, Command> commands;
  return commands;
}

Args::Args(const std::vector<std::string>& args, const std::vector<std::string>& valued,
           const std::vector<std::string>& flags) {
  auto in = [](const std::vector<std::string>& v, const std::string& s) {
    for (const auto& x : v)
      if (x == s) return true;
    return false;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() > 2 && a.rfind("--", 0) == 0) {
      std::string name = a.substr(2), value;
      const size_t eq = name.find('=');
      if (eq != std::string::npos) {
        value = name.substr(eq + 1);
        name = name.substr(0, eq);
        if (!in(valued, name)) throw UsageError{"unknown option --" + name};
      } else if (in(valued, name)) {
        if (i + 1 >= args.size()) throw UsageError{"--" + name + " needs a value"};
        value = args[++i];
      } else if (!in(flags, name)) {
        throw UsageError{"unknown option --" + name};
      }
      values_[name] = value;
    } else {
      positional_.push_back(a);
    }
  }
}

std::optional<std::string> Args::Get(const std::string& name) const {
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

int64_t Args::GetInt(const std::string& name, int64_t fallback, int64_t lo, int64_t hi) const {
  auto v = Get(name);
  if (!v) return fallback;
  char* end = nullptr;
  errno = 0;
  const long long n = std::strtoll(v->c_str(), &end, 10);
  if (v->empty() || *end != '\0' || errno != 0 || n < lo || n > hi)
    throw UsageError{"--" + name + " takes a whole number from " + std::to_string(lo) + " to " +
                     std::to_string(hi)};
  return n;
}

void Complain(const std::string& message) { std::fprintf(stderr, "qrf: %s\n", message.c_str()); }

namespace {
// The error of the first flush of standard output that failed; a later flush of an empty
// buffer succeeds and would leave no reason to tell.
int gStandardOutputError = 0;
}  // namespace

bool FlushStandardOutput() {
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  if (gStandardOutputError == 0) gStandardOutputError = errno;
  return false;
}

int FinishStandardOutput(int status) {
  // Output that never arrived (a full disk, a device that refuses it) makes the run a failure,
  // whatever the command thought: scripts read that output.
  if (FlushStandardOutput()) return status;
  const int error = gStandardOutputError;
  Complain(std::string("cannot write to standard output") + (error != 0 ? std::string(": ") + std::strerror(error) : ""));
  return kExitFailure;
}

}  // namespace qrf

int main(int argc, char** argv) {
  using namespace qrf;
  auto usage = [] {
    std::fprintf(stderr, "usage: qrf COMMAND ... [--cpu none|mmx|sse|sse2|avx2|avx512|auto|MASK]\n");
    for (const auto& [name, c] : Commands()) std::fprintf(stderr, "  qrf %s\n", c.usage.c_str());
  };
  if (argc < 2) {
    usage();
    return kExitUsage;
  }
  const std::string name = argv[1];
  // Help asked for goes to standard output and is no error.
  if (name == "--help" || name == "-h" || name == "help") return PrintHelp(argc > 2 ? argv[2] : "");
  if (name == "--version") {
    std::printf("qrf %s\n", ORVANE_RELEASE);
    return FinishStandardOutput(kExitOk);
  }
  for (int i = 2; i < argc && Commands().count(name) != 0; ++i)
    if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") return PrintHelp(name);
  auto it = Commands().find(name);
  if (it == Commands().end()) {
    Complain("unknown command '" + name + "' (try qrf --help)");
    return kExitUsage;
  }
  // `--cpu LEVEL` goes with every command: it masks the processor's features before any
  // kernel table is filled, so one machine can run every level.
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string cpuError;
  if (!orvane::platform::TakeCpuOption(args, &cpuError)) {
    Complain(cpuError);
    return kExitUsage;
  }
  try {
    return FinishStandardOutput(it->second.run(std::vector<std::string>(args.begin() + 1, args.end())));
  } catch (const UsageError& e) {
    Complain(e.message + "; usage: qrf " + it->second.usage);
    return kExitUsage;
  }
}
