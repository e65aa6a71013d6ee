/*
 * Maps the accelerated display path onto OpenGL. GlLayoutFor and SurfaceFormatForChannels
 * translate surface layout codes into OpenGL formats. GlQuadPainter draws one textured rectangle
 * per call, through either resolved fixed-pipeline entry points or a small GLSL program. GlBackEnd
 * owns the context, the video texture, the back and export framebuffer objects and the label
 * texture. Begin must succeed before any other call. Build then chooses a layout and converters;
 * LoadPicture fills the video texture; StretchPicture, Fill and DrawLabel draw into a target;
 * Present and the read-backs take results out, with glGetError drained so each check sees only its
 * own calls.
 */
#include "display/gl_back_end.h"

#include <QFontMetrics>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QPainter>
#include <QWindow>
#include <algorithm>
#include <cstring>

namespace orvane::display {

namespace {

// Upper bounds for the upload buffer (640 x 272 at up to 4 bytes per pixel) and for the picture
// sizes LoadPicture accepts; the buffer is allocated once in the constructor.
constexpr int kMaxPictureWidth = 640, kMaxPictureHeight = 272;
// EnsureExportFrame compares width * height * 4 against this, so an export frame of up to 4 bytes
// per pixel always fits readBack_; for example, 720 x 576 passes and 720 x 577 does not.
constexpr int kMaxExportBytes = 720 * 576 * 4;
// The label texture is allocated once at this size. A longer or taller label is cut, and only the
// (w / 1024, h / 64) corner of the texture is drawn.
constexpr int kLabelWidth = 1024, kLabelHeight = 64;

// Positions arrive already in clip space, so the vertex stage only passes the texture coordinate
// through; Create binds the two attributes to locations 0 and 1 by name.
const char* const kVertexShader = R"(
attribute vec2 position;
attribute vec2 texCoord;
varying vec2 v;
void main() {
  v = texCoord;
  gl_Position = vec4(position, 0.0, 1.0);
}
)";

// The video and export layouts carry no alpha (the 32-bit layout's top byte is 0): drawn opaque.
const char* const kFragmentShader = R"(
uniform sampler2D picture;
uniform float blend;
uniform float swapRedBlue;
varying vec2 v;
void main() {
  vec4 c = texture2D(picture, v);
  if (swapRedBlue > 0.5) c = c.bgra;
  gl_FragColor = blend > 0.5 ? c : vec4(c.rgb, 1.0);
}
)";

// Leaves `texture` bound to GL_TEXTURE_2D, which the glTexImage2D calls that follow in Begin and
// CreateVideo rely on. Nearest filtering keeps stretched pixels as blocks, and clamping keeps edge
// texels from wrapping in from the opposite side.
void SetNearest(QOpenGLFunctions& gl, GLuint texture) {
  gl.glBindTexture(GL_TEXTURE_2D, texture);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

// Each entry gives the internal format, the read-back format, the type, the bytes per pixel, the
// upload format and the red/blue swap flag. Codes 4 and 5 upload blue-first bytes as red-first,
// and their swap flag restores the order when drawn. Build treats bytesPerPixel 0 as an
// unsupported code.
GlPixelLayout GlLayoutFor(int code) {
  switch (code) {
    case 1:
      return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2, GL_BGRA, false};
    case 2:
      return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2, GL_RGB, false};
    case 3:
      return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5_REV, 2, GL_RGB, false};
    case 4:
      return {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, 3, GL_RGB, true};
    case 5:
      return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, GL_RGBA, true};
    default:
      return {};
  }
}

// Only exact 5-5-5, 5-6-5 and 8-8-8 channel sizes match. For example, 8/8/8 with alpha 0 or 8
// gives 5, while 8/8/8 with alpha 16 gives 0, as does 10/10/10.
int SurfaceFormatForChannels(int red, int green, int blue, int alpha) {
  if (red == 5 && green == 5 && blue == 5) return 1;
  if (red == 5 && green == 6 && blue == 5) return 2;
  // OpenGL framebuffers (and X visuals of depth 24) keep 8-bit channels in 32-bit pixels, with or
  // without alpha; packed 24-bit pixels are not offered, so that layout is only had on request.
  if (red == 8 && green == 8 && blue == 8 && alpha <= 8) return 5;
  return 0;
}

// --- GlQuadPainter ---

namespace {

// Fixed-pipeline names, spelt out as OpenGL ES headers do not have them.
constexpr GLenum kTextureEnv = 0x2300, kTextureEnvMode = 0x2200, kReplace = 0x1E01;
constexpr GLenum kVertexArray = 0x8074, kTextureCoordArray = 0x8078;
constexpr GLenum kTextureSwizzleRgba = 0x8E46;

}  // namespace

// Static, so every ResolveFixedPipeline reads it, and each painter created after it is set uses
// the program.
bool GlQuadPainter::useProgramForTesting = false;

// Fills fixed_ only for a desktop, non-core context that has texture swizzles (version 3.3 or
// either extension) and all five entry points. Otherwise FixedPipeline() reads false and Create
// compiles the program instead.
bool GlQuadPainter::ResolveFixedPipeline(QOpenGLContext& context) {
  // Cleared first, so that a context which does not qualify keeps no pointers from an earlier
  // Create.
  fixed_ = {};
  const QSurfaceFormat format = context.format();
  if (useProgramForTesting || context.isOpenGLES() || format.profile() == QSurfaceFormat::CoreProfile)
    return false;
  const bool swizzles = format.version() >= qMakePair(3, 3) ||
                        context.hasExtension("GL_ARB_texture_swizzle") ||
                        context.hasExtension("GL_EXT_texture_swizzle");
  // Swizzles are required because the fixed path has no shader to swap red and blue or to force
  // alpha to one.
  if (!swizzles) return false;
  FixedPipelineFunctions f;
  f.texEnvi = reinterpret_cast<decltype(f.texEnvi)>(context.getProcAddress("glTexEnvi"));
  f.enableClientState =
      reinterpret_cast<decltype(f.enableClientState)>(context.getProcAddress("glEnableClientState"));
  f.disableClientState =
      reinterpret_cast<decltype(f.disableClientState)>(context.getProcAddress("glDisableClientState"));
  f.vertexPointer = reinterpret_cast<decltype(f.vertexPointer)>(context.getProcAddress("glVertexPointer"));
  f.texCoordPointer =
      reinterpret_cast<decltype(f.texCoordPointer)>(context.getProcAddress("glTexCoordPointer"));
  if (f.texEnvi == nullptr || f.enableClientState == nullptr || f.disableClientState == nullptr ||
      f.vertexPointer == nullptr || f.texCoordPointer == nullptr)
    return false;
  fixed_ = f;
  return true;
}

// Prefers the fixed pipeline and compiles the GLSL program only when that cannot be resolved. On a
// compile or link failure program_ is reset, so Draw finds neither path and draws nothing.
bool GlQuadPainter::Create(QOpenGLContext& context) {
  if (ResolveFixedPipeline(context)) return true;
  program_ = std::make_unique<QOpenGLShaderProgram>();
  if (!program_->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader) ||
      !program_->addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader)) {
    program_.reset();
    return false;
  }
  // Locations must be bound before linking to take effect; Draw passes 0 and 1 directly to
  // glVertexAttribPointer.
  program_->bindAttributeLocation("position", 0);
  program_->bindAttributeLocation("texCoord", 1);
  if (!program_->link()) {
    program_.reset();
    return false;
  }
  return true;
}

GlQuadPainter::GlQuadPainter() = default;
GlQuadPainter::~GlQuadPainter() = default;

// Clears both paths, so Draw does nothing until Create runs again.
void GlQuadPainter::Destroy() {
  program_.reset();
  fixed_ = {};
}

// Converts pixel coordinates to clip space: column 0 maps to -1 and column `width` maps to +1, so
// width 640 with column 160 gives -0.5. For framebuffers, rows rise from -1, which puts row 0 at
// OpenGL's y = 0. For the window, rows fall from +1, which flips the picture once on presentation.
void GlQuadPainter::Draw(QOpenGLFunctions& gl, GLuint texture, Area a, int width, int height, bool toWindow,
                         bool blend, float s, float t, bool swapRedBlue) {
  // A zero-sized target would divide by zero in the coordinate lambdas, so it is refused along
  // with an uncreated painter.
  if ((!program_ && !FixedPipeline()) || width <= 0 || height <= 0) return;
  auto x = [&](int column) { return -1.0f + 2.0f * static_cast<float>(column) / static_cast<float>(width); };
  auto y = [&](int row) {
    const float f = 2.0f * static_cast<float>(row) / static_cast<float>(height);
    return toWindow ? 1.0f - f : -1.0f + f;
  };
  // Two triangles; texture row 0 (t = 0) goes to the area's top row.
  const GLfloat vertices[] = {x(a.left), y(a.top),    0, 0, x(a.right), y(a.top),    s, 0,
                              x(a.left), y(a.bottom), 0, t, x(a.right), y(a.bottom), s, t};
  gl.glViewport(0, 0, width, height);
  if (blend) {
    gl.glEnable(GL_BLEND);
    // The source factor is GL_ONE because blended textures are premultiplied; the destination
    // keeps what one minus the source alpha leaves of it.
    gl.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    gl.glDisable(GL_BLEND);
  }
  gl.glActiveTexture(GL_TEXTURE0);
  gl.glBindTexture(GL_TEXTURE_2D, texture);
  // With no array buffer bound, the pointers below are read as addresses of the local vertex
  // array.
  gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
  if (FixedPipeline()) {
    // The texture's colour as it is (the matrices are the identity: positions are in clip
    // space); a texture drawn with the same swizzle as last time changes no state.
    const GLint swizzle[4] = {swapRedBlue ? GL_BLUE : GL_RED, GL_GREEN, swapRedBlue ? GL_RED : GL_BLUE,
                              blend ? GL_ALPHA : GL_ONE};
    // The swizzle does what the shader does on the other path: it swaps red and blue when asked,
    // and reads alpha as one unless blending.
    gl.glTexParameteriv(GL_TEXTURE_2D, kTextureSwizzleRgba, swizzle);
    gl.glEnable(GL_TEXTURE_2D);
    // Replace mode takes the texel colour as it is, without modulating it by the current colour.
    fixed_.texEnvi(kTextureEnv, kTextureEnvMode, static_cast<GLint>(kReplace));
    fixed_.vertexPointer(2, GL_FLOAT, 4 * sizeof(GLfloat), vertices);
    fixed_.texCoordPointer(2, GL_FLOAT, 4 * sizeof(GLfloat), vertices + 2);
    fixed_.enableClientState(kVertexArray);
    fixed_.enableClientState(kTextureCoordArray);
    gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Client arrays and texturing are switched off after each draw, so no fixed-pipeline state
    // stays enabled between calls.
    fixed_.disableClientState(kVertexArray);
    fixed_.disableClientState(kTextureCoordArray);
    gl.glDisable(GL_TEXTURE_2D);
  } else {
    program_->bind();
    // Sampler unit 0, matching the glActiveTexture call above.
    program_->setUniformValue("picture", 0);
    program_->setUniformValue("blend", blend ? 1.0f : 0.0f);
    program_->setUniformValue("swapRedBlue", swapRedBlue ? 1.0f : 0.0f);
    gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat), vertices);
    gl.glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat), vertices + 2);
    gl.glEnableVertexAttribArray(0);
    gl.glEnableVertexAttribArray(1);
    gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl.glDisableVertexAttribArray(0);
    gl.glDisableVertexAttribArray(1);
    program_->release();
  }
  // Blending is always left disabled after a draw, which is the state the opaque path expects.
  if (blend) gl.glDisable(GL_BLEND);
}

// --- GlBackEnd ---

GlBackEnd::GlBackEnd(QOpenGLContext* context, QWindow* window)
    : context_(context),
      window_(window),
      upload_(new uint8_t[kMaxPictureWidth * kMaxPictureHeight * 4]),
      readBack_(new uint8_t[kMaxExportBytes]),
      labelImage_(kLabelWidth, kLabelHeight, QImage::Format_ARGB32_Premultiplied) {}

// GL objects are deleted only when Begin can make the context current. Release runs first so the
// framebuffer objects go while their context is current, and the context is released before
// context_ destroys it.
GlBackEnd::~GlBackEnd() {
  if (Begin()) {
    Release();
    if (labelTexture_ != 0) gl_.glDeleteTextures(1, &labelTexture_);
    quads_.Destroy();
    context_->doneCurrent();
  }
}

// Reads the channel sizes the created context actually got, which may differ from those requested.
int GlBackEnd::ContextSurfaceFormat() const {
  const QSurfaceFormat f = context_->format();
  return SurfaceFormatForChannels(f.redBufferSize(), f.greenBufferSize(), f.blueBufferSize(),
                                  f.alphaBufferSize());
}

// Skips makeCurrent when this context is already current. The first call that gets this far builds
// the quad painter and allocates the empty label texture. painterMade_ is set before Create, so
// Create runs at most once per back end.
bool GlBackEnd::Begin() {
  if (lostForTesting) return false;
  if (!context_ || !context_->isValid() || window_ == nullptr || window_->handle() == nullptr) return false;
  if (QOpenGLContext::currentContext() != context_.get() && !context_->makeCurrent(window_)) return false;
  if (!painterMade_) {
    gl_.initializeOpenGLFunctions();
    painterMade_ = true;
    if (!quads_.Create(*context_)) {
      context_->doneCurrent();
      return false;
    }
    gl_.glGenTextures(1, &labelTexture_);
    SetNearest(gl_, labelTexture_);
    // Allocates storage only (null data); DrawLabel later fills its top-left corner with
    // glTexSubImage2D.
    gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kLabelWidth, kLabelHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
  }
  return true;
}

// The draw is sized in device pixels: an 800 x 450 window at ratio 1.5 draws 1200 x 675. The back
// texture covers the whole window with toWindow set, so its row 0 appears at the top.
bool GlBackEnd::Present() {
  if (!back_ || !window_->isExposed()) return false;
  const qreal ratio = window_->devicePixelRatio();
  const int w = static_cast<int>(window_->width() * ratio), h = static_cast<int>(window_->height() * ratio);
  // Binds the window's framebuffer as the context reports it, replacing whichever framebuffer
  // object an earlier draw left bound.
  gl_.glBindFramebuffer(GL_FRAMEBUFFER, context_->defaultFramebufferObject());
  quads_.Draw(gl_, back_->texture(), {0, 0, w, h}, w, h, true, false);
  context_->swapBuffers(window_);
  return NoError();
}

// Several error flags may be queued, so it loops until GL_NO_ERROR. The result is false if any
// flag was set, and the queue is left empty for the next check.
bool GlBackEnd::NoError() {
  bool ok = true;
  while (gl_.glGetError() != GL_NO_ERROR) ok = false;
  return ok;
}

// Creates no depth or stencil attachment. The colour texture takes the layout's internal format,
// so reads come back in that layout; layout_ must already be set by Build.
std::unique_ptr<QOpenGLFramebufferObject> GlBackEnd::MakeFramebuffer(int width, int height) {
  auto fbo = std::make_unique<QOpenGLFramebufferObject>(width, height, QOpenGLFramebufferObject::NoAttachment,
                                                        GL_TEXTURE_2D, layout_.internalFormat);
  if (!fbo->isValid()) return nullptr;
  SetNearest(gl_, fbo->texture());
  return fbo;
}

// Deletes any previous texture first. Failure shows only in the drained error queue; on failure
// the texture is released and its size reset to 0, so the next LoadPicture tries again.
bool GlBackEnd::CreateVideo(int width, int height) {
  ReleaseVideo();
  gl_.glGenTextures(1, &videoTexture_);
  SetNearest(gl_, videoTexture_);
  gl_.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(layout_.internalFormat), width, height, 0,
                   layout_.uploadFormat, layout_.type, nullptr);
  if (!NoError()) {
    ReleaseVideo();
    return false;
  }
  videoWidth_ = width;
  videoHeight_ = height;
  ++videoCreations;
  return true;
}

void GlBackEnd::ReleaseVideo() {
  if (videoTexture_ != 0) gl_.glDeleteTextures(1, &videoTexture_);
  videoTexture_ = 0;
  videoWidth_ = videoHeight_ = 0;
}

// Chooses the layout, converters and code before allocating anything. An unknown code or a missing
// converter returns false with everything released and code_ unchanged. The video texture starts
// at the maximum picture size, so a 640 x 272 picture needs no re-creation.
bool GlBackEnd::Build(int width, int height, int code) {
  Release();
  layout_ = GlLayoutFor(code);
  forward_ = codec::ForwardConverterFor(static_cast<codec::SurfaceFormat>(code));
  reverse_ = codec::ReverseConverterFor(static_cast<codec::SurfaceFormat>(code));
  if (layout_.bytesPerPixel == 0 || forward_ == nullptr || reverse_ == nullptr || width <= 0 || height <= 0)
    return false;
  code_ = code;
  // Discards errors left by earlier calls so that CreateVideo's check sees only its own.
  NoError();
  if (!CreateVideo(kMaxPictureWidth, kMaxPictureHeight)) return false;
  back_ = MakeFramebuffer(width, height);
  if (!back_) {
    Release();
    return false;
  }
  backWidth_ = width;
  backHeight_ = height;
  ++backCreations;
  Fill(Target::Back, {0, 0, width, height}, QColor(10, 10, 10));
  return NoError();
}

// Keeps code_, the layout and the converters. EnsureExportFrame checks only code_, so it can still
// create a frame after Release.
void GlBackEnd::Release() {
  ReleaseVideo();
  back_.reset();
  export_.reset();
  backWidth_ = backHeight_ = exportWidth_ = exportHeight_ = 0;
  // A zero picture size makes StretchPicture refuse until a new picture is loaded.
  pictureWidth_ = pictureHeight_ = 0;
}

GLuint GlBackEnd::BackTexture() const { return back_ ? back_->texture() : 0; }

QOpenGLFramebufferObject* GlBackEnd::Framebuffer(Target target) const {
  return target == Target::Back ? back_.get() : export_.get();
}

// Re-creates the video texture only when the size changes, for example 352 x 240 after 640 x 272;
// a picture of the same size reuses it. creationFailed_ tells a failed re-creation apart from a
// failed upload.
bool GlBackEnd::LoadPicture(const uint8_t* picture, int width, int height) {
  if (width <= 0 || height <= 0 || width > kMaxPictureWidth || height > kMaxPictureHeight) return false;
  creationFailed_ = false;
  if ((videoWidth_ != width || videoHeight_ != height) && !CreateVideo(width, height)) {
    creationFailed_ = true;
    return false;
  }
  if (failUploadsForTesting > 0) {
    --failUploadsForTesting;
    return false;
  }
  // The converter writes the layout the texture stores, rows packed as the upload reads them.
  forward_(upload_.get(), picture, width, height);
  gl_.glBindTexture(GL_TEXTURE_2D, videoTexture_);
  // Rows are packed with no padding, as the converter writes them: a 2-byte layout at width 351
  // has 702-byte rows, which the default alignment of 4 would read as 704.
  gl_.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl_.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, layout_.uploadFormat, layout_.type, upload_.get());
  if (!NoError()) return false;
  // Set only after a successful upload; StretchPicture requires it to be non-zero.
  pictureWidth_ = width;
  pictureHeight_ = height;
  return true;
}

// Draws the whole picture texture (s = t = 1) into the cell in target pixels, with the layout's
// red/blue swap. The target is bound for the draw and released afterwards.
bool GlBackEnd::StretchPicture(Target target, const engine::Rect& cell) {
  QOpenGLFramebufferObject* fbo = Framebuffer(target);
  if (fbo == nullptr || videoTexture_ == 0 || pictureWidth_ == 0) return false;
  if (target == Target::Back && failStretchesForTesting > 0) {
    --failStretchesForTesting;
    return false;
  }
  if (!fbo->bind()) return false;
  quads_.Draw(gl_, videoTexture_, {cell.left, cell.top, cell.right, cell.bottom}, fbo->width(), fbo->height(),
              false, false, 1.0f, 1.0f, layout_.swapRedBlue);
  fbo->release();
  return NoError();
}

// The scissor limits glClear to the area, using right - left and bottom - top for its size. Its y
// counts OpenGL rows, which in these framebuffers are picture rows. Alpha is always written as 1.
void GlBackEnd::Fill(Target target, const engine::Rect& area, QColor colour) {
  QOpenGLFramebufferObject* fbo = Framebuffer(target);
  if (fbo == nullptr || !fbo->bind()) return;
  gl_.glEnable(GL_SCISSOR_TEST);
  gl_.glScissor(area.left, area.top, area.right - area.left, area.bottom - area.top);
  gl_.glClearColor(colour.redF(), colour.greenF(), colour.blueF(), 1.0f);
  gl_.glClear(GL_COLOR_BUFFER_BIT);
  gl_.glDisable(GL_SCISSOR_TEST);
  fbo->release();
}

// The label is sized to the text advance plus 3 and the font height plus 3, then cut to the
// texture and to the cell. For example, an advance of 200 at x = 600 in a cell with right edge 700
// gives min(203, 1024, 101) = 101 columns.
void GlBackEnd::DrawLabel(Target target, const engine::Rect& cell, int x, int y, const QString& text,
                          const LabelStyle& style) {
  QOpenGLFramebufferObject* fbo = Framebuffer(target);
  if (fbo == nullptr) return;
  // The label is drawn with the raster painter into a transparent image (one pixel of margin for
  // the outline) and composed over the target, cut at the cell's right and bottom edges.
  const QFontMetrics metrics(style.font);
  const int w = std::min({metrics.horizontalAdvance(text) + 3, kLabelWidth, cell.right - (x - 1)});
  const int h = std::min({metrics.height() + 3, kLabelHeight, cell.bottom - (y - 1)});
  if (w <= 0 || h <= 0) return;
  {
    // The painter is scoped so that it ends before the image's bits are read.
    QPainter painter(&labelImage_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Source mode writes transparent pixels outright, which erases the previous label in the used
    // corner; SourceOver then lets the outline and the text blend.
    painter.fillRect(0, 0, w, h, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    PaintLabel(painter, 1, 1, text, style);
  }
  gl_.glBindTexture(GL_TEXTURE_2D, labelTexture_);
  // A row length of 1024 lets a w-wide upload step through the image's full rows. It is reset to 0
  // afterwards so that later uploads read packed rows.
  gl_.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  gl_.glPixelStorei(GL_UNPACK_ROW_LENGTH, kLabelWidth);
  // The image's bytes are blue first; uploaded red first and swapped back when drawn.
  gl_.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, labelImage_.constBits());
  gl_.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  if (!fbo->bind()) return;
  // Drawn premultiplied, with blending and the swap, one pixel up and left of (x, y) to leave room
  // for the outline. s and t select only the used corner: w = 101 gives s ≈ 0.099.
  quads_.Draw(gl_, labelTexture_, {x - 1, y - 1, x - 1 + w, y - 1 + h}, fbo->width(), fbo->height(), false,
              true, static_cast<float>(w) / kLabelWidth, static_cast<float>(h) / kLabelHeight, true);
  fbo->release();
}

// Refuses before any Build (code_ is 0) and refuses a frame that would not fit readBack_ at 4
// bytes per pixel. A frame of the same size is kept as it is; otherwise a new framebuffer replaces
// it and is cleared to black.
bool GlBackEnd::EnsureExportFrame(int width, int height) {
  if (width <= 0 || height <= 0 || width * height * 4 > kMaxExportBytes || code_ == 0) return false;
  if (export_ && exportWidth_ == width && exportHeight_ == height) return true;
  export_ = MakeFramebuffer(width, height);
  if (!export_) return false;
  exportWidth_ = width;
  exportHeight_ = height;
  Fill(Target::Export, {0, 0, width, height}, Qt::black);
  return true;
}

bool GlBackEnd::ReadExportFrame(uint8_t* bottomUp) {
  if (!export_ || !export_->bind()) return false;
  // Byte alignment 1 reads packed rows, which is the input the reverse converter expects before it
  // writes `bottomUp`.
  gl_.glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Rows come from OpenGL's y = 0 upwards, which is the picture's top line first.
  gl_.glReadPixels(0, 0, exportWidth_, exportHeight_, layout_.format, layout_.type, readBack_.get());
  export_->release();
  if (!NoError()) return false;
  reverse_(bottomUp, readBack_.get(), exportWidth_, exportHeight_);
  return true;
}

// Reads GL_BGRA bytes, which on little-endian machines form the 0xAARRGGBB words that Format_RGB32
// stores. Rows come top line first because these framebuffers keep picture row 0 at y = 0.
QImage GlBackEnd::ReadBack() {
  if (!back_ || !back_->bind()) return {};
  QImage image(backWidth_, backHeight_, QImage::Format_RGB32);
  gl_.glPixelStorei(GL_PACK_ALIGNMENT, 4);
  gl_.glReadPixels(0, 0, backWidth_, backHeight_, GL_BGRA, GL_UNSIGNED_BYTE, image.bits());
  back_->release();
  // Format_RGB32 wants the unused byte at 0xff.
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) row[x] |= 0xff000000u;
  }
  return image;
}

}  // namespace orvane::display
