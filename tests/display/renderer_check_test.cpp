// Which path presents: the renderer check, ORVANE_OPENGL, and the user's "Use DirectDraw".
#include "display/renderer_check.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "display/picture_fixture.h"
#include "display/video_window.h"
#include "display/xvfb_environment.h"

namespace orvane::display {
namespace {

// IsSoftwareRenderer judges from the renderer's name alone; LLVM in a hardware driver's string
// does not count as software.
TEST(RendererCheck, SoftwareRasterisersAreKnownByName) {
  const struct {
    const char* renderer;
    bool software;
  } table[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Mesa X11 swrast", true},
      {"Software Rasterizer", true},
      {"Google SwiftShader", true},
      {"GDI Generic", true},
      {"Microsoft Basic Render Driver", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
      {"AMD Radeon RX 580 (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
  };
  for (const auto& row : table) EXPECT_EQ(IsSoftwareRenderer(row.renderer), row.software) << row.renderer;
}

// ORVANE_OPENGL for one test; the test program's own value comes back afterwards.
class OpenGlVariable {
 public:
  // A null value unsets the variable, which leaves the path to the renderer check.
  explicit OpenGlVariable(const char* value) {
    if (const char* old = std::getenv("ORVANE_OPENGL")) old_ = old;
    if (value != nullptr)
      setenv("ORVANE_OPENGL", value, 1);
    else
      unsetenv("ORVANE_OPENGL");
  }
  // The renderer answer is cleared as well, so no test's answer reaches the next.
  ~OpenGlVariable() {
    if (old_)
      setenv("ORVANE_OPENGL", old_->c_str(), 1);
    else
      unsetenv("ORVANE_OPENGL");
    ResetRendererAnswerForTesting();
  }

 private:
  std::optional<std::string> old_;
};

class PathChoiceTest : public ::testing::Test {
 protected:
  // Each test starts with no answer from the renderer check.
  void SetUp() override {
    ORVANE_REQUIRE_X_SERVER();
    ResetRendererAnswerForTesting();
  }

  // A shown window whose user wants OpenGL ("Use DirectDraw" 1).
  static std::unique_ptr<VideoWindow> MakeWindow() {
    // Four channels in a 2 x 2 grid over 640 x 448, with the user's setting at 1.
    auto window = std::make_unique<VideoWindow>();
    window->SetChannelCount(4);
    window->SetSplit(4, 0);
    window->Create(nullptr, {0, 0, 640, 448});
    window->SetUseDirectDraw(1);
    test::ProcessEvents();
    return window;
  }

  // Channel 0 fills the top-left 320 x 224 cell, so pixel (100, 100) must be the converter's blue
  // whichever path presents.
  static void ShowAndCheckPicture(VideoWindow& window) {
    const auto blue = test::FlatPicture(320, 224, test::kBlue);
    ASSERT_TRUE(window.ShowFrame(0, {}, blue.data(), 320, 224));
    test::ProcessEvents();
    EXPECT_EQ(test::Pixel(window.BackSurfaceImage(), 100, 100), test::Converted(test::kBlue));
  }
};

TEST_F(PathChoiceTest, ASoftwareRendererSelectsRasterWithTheSettingStillOne) {
  OpenGlVariable automatic(nullptr);
  auto window = MakeWindow();
  // Until the check answers, raster draws and no OpenGL object exists.
  EXPECT_FALSE(window->DirectDrawActive());
  EXPECT_FALSE(window->HasOpenGlObjects());

  // A software answer keeps raster, builds no OpenGL object, leaves the user's setting at 1 and
  // names the renderer by its first word.
  SetRendererAnswer(true, "llvmpipe (LLVM 15.0.6, 256 bits)");
  test::ProcessEvents();
  EXPECT_FALSE(window->DirectDrawActive());
  EXPECT_FALSE(window->HasOpenGlObjects());
  EXPECT_EQ(window->GetUseDirectDraw(), 1);
  EXPECT_EQ(window->PresentationText(), QStringLiteral("In use: raster (OpenGL is software: llvmpipe)"));
  ShowAndCheckPicture(*window);

  // Switching the option off and on again changes nothing of that.
  window->SetUseDirectDraw(0);
  window->SetUseDirectDraw(1);
  test::ProcessEvents();
  EXPECT_FALSE(window->HasOpenGlObjects());
  EXPECT_EQ(window->GetUseDirectDraw(), 1);
}

TEST_F(PathChoiceTest, AHardwareAnswerTakesTheOpenGlPathOnceItComes) {
  OpenGlVariable automatic(nullptr);
  auto window = MakeWindow();
  EXPECT_FALSE(window->DirectDrawActive());
  // (Mesa here is software; the answer stands for a device's.)
  SetRendererAnswer(true, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)");
  test::ProcessEvents();
  EXPECT_TRUE(window->DirectDrawActive());
  EXPECT_EQ(window->PresentationText(), QStringLiteral("In use: OpenGL"));
  ShowAndCheckPicture(*window);
}

TEST_F(PathChoiceTest, TheVariableForcesOrForbidsOpenGl) {
  {
    SCOPED_TRACE("force: OpenGL on a software renderer, and without any answer");
    // "force" takes OpenGL before any answer and keeps it after a software one.
    OpenGlVariable force("force");
    auto window = MakeWindow();
    EXPECT_TRUE(window->DirectDrawActive());
    SetRendererAnswer(true, "llvmpipe (LLVM 15.0.6, 256 bits)");
    test::ProcessEvents();
    EXPECT_TRUE(window->DirectDrawActive());
    ShowAndCheckPicture(*window);
  }
  {
    SCOPED_TRACE("force does not override the user's choice of raster");
    OpenGlVariable force("force");
    auto window = MakeWindow();
    window->SetUseDirectDraw(0);
    EXPECT_FALSE(window->DirectDrawActive());
  }
  {
    SCOPED_TRACE("off: never an OpenGL object, whatever the answer");
    // "off" keeps raster even after a hardware answer.
    OpenGlVariable off("off");
    auto window = MakeWindow();
    SetRendererAnswer(true, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)");
    test::ProcessEvents();
    EXPECT_FALSE(window->DirectDrawActive());
    EXPECT_FALSE(window->HasOpenGlObjects());
    ShowAndCheckPicture(*window);
  }
}

TEST_F(PathChoiceTest, TheChildProcessReadsTheRenderer) {
  OpenGlVariable automatic(nullptr);
  auto window = MakeWindow();
  // Runs the real check program and polls for up to 20 seconds; the answer stays pending until the
  // child replies.
  StartRendererCheck(QStringLiteral(ORVANE_RENDERER_CHECK_PATH));
  EXPECT_EQ(CurrentRenderer().answer, RendererAnswer::Pending);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (CurrentRenderer().answer == RendererAnswer::Pending && std::chrono::steady_clock::now() < end) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Xvfb's OpenGL is Mesa's software renderer: the answer says so, and raster stays.
  const RendererStatus status = CurrentRenderer();
  EXPECT_EQ(status.answer, RendererAnswer::Software) << status.renderer;
  EXPECT_TRUE(IsSoftwareRenderer(status.renderer)) << status.renderer;
  test::ProcessEvents();
  EXPECT_FALSE(window->HasOpenGlObjects());
}

TEST_F(PathChoiceTest, AProgramThatCannotAnswerMeansNoOpenGl) {
  OpenGlVariable automatic(nullptr);
  // A program that cannot start gives Unavailable rather than staying pending, and OpenGL is then
  // not permitted.
  StartRendererCheck(QStringLiteral("/nonexistent/orvane-viewer"));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (CurrentRenderer().answer == RendererAnswer::Pending && std::chrono::steady_clock::now() < end)
    QCoreApplication::processEvents();
  EXPECT_EQ(CurrentRenderer().answer, RendererAnswer::Unavailable);
  EXPECT_FALSE(OpenGlPermitted());
}

}  // namespace
}  // namespace orvane::display
