// The OpenGL back end: the surfaces of the accelerated path mapped onto OpenGL objects.
//
//   video surface  - a texture of one picture's size in the surface layout, filled by the forward
//                    converter of that layout straight into the upload memory; re-created only
//                    when the picture size changes
//   back surface   - a framebuffer object of the window's size into which pictures are stretched
//                    (nearest filtering) and labels drawn; the window presents it in one draw
//   export surface - a framebuffer object of the writer's frame size, read back with
//                    glReadPixels in its layout and turned bottom-up by the reverse converter
//
// Framebuffer rows are kept in picture order (row 0 is the top line), so a read-back is top-down
// as the reverse converters expect; presenting flips once.
//
// The back end draws in the context of the native window it presents into (see gl_window.h).
// That context lives on the user-interface thread: every call below runs there, with the video
// window's lock held. Worker threads hand their pictures to the window and never reach here.
#pragma once

#include <QImage>
#include <QOpenGLFunctions>
#include <memory>

#include "codec/colour_convert.h"
#include "display/back_end.h"

class QOpenGLContext;
class QWindow;
class QOpenGLFramebufferObject;
class QOpenGLShaderProgram;

namespace orvane::display {

// How a surface layout code is stored in OpenGL.
struct GlPixelLayout {
  GLenum internalFormat = 0;
  GLenum format = 0;  // of a read-back in the layout's byte order
  GLenum type = 0;
  int bytesPerPixel = 0;
  // Uploads: software renderers take red-first bytes far faster than blue-first ones, so the
  // byte layouts are uploaded as red-first and the shader swaps red and blue back when drawing.
  GLenum uploadFormat = 0;
  bool swapRedBlue = false;
};
// The OpenGL layout of `code` (1-5); all fields 0 for any other code.
GlPixelLayout GlLayoutFor(int code);
// The surface layout code of a framebuffer with these channel sizes (bits), 0 when none fits.
int SurfaceFormatForChannels(int red, int green, int blue, int alpha);

// Draws textured rectangles in pixel coordinates of the bound framebuffer. One per context.
//
// Where the context offers OpenGL's fixed pipeline and texture swizzles (desktop compatibility
// contexts, Mesa's among them) the rectangles are drawn without a program of ours: the red/blue
// swap and the opaque alpha are the texture's swizzle. A software renderer then never runs its
// GLSL compiler, which on Mesa's llvmpipe leaves about 6 MiB more heap for the life of the
// process than the fixed pipeline's own programs. Elsewhere (OpenGL ES, core profiles) one small
// GLSL program does the same.
class GlQuadPainter {
 public:
  GlQuadPainter();
  // `context` must be current.
  bool Create(QOpenGLContext& context);
  // Deletes the program; its context must be current.
  void Destroy();
  // Draws the part (0, 0)-(s, t) of `texture` (texture row 0 at the top) over the rows and
  // columns (left, top)-(right, bottom) of a target of width x height. A framebuffer of ours keeps
  // row 0 at OpenGL's y = 0; the window (`toWindow`) has it at the top. `blend` composes a
  // premultiplied texture over what is there; otherwise the texture's colour replaces it.
  struct Area {
    int left, top, right, bottom;
  };
  void Draw(QOpenGLFunctions& gl, GLuint texture, Area area, int width, int height, bool toWindow, bool blend,
            float s = 1.0f, float t = 1.0f, bool swapRedBlue = false);
  // Whether the rectangles are drawn by the fixed pipeline (false: by the GLSL program).
  bool FixedPipeline() const { return fixed_.texEnvi != nullptr; }
  // Tests: the next Create uses the GLSL program even where the fixed pipeline is there.
  static bool useProgramForTesting;
  ~GlQuadPainter();

 private:
  // The fixed pipeline's entry points, which QOpenGLFunctions (OpenGL ES 2's set) leaves out.
  struct FixedPipelineFunctions {
    void(QOPENGLF_APIENTRYP texEnvi)(GLenum, GLenum, GLint) = nullptr;
    void(QOPENGLF_APIENTRYP enableClientState)(GLenum) = nullptr;
    void(QOPENGLF_APIENTRYP disableClientState)(GLenum) = nullptr;
    void(QOPENGLF_APIENTRYP vertexPointer)(GLint, GLenum, GLsizei, const void*) = nullptr;
    void(QOPENGLF_APIENTRYP texCoordPointer)(GLint, GLenum, GLsizei, const void*) = nullptr;
  };
  bool ResolveFixedPipeline(QOpenGLContext& context);

  std::unique_ptr<QOpenGLShaderProgram> program_;
  FixedPipelineFunctions fixed_;
};

class GlBackEnd : public PresentationBackEnd {
 public:
  // Takes over `context`, made for `window` (which outlives the back end).
  GlBackEnd(QOpenGLContext* context, QWindow* window);
  ~GlBackEnd() override;

  // The surface layout code the context's framebuffer has, 0 when none fits.
  int ContextSurfaceFormat() const;

  bool Begin() override;  // makes the context current; false when it is lost or unusable
  void End() override {}
  // Draws the back surface over the whole window and shows it. Needs Begin.
  bool Present();

  // Creates the video surface (640 x 272) and the back surface (width x height) in layout
  // `code`, both filled with (10, 10, 10). Needs Begin.
  bool Build(int width, int height, int code);
  // Releases the video, back and export surfaces. Needs Begin.
  void Release();
  void ReleaseVideo();
  bool HasSurfaces() const { return back_ != nullptr && videoTexture_ != 0; }
  // Whether the last LoadPicture failed because the video surface could not be made at the
  // picture's size (rather than in filling it).
  bool VideoCreationFailed() const { return creationFailed_; }
  int Format() const { return code_; }
  bool FixedPipeline() const { return quads_.FixedPipeline(); }
  GLuint BackTexture() const;
  int BackWidth() const { return backWidth_; }
  int BackHeight() const { return backHeight_; }

  bool LoadPicture(const uint8_t* picture, int width, int height) override;
  bool StretchPicture(Target target, const engine::Rect& cell) override;
  void Fill(Target target, const engine::Rect& area, QColor colour) override;
  void DrawLabel(Target target, const engine::Rect& cell, int x, int y, const QString& text,
                 const LabelStyle& style) override;
  bool EnsureExportFrame(int width, int height) override;
  bool ReadExportFrame(uint8_t* bottomUp) override;
  bool HasExportFrame() const override { return export_ != nullptr; }
  int ExportWidth() const override { return exportWidth_; }
  int ExportHeight() const override { return exportHeight_; }

  // The back surface as a 32-bit image (tests, and a still where the screen cannot be read).
  QImage ReadBack();

  int videoCreations = 0;
  int backCreations = 0;
  // Tests only: the context reads as lost; the next uploads / stretches into the back surface fail.
  bool lostForTesting = false;
  int failUploadsForTesting = 0;
  int failStretchesForTesting = 0;

 private:
  QOpenGLFramebufferObject* Framebuffer(Target target) const;
  bool CreateVideo(int width, int height);
  std::unique_ptr<QOpenGLFramebufferObject> MakeFramebuffer(int width, int height);
  bool NoError();

  std::unique_ptr<QOpenGLContext> context_;
  QWindow* window_;
  QOpenGLFunctions gl_;
  GlQuadPainter quads_;
  bool painterMade_ = false;
  int code_ = 0;
  GlPixelLayout layout_;
  codec::ForwardConverter forward_ = nullptr;
  codec::ReverseConverter reverse_ = nullptr;

  GLuint videoTexture_ = 0;
  int videoWidth_ = 0, videoHeight_ = 0;
  int pictureWidth_ = 0, pictureHeight_ = 0;
  bool creationFailed_ = false;
  std::unique_ptr<QOpenGLFramebufferObject> back_;
  int backWidth_ = 0, backHeight_ = 0;
  std::unique_ptr<QOpenGLFramebufferObject> export_;
  int exportWidth_ = 0, exportHeight_ = 0;
  GLuint labelTexture_ = 0;

  // Memory allocated once: the converter's output that is uploaded, the export read-back, and
  // the image labels are drawn in before they go to a texture.
  std::unique_ptr<uint8_t[]> upload_;
  std::unique_ptr<uint8_t[]> readBack_;
  QImage labelImage_;
};

}  // namespace orvane::display
