// qrf help: the usage of the commands, on standard output.
#include <cstdio>

#include "command.h"

namespace qrf {

// A known name prints only its usage line. An empty or unknown name prints every command in the
// map's sorted order, followed by the TIME note. The result is 1 when stdout cannot be flushed.
int PrintHelp(const std::string& command) {
  auto it = Commands().find(command);
  if (it != Commands().end()) {
    std::printf("usage: qrf %s\n", it->second.usage.c_str());
  } else {
    std::printf("usage: qrf COMMAND ...\n");
    for (const auto& [name, c] : Commands()) std::printf("  qrf %s\n", c.usage.c_str());
    std::printf("TIME is \"YYYY-MM-DD HH:MM:SS\" in local standard time, as frame times are printed.\n"
                "qrf COMMAND --help prints the usage of one command; qrf --version the version.\n");
  }
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailure;
}

}  // namespace qrf
