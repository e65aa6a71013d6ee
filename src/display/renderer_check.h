// Which presentation path the viewer may use: OpenGL only where it is drawn by a graphics device.
//
// Where OpenGL is a software rasteriser (Mesa's llvmpipe in virtual machines, remote desktops,
// machines without a driver) it costs many times the raster path's processor time and keeps its
// driver resident for good once loaded. So the renderer is asked in a child process at start-up,
// before any OpenGL object exists in the viewer; the raster path draws until the answer comes and
// stays where the answer is "software" or "none". The user's "Use DirectDraw" choice is kept as
// it is: it says what the user wants where OpenGL is worth having.
//
// ORVANE_OPENGL=force uses OpenGL whatever the renderer (tests, and people who want it anyway);
// ORVANE_OPENGL=off never touches OpenGL.
//
//   int main(int argc, char** argv) {
//     int status = 0;
//     if (orvane::display::AnswerRendererCheck(argc, argv, &status)) return status;  // the child
//     QApplication app(argc, argv);
//     orvane::display::StartRendererCheck(QCoreApplication::applicationFilePath());
//     ...
#pragma once

#include <QString>
#include <functional>
#include <string>

namespace orvane::display {

enum class OpenGlChoice { Auto, Force, Off };
// From ORVANE_OPENGL: "force", "off", anything else (or unset) is Auto.
OpenGlChoice OpenGlChoiceFromEnvironment();

// Whether a GL_RENDERER string names a software rasteriser.
bool IsSoftwareRenderer(const std::string& renderer);

enum class RendererAnswer { NotAsked, Pending, Hardware, Software, Unavailable };
struct RendererStatus {
  RendererAnswer answer = RendererAnswer::NotAsked;
  std::string renderer;  // GL_RENDERER as the check read it, "" when none
};
RendererStatus CurrentRenderer();

// Records the check's answer (a renderer string, or "" with `usable` false when no context could
// be made) and tells every listener, on the user-interface thread.
void SetRendererAnswer(bool usable, const std::string& renderer);
// Back to "not asked" (tests).
void ResetRendererAnswerForTesting();

// Listeners hear of the answer once it is known. Returns a token for RemoveRendererListener.
int AddRendererListener(std::function<void()> listener);
void RemoveRendererListener(int token);

// Whether the OpenGL path may be used now (the user's choice aside): Force yes, Off no, Auto only
// with a hardware answer.
bool OpenGlPermitted();

// The argument with which the program is started as the check.
inline constexpr const char* kRendererCheckArgument = "--orvane-opengl-renderer-check";
// Runs `program` with the check argument in a child process; its answer arrives through the
// event loop. Nothing is started with ORVANE_OPENGL set to force or off. Needs a QCoreApplication.
void StartRendererCheck(const QString& program);
// In the child: when the arguments ask for the check, makes a context, prints GL_RENDERER on
// standard output, stores the exit status and returns true. False: not the check, run normally.
bool AnswerRendererCheck(int argc, char** argv, int* status);

// The renderer this process's own current context reports (a context must be current).
std::string CurrentContextRenderer();

// For people: which path draws, and why raster where OpenGL was wanted.
QString PresentationText(bool openGlActive, int useDirectDraw);

}  // namespace orvane::display
