// qrf record: a headless live recording from a recorder, through the engine's client side
// configured as the viewer configures it (video format 5, 16 channels).
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

#include "audio/discard_audio_device.h"
#include "command.h"
#include "engine/playback_engine.h"
#include "platform/socket.h"

namespace qrf {
namespace {

using namespace orvane;

class Notifications final : public platform::WindowMessageSink {
 public:
  void PostWindowMessage(uint32_t message, intptr_t, intptr_t) override {
    if (message == platform::MSG_LOGIN_REJECTED) rejected = true;
    if (message == platform::MSG_SERVER_CLOSED) serverClosed = true;
  }
  std::atomic<bool> rejected{false};
  std::atomic<bool> serverClosed{false};
};

// "HOST:PORT" or a port on its own.
bool ParsePort(const std::string& text, uint16_t* port) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < 1 || v > 65535) return false;
  *port = static_cast<uint16_t>(v);
  return true;
}

std::string Dotted(const std::string& host) {
  std::string dotted;
  if (!platform::ResolveIpv4(host, &dotted)) throw UsageError{"cannot resolve " + host};
  return dotted;
}

// The password never comes from the command line (where other users could read it): from
// QRF_PASSWORD, or the first line of a file (a pipe such as <(...) will do).
bool ReadPassword(const Args& args, std::string* password) {
  if (auto file = args.Get("password-file")) {
    struct stat st {};
    if (stat(file->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      Complain(*file + ": cannot read the password file: Is a directory");
      return false;
    }
    std::ifstream in(*file);
    if (!in) {
      Complain(*file + ": cannot read the password file: " + std::strerror(errno));
      return false;
    }
    std::getline(in, *password);
    if (in.bad()) {
      Complain(*file + ": cannot read the password file");
      return false;
    }
    if (!password->empty() && password->back() == '\r') password->pop_back();
    return true;
  }
  const char* env = std::getenv("QRF_PASSWORD");
  *password = env != nullptr ? env : "";
  return true;
}

// The wall-clock time of an event, for the lines that report losses and reconnections.
std::string TimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// A refused login. The first line is the viewer's own message; the second says what happened,
// which the viewer's one text does not.
int LoginRefused(engine::PlaybackEngine& e) {
  const net::LoginFailure failure = e.NetworkClient().GetLoginFailure();
  e.Disconnect();
  std::fprintf(stderr, "Incorrect password.\n");
  Complain(net::LoginFailureText(failure));
  return kExitFailure;
}

int RunRecord(const std::vector<std::string>& argv) {
  const Args args(argv, {"ddns", "name", "out", "seconds", "timeout", "password-file"}, {});
  const auto out = args.Get("out");
  if (!out || out->empty()) throw UsageError{"--out FILE is needed"};
  if (!args.Has("seconds")) throw UsageError{"--seconds N is needed"};
  const int seconds = static_cast<int>(args.GetInt("seconds", 0, 1, 86400));
  const int timeout = static_cast<int>(args.GetInt("timeout", 5, 1, 3600));
  const bool ddns = args.Has("ddns");
  std::string host, name;
  uint16_t port = 0;
  if (ddns) {
    if (!args.Positional().empty()) throw UsageError{"give HOST PORT or --ddns HOST:PORT --name DVRNAME, not both"};
    const std::string service = *args.Get("ddns");
    const size_t colon = service.rfind(':');
    if (colon == std::string::npos || !ParsePort(service.substr(colon + 1), &port))
      throw UsageError{"--ddns takes HOST:PORT"};
    host = Dotted(service.substr(0, colon));
    name = args.Get("name").value_or("");
    if (name.empty()) throw UsageError{"--ddns needs --name DVRNAME"};
    // The request has room for 8 bytes; a longer name would be cut and ask for another recorder.
    if (name.size() > 8) throw UsageError{"--name takes at most 8 bytes, '" + name + "' has " + std::to_string(name.size())};
  } else {
    if (args.Positional().size() != 2 || !ParsePort(args.Positional()[1], &port))
      throw UsageError{"expected HOST PORT"};
    host = Dotted(args.Positional()[0]);
  }
  std::string password;
  if (!ReadPassword(args, &password)) return kExitUsage;

  Notifications notes;
  engine::HeadlessDisplay display;
  engine::PlaybackEngine e(&display, std::make_unique<audio::DiscardAudioDevice>());
  e.Initialise(&notes, engine::Rect{0, 0, 640, 448}, 5, 5, 16, 16000, 16);
  e.SetMode(engine::kModeClient, 16);
  e.SetTimeout(static_cast<uint32_t>(timeout) * 1000);
  if (ddns) e.ConnectViaDynamicIp(host, port, name, password);
  else e.Connect(host, port, password);
  password.assign(password.size(), '\0');
  const net::NetClient& client = e.NetworkClient();
  const std::string peer = (ddns ? "the lookup service at " : "") + host + ":" + std::to_string(port);

  // The login: within the time-out (and the recording's length), and at once a failure when
  // nothing listens at the address.
  using Clock = std::chrono::steady_clock;
  const int loginSeconds = std::min(seconds, timeout);
  const auto loginBy = Clock::now() + std::chrono::seconds(loginSeconds);
  int connectError = 0;
  while (e.IsConnected() == 0 && !notes.rejected && Clock::now() < loginBy) {
    connectError = client.GetLastConnectError();
    if (connectError != 0 && connectError != ETIMEDOUT) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (notes.rejected) return LoginRefused(e);
  if (e.IsConnected() == 0) {
    const int state = client.GetConnectionState();
    const bool lookedUp = client.IsDdnsDone();
    e.Disconnect();
    if (connectError != 0 && connectError != ETIMEDOUT) {
      // Past the lookup, the refusal came from the address the service gave.
      Complain("cannot connect to " + (ddns && lookedUp ? "the recorder the lookup service named" : peer) +
               ": " + std::strerror(connectError));
    } else {
      Complain("no login within " + std::to_string(loginSeconds) + " seconds (" +
               (state == net::NetClient::kLoggingIn ? "the recorder did not reply to the login"
                                                    : "no connection to " + peer) +
               ")");
    }
    return kExitFailure;
  }
  std::string createError;
  if (e.StartRecording(*out, &createError) != 1) {
    e.Disconnect();
    Complain(*out + ": cannot create the recording: " + createError);
    return kExitFailure;
  }

  // The recording. The client reconnects by itself after a silent link; each loss and each
  // return is told with its time.
  const auto stopAt = Clock::now() + std::chrono::seconds(seconds);
  bool connected = true;
  while (Clock::now() < stopAt && !notes.serverClosed && !notes.rejected) {
    const bool now = e.IsConnected() != 0;
    if (now != connected) {
      std::fprintf(stderr, "qrf: %s %s\n", TimeNow().c_str(), now ? "reconnected to the recorder" : "connection to the recorder lost");
      connected = now;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const bool closedByServer = notes.serverClosed;
  const bool stillRecording = e.StopRecording() == 1;
  const bool lost = e.IsConnected() == 0;
  const uint64_t pictures = display.GetSnapshot().shownTotal;
  if (notes.rejected) return LoginRefused(e);
  e.Disconnect();
  struct stat st {};
  const long long bytes = stat(out->c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
  if (closedByServer) {
    std::fprintf(stderr, "Disconnected by server.\n");
    return kExitFailure;
  }
  if (!stillRecording) {
    Complain(*out + ": the recording ended early (could not write)");
    return kExitFailure;
  }
  if (lost) {
    // The file holds what arrived; a recording that ends without its recorder is no success.
    std::fprintf(stderr, "Connection lost.\n");
    return kExitFailure;
  }
  std::printf("%s\t%d s\t%llu pictures\t%lld bytes\n", out->c_str(), seconds, static_cast<unsigned long long>(pictures),
              bytes);
  return kExitOk;
}

const RegisterCommand kRegister(
    "record",
    "record (HOST PORT | --ddns HOST:PORT --name DVRNAME) --out FILE --seconds N [--timeout S] [--password-file F]",
    RunRecord);

}  // namespace
}  // namespace qrf
