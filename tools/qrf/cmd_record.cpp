// qrf record: a headless live recording from a recorder, through the engine's client side
// configured as the viewer configures it (video format 5, 16 channels).
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
// QRF_PASSWORD, or the first line of a file.
bool ReadPassword(const Args& args, std::string* password) {
  if (auto file = args.Get("password-file")) {
    std::ifstream in(*file);
    if (!in) {
      Complain(*file + ": cannot read the password file");
      return false;
    }
    std::getline(in, *password);
    if (!password->empty() && password->back() == '\r') password->pop_back();
    return true;
  }
  const char* env = std::getenv("QRF_PASSWORD");
  *password = env != nullptr ? env : "";
  return true;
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
  else e.Connect(host, port, 0, password);
  password.assign(password.size(), '\0');

  using Clock = std::chrono::steady_clock;
  const auto loginBy = Clock::now() + std::chrono::seconds(seconds);
  while (e.IsConnected() == 0 && !notes.rejected && Clock::now() < loginBy)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (notes.rejected) {
    e.Disconnect();
    std::fprintf(stderr, "Incorrect password.\n");
    return kExitFailure;
  }
  if (e.IsConnected() == 0) {
    e.Disconnect();
    Complain("no login within " + std::to_string(seconds) + " seconds");
    return kExitFailure;
  }
  if (e.StartRecording(*out) != 1) {
    e.Disconnect();
    Complain(*out + ": cannot create the recording");
    return kExitFailure;
  }
  const auto stopAt = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < stopAt && !notes.serverClosed)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const bool closedByServer = notes.serverClosed;
  const bool stillRecording = e.StopRecording() == 1;
  const uint64_t pictures = display.GetSnapshot().shownTotal;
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
