// dvr-sim: a simulated recorder on loopback for tests and demonstrations without hardware.
//
// It listens for viewers, checks the login digest, streams a synthesized live picture and
// A-law sound at the recorder's pace with status messages, and logs what viewers send:
// one line per event on stdout, fields separated by one TAB, hex in lower case.
//
//   port <n>                          the port it listens on (always the first line)
//   ddns-port <n>                     the lookup service's port (second line, when on)
//   connect <id> <address>:<port>     a viewer connected; ids count from 1
//   login <id> accepted | refused <reason> | malformed | closed
//   key <id> <code>                   a key message; code as four hex digits
//   mouse <id> <buttons> <width> <height> <x> <y>   buttons as four hex digits, the rest decimal
//   logout <id>
//   message <id> <type> <length>      any other control message; type as four hex digits
//   junk <id> <count>                 bytes that were not part of a control message
//   silent <id> | garbage <id> <count> | drop <id> | end <id>   misbehaviour as asked
//   disconnect <id>                   the session is over
//   ddns <name> found | unknown | malformed
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace dvrsim {

struct Options {
  std::string bind = "127.0.0.1";
  int port = 8841;
  std::optional<int> lookupPort;  // the dynamic-IP lookup service, off unless given
  std::string lookupName = "DVR";
  std::string passwordFile;
  int fps = 10;
  int keyInterval = 10;
  int firstCounter = 0;         // frame counter of the first picture; it wraps at 65536
  int height = 272;
  int quantiser = 6;
  bool audio = true;
  int statusIntervalMs = 1000;  // 0: none
  int refuseReason = 0;         // 1-3: refuse every login with this reason
  int maxClients = 4;
  int loginDelayMs = 100;       // between "in progress" and the answer
  int endAfterMs = -1;          // send the end-of-session message after this much streaming
  int silenceAfterMs = -1;
  int dropAfterMs = -1;
  int garbageEveryMs = 0;
  bool oversizedControl = false;
  bool flood = false;           // send pictures as fast as the viewer takes them (benchmarks)
  bool once = false;            // serve one viewer, then exit
  bool help = false;
  bool version = false;
};

// Parses the command line; on a usage error returns nullopt with one line in `error`.
std::optional<Options> ParseOptions(int argc, char** argv, std::string* error);
const char* Usage();

// One line on stdout, whole even when sessions log at once.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

struct Shared {
  Options options;
  std::array<uint8_t, 16> digest{};  // MD5 of the password; the password itself is not kept
  uint32_t address = 0;               // where viewers reach us (host order), for the lookup reply
  uint16_t port = 0;
  std::atomic<int> loggedIn{0};
  std::atomic<int> nextId{1};
};

// Serves one viewer connection until it ends; closes `fd`.
void RunSession(Shared& shared, int fd, int id, const std::string& peer);
// Answers one lookup request; closes `fd`.
void ServeLookup(Shared& shared, int fd);

}  // namespace dvrsim
