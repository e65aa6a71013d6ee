/*
 * Decides whether OpenGL may draw by asking a child copy of the program for its GL_RENDERER
 * string. StartRendererCheck runs the program with the check argument. In the child,
 * AnswerRendererCheck makes an offscreen context and prints the renderer. The parent's finished
 * handler passes the output to SetRendererAnswer, which classifies it and calls the listeners. The
 * status and the listeners live in one process-wide State under a mutex. OpenGlPermitted and
 * PresentationText read that status, and the ORVANE_OPENGL variable can override it.
 */
#include "display/renderer_check.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace orvane::display {

namespace {

// A child that neither answers nor ends in this time has no usable OpenGL for us.
constexpr int kCheckTimeoutMs = 5000;

struct State {
  std::mutex mutex;
  RendererStatus status;
  std::map<int, std::function<void()>> listeners;
  int nextToken = 1;
};

// The state is a function-local static, built on first use, so every function shares one status
// and one listener map.
State& Shared() {
  static State state;
  return state;
}

std::string Lower(std::string s) {
  // The char goes through unsigned char because std::tolower is undefined for negative values
  // other than EOF.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

OpenGlChoice OpenGlChoiceFromEnvironment() {
  const char* value = std::getenv("ORVANE_OPENGL");
  if (value == nullptr) return OpenGlChoice::Auto;
  // The match ignores case: "FORCE" and "Off" count the same as "force" and "off".
  const std::string v = Lower(value);
  if (v == "force") return OpenGlChoice::Force;
  if (v == "off") return OpenGlChoice::Off;
  return OpenGlChoice::Auto;
}

bool IsSoftwareRenderer(const std::string& renderer) {
  static const char* const kSoftware[] = {"llvmpipe",    "softpipe",    "swrast", "software rasterizer",
                                          "swiftshader", "gdi generic", "basic render"};
  const std::string r = Lower(renderer);
  // This is a substring match: "llvmpipe (LLVM 15.0.6, 256 bits)" is software because it contains
  // "llvmpipe".
  for (const char* name : kSoftware)
    if (r.find(name) != std::string::npos) return true;
  return false;
}

RendererStatus CurrentRenderer() {
  State& s = Shared();
  std::lock_guard<std::mutex> g(s.mutex);
  return s.status;
}

void SetRendererAnswer(bool usable, const std::string& renderer) {
  State& s = Shared();
  std::vector<std::function<void()>> listeners;
  {
    std::lock_guard<std::mutex> g(s.mutex);
    s.status.renderer = renderer;
    // A usable answer with an empty renderer string is still treated as unavailable.
    if (!usable || renderer.empty())
      s.status.answer = RendererAnswer::Unavailable;
    else
      s.status.answer = IsSoftwareRenderer(renderer) ? RendererAnswer::Software : RendererAnswer::Hardware;
    // The listeners are copied under the lock and called after it is released, so a listener may
    // call CurrentRenderer or add or remove listeners without locking the non-recursive mutex
    // twice.
    for (auto& [token, listener] : s.listeners) listeners.push_back(listener);
  }
  for (auto& listener : listeners) listener();
}

void ResetRendererAnswerForTesting() {
  State& s = Shared();
  std::lock_guard<std::mutex> g(s.mutex);
  // Only the status is reset; the listeners and the token counter are kept.
  s.status = {};
}

int AddRendererListener(std::function<void()> listener) {
  State& s = Shared();
  std::lock_guard<std::mutex> g(s.mutex);
  // Tokens start at 1 and only increase, so a token is never handed out twice in a process;
  // removing an unknown token erases nothing.
  const int token = s.nextToken++;
  s.listeners[token] = std::move(listener);
  return token;
}

void RemoveRendererListener(int token) {
  State& s = Shared();
  std::lock_guard<std::mutex> g(s.mutex);
  s.listeners.erase(token);
}

bool OpenGlPermitted() {
  switch (OpenGlChoiceFromEnvironment()) {
    case OpenGlChoice::Force:
      return true;
    case OpenGlChoice::Off:
      return false;
    case OpenGlChoice::Auto:
      break;
  }
  // While the answer is NotAsked or Pending, Auto refuses OpenGL, so the raster path draws until a
  // hardware answer arrives.
  return CurrentRenderer().answer == RendererAnswer::Hardware;
}

void StartRendererCheck(const QString& program) {
  // With force or off set, the status stays NotAsked and no child is started.
  if (OpenGlChoiceFromEnvironment() != OpenGlChoice::Auto) return;
  {
    State& s = Shared();
    std::lock_guard<std::mutex> g(s.mutex);
    // Only the first call starts a child; later calls return while it is pending or answered,
    // until ResetRendererAnswerForTesting sets it back to NotAsked.
    if (s.status.answer != RendererAnswer::NotAsked) return;
    s.status.answer = RendererAnswer::Pending;
  }
  auto* process = new QProcess(QCoreApplication::instance());
  process->setProcessChannelMode(QProcess::SeparateChannels);
  process->setStandardInputFile(QProcess::nullDevice());
  // The child's complaints (a display without GLX, say) are not the user's business.
  process->setStandardErrorFile(QProcess::nullDevice());
  // The timer is a child of the process, so deleteLater on the process removes the timer as well.
  auto* timer = new QTimer(process);
  timer->setSingleShot(true);
  // A killed child ends abnormally, so the finished handler records it as Unavailable.
  QObject::connect(timer, &QTimer::timeout, process, [process] { process->kill(); });
  QObject::connect(process, &QProcess::finished, process, [process](int code, QProcess::ExitStatus status) {
    const QByteArray out = process->readAllStandardOutput().trimmed();
    // The output is trimmed, so the child's trailing newline is dropped; an exit code of 0 with
    // nothing printed still counts as unusable.
    const bool usable = status == QProcess::NormalExit && code == 0 && !out.isEmpty();
    SetRendererAnswer(usable, usable ? out.toStdString() : std::string());
    process->deleteLater();
  });
  // Crashes and timeouts are followed by finished and answered there; this handler acts only on a
  // failed start.
  QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
    // A program that could not start never sends "finished".
    if (error != QProcess::FailedToStart) return;
    SetRendererAnswer(false, {});
    process->deleteLater();
  });
  timer->start(kCheckTimeoutMs);
  // The timer is started before the process, so a start that hangs also counts against the five
  // seconds.
  process->start(program, {QString::fromLatin1(kRendererCheckArgument)});
}

std::string CurrentContextRenderer() {
  QOpenGLContext* context = QOpenGLContext::currentContext();
  if (context == nullptr) return {};
  const auto* text = reinterpret_cast<const char*>(context->functions()->glGetString(GL_RENDERER));
  return text != nullptr ? std::string(text) : std::string();
}

bool AnswerRendererCheck(int argc, char** argv, int* status) {
  if (argc < 2 || std::strcmp(argv[1], kRendererCheckArgument) != 0) return false;
  // The child's QGuiApplication sees only argv[0], not the check argument.
  int childArgc = 1;
  QGuiApplication app(childArgc, argv);
  QOpenGLContext context;
  QOffscreenSurface surface;
  *status = 1;
  // Every early return leaves the status at 1; it becomes 0 only after a renderer has been
  // printed.
  if (!context.create()) return true;
  // The surface takes the context's format so that makeCurrent can pair the two.
  surface.setFormat(context.format());
  surface.create();
  if (!surface.isValid() || !context.makeCurrent(&surface)) return true;
  const std::string renderer = CurrentContextRenderer();
  context.doneCurrent();
  if (renderer.empty()) return true;
  std::printf("%s\n", renderer.c_str());
  // The output is flushed before the child returns, so it reaches the parent's pipe.
  std::fflush(stdout);
  *status = 0;
  return true;
}

// The checks run in order: OpenGL active, the user's choice off, the environment off, then the
// check's answer.
QString PresentationText(bool openGlActive, int useDirectDraw) {
  if (openGlActive) return QStringLiteral("In use: OpenGL");
  if (!useDirectDraw) return QStringLiteral("In use: raster");
  if (OpenGlChoiceFromEnvironment() == OpenGlChoice::Off) return QStringLiteral("In use: raster (OpenGL is switched off)");
  const RendererStatus r = CurrentRenderer();
  switch (r.answer) {
    case RendererAnswer::Software: {
      // The renderer's name without its details: "llvmpipe (LLVM 15.0.6, 256 bits)" is llvmpipe.
      const std::string name = r.renderer.substr(0, r.renderer.find(" ("));
      return QStringLiteral("In use: raster (OpenGL is software: %1)").arg(QString::fromStdString(name));
    }
    case RendererAnswer::Unavailable:
      return QStringLiteral("In use: raster (no OpenGL)");
    case RendererAnswer::Pending:
      return QStringLiteral("In use: raster (OpenGL is being checked)");
    // Hardware and NotAsked both fall through to the plain text.
    default:
      return QStringLiteral("In use: raster");
  }
}

}  // namespace orvane::display
