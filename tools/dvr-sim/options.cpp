/*
 * Builds Options from argv. Flags set booleans, three options take text, and each other option
 * takes a whole number checked against its own range in a table that points straight at the
 * Options fields. The first error stops parsing and returns nullopt, with the message in `error`.
 * --help and --version only set flags for the caller to act on.
 */
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "sim.h"

namespace dvrsim {

const char* Usage() {
  return "usage: dvr-sim [--port N] [--bind ADDR] [--password-file FILE] [--ddns-port N] [--ddns-name NAME]\n"
         "               [--fps N] [--key-interval N] [--height 224|272] [--quantiser N] [--no-audio]\n"
         "               [--status-interval MS] [--refuse REASON] [--max-clients N] [--slow-login MS]\n"
         "               [--end-after MS] [--silence-after MS] [--drop-after MS] [--garbage-every MS]\n"
         "               [--first-counter N] [--oversized-control] [--once] [--flood]\n"
         "       dvr-sim --help | --version\n"
         "The password comes from the environment variable DVR_SIM_PASSWORD or --password-file.\n";
}

std::optional<Options> ParseOptions(int argc, char** argv, std::string* error) {
  Options o;
  struct Number {
    const char* name;
    int* value;
    int lo, hi;
  };
  // -1 marks "not given"; only a value of 0 or more becomes o.lookupPort at the end.
  int lookupPort = -1;
  const Number numbers[] = {
      {"--port", &o.port, 0, 65535},
      {"--ddns-port", &lookupPort, 0, 65535},
      {"--fps", &o.fps, 1, 60},
      {"--key-interval", &o.keyInterval, 1, 10000},
      {"--first-counter", &o.firstCounter, 0, 65535},
      {"--height", &o.height, 224, 272},
      {"--quantiser", &o.quantiser, 1, 14},
      {"--status-interval", &o.statusIntervalMs, 0, 3600000},
      {"--refuse", &o.refuseReason, 1, 3},
      {"--max-clients", &o.maxClients, 1, 1000},
      {"--slow-login", &o.loginDelayMs, 0, 600000},
      {"--end-after", &o.endAfterMs, 0, 86400000},
      {"--silence-after", &o.silenceAfterMs, 0, 86400000},
      {"--drop-after", &o.dropAfterMs, 0, 86400000},
      {"--garbage-every", &o.garbageEveryMs, 1, 3600000},
  };
  // A repeated option simply overwrites the earlier value.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--no-audio") {
      o.audio = false;
      continue;
    }
    if (a == "--oversized-control") {
      o.oversizedControl = true;
      continue;
    }
    if (a == "--help") {
      o.help = true;
      continue;
    }
    if (a == "--version") {
      o.version = true;
      continue;
    }
    if (a == "--once") {
      o.once = true;
      continue;
    }
    if (a == "--flood") {
      o.flood = true;
      continue;
    }
    // Refused outright, with a message naming the two accepted sources, rather than reported as an
    // unknown option.
    if (a == "--password") {
      *error = "the password is not taken on the command line; use DVR_SIM_PASSWORD or --password-file";
      return std::nullopt;
    }
    const bool text = a == "--bind" || a == "--password-file" || a == "--ddns-name";
    const Number* number = nullptr;
    for (const Number& n : numbers)
      if (a == n.name) number = &n;
    if (!text && !number) {
      *error = "unknown option " + a;
      return std::nullopt;
    }
    // Catches a value-taking option that is the last argument.
    if (i + 1 >= argc) {
      *error = a + " needs a value";
      return std::nullopt;
    }
    // The next argument is taken as the value even if it starts with "--", so "--bind --once" sets
    // bind to "--once".
    const std::string value = argv[++i];
    if (a == "--bind") {
      o.bind = value;
    } else if (a == "--password-file") {
      o.passwordFile = value;
    } else if (a == "--ddns-name") {
      o.lookupName = value;
    } else {
      char* end = nullptr;
      errno = 0;
      const long v = std::strtol(value.c_str(), &end, 10);
      // Rejects an empty value, trailing characters ("8x"), overflow (errno set) and anything
      // outside the range; for example, "--fps 0" fails because the minimum is 1.
      if (value.empty() || *end != '\0' || errno != 0 || v < number->lo || v > number->hi) {
        *error = a + " takes a whole number from " + std::to_string(number->lo) + " to " + std::to_string(number->hi);
        return std::nullopt;
      }
      *number->value = static_cast<int>(v);
    }
  }
  // The table allows 225 to 271, so this narrows the height to the two accepted values: 240 passes
  // the range check but fails here.
  if (o.height != 224 && o.height != 272) {
    *error = "--height is 224 or 272";
    return std::nullopt;
  }
  // "--ddns-port 0" still counts as given and means a kernel-chosen port.
  if (lookupPort >= 0) o.lookupPort = lookupPort;
  return o;
}

}  // namespace dvrsim
