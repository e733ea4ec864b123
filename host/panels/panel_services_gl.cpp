/*
 * Renders a caller's OpenGL drawing into an offscreen buffer through EGL and hands the pixels back
 * in memory. A single GlState, created on first use, holds the display, the context and the loaded
 * framebuffer functions; the readiness check fills it once, and each render relies on it. A render
 * makes the context current, builds a temporary framebuffer, draws, reads back, then deletes the
 * buffer and releases the context. Built without OSMIRA_WITH_EGL, both entry points just return
 * false.
 */
#include "host/panels/panel_services_gl.h"

#ifdef OSMIRA_WITH_EGL

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <algorithm>
#include <cstddef>

namespace {

// The framebuffer object calls are not in the OpenGL 1.1 library: they come
// through EGL.
struct GlState {
  bool tried = false;
  bool ready = false;
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  PFNGLGENFRAMEBUFFERSPROC gen_framebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC delete_framebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC bind_framebuffer = nullptr;
  PFNGLGENRENDERBUFFERSPROC gen_renderbuffers = nullptr;
  PFNGLDELETERENDERBUFFERSPROC delete_renderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC bind_renderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC renderbuffer_storage = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC framebuffer_renderbuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC check_framebuffer_status = nullptr;

  // The display stays initialised until the process ends: terminating it
  // unloads the driver, which leaves what it allocated unreachable.
  ~GlState() {
    // No display means EGL was never initialised here, so there is nothing to release.
    if (display == EGL_NO_DISPLAY) return;
    // EGL puts off destroying a context while it is current, so it is released first.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
  }
};

GlState &gl() {
  static GlState s;
  return s;
}

// F is deduced from the field passed in, so each pointer gets its own function type without a cast
// at the call.
template <class F>
bool load(F *f, const char *name) {
  *f = reinterpret_cast<F>(eglGetProcAddress(name));
  return *f != nullptr;
}

bool init(GlState &s) {
  auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!get_display) return false;
  s.display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (s.display == EGL_NO_DISPLAY) return false;
  EGLint major = 0, minor = 0;
  if (!eglInitialize(s.display, &major, &minor)) {
    // Clearing the display keeps the destructor from making EGL calls on one that was never
    // initialised.
    s.display = EGL_NO_DISPLAY;
    return false;
  }
  if (!eglBindAPI(EGL_OPENGL_API)) return false;
  const EGLint config_attribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  // A failed query counts as no match, and the context is then created without a config.
  if (!eglChooseConfig(s.display, config_attribs, &config, 1, &configs)) configs = 0;
  // A compatibility context: the picture controls draw with OpenGL 1.1.
  s.context =
      eglCreateContext(s.display, configs ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr);
  if (s.context == EGL_NO_CONTEXT) return false;
  // The chain stops at the first function that is missing. The context made above stays in s,
  // where the destructor finds it.
  return load(&s.gen_framebuffers, "glGenFramebuffers") &&
         load(&s.delete_framebuffers, "glDeleteFramebuffers") &&
         load(&s.bind_framebuffer, "glBindFramebuffer") &&
         load(&s.gen_renderbuffers, "glGenRenderbuffers") &&
         load(&s.delete_renderbuffers, "glDeleteRenderbuffers") &&
         load(&s.bind_renderbuffer, "glBindRenderbuffer") &&
         load(&s.renderbuffer_storage, "glRenderbufferStorage") &&
         load(&s.framebuffer_renderbuffer, "glFramebufferRenderbuffer") &&
         load(&s.check_framebuffer_status, "glCheckFramebufferStatus");
}

}  // namespace

bool standin_gl_ready() {
  GlState &s = gl();
  if (!s.tried) {
    // Set before init runs, so a failure is remembered too and later calls return false without
    // trying again.
    s.tried = true;
    s.ready = init(s);
  }
  return s.ready;
}

bool standin_gl_render(int width, int height, const std::function<void()> &draw,
                       std::vector<uint8_t> *out) {
  // The size is tested first, so a bad one never triggers EGL setup. The 4096 limit also caps a
  // readback at 4096 x 4096 x 4 bytes, or 64 MiB.
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096 || !standin_gl_ready())
    return false;
  GlState &s = gl();
  if (!eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, s.context)) return false;
  GLuint fbo = 0, colour = 0;
  s.gen_framebuffers(1, &fbo);
  s.bind_framebuffer(GL_FRAMEBUFFER, fbo);
  s.gen_renderbuffers(1, &colour);
  s.bind_renderbuffer(GL_RENDERBUFFER, colour);
  s.renderbuffer_storage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  s.framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  // An incomplete framebuffer skips the drawing and leaves out untouched, but the cleanup below
  // still runs.
  bool ok = s.check_framebuffer_status(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (ok) {
    // Every render starts from the same state: what one control left set
    // does not leak into the next.
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The raster position is transformed by the current matrices and viewport, so it must follow
    // them; with identity matrices, (-1, -1) is the lower left corner.
    glRasterPos2f(-1.0f, -1.0f);
    // With alignment 1, rows passed to OpenGL are taken as tightly packed: a 3-pixel RGB row is 9
    // bytes, not padded to 12.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // An empty draw is allowed and yields the cleared, fully transparent picture.
    if (draw) draw();
    glFinish();
    std::vector<uint8_t> rows(size_t(width) * size_t(height) * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // OpenGL's rows run bottom to top; the raster's top to bottom.
    out->assign(rows.size(), 0);
    const size_t stride = size_t(width) * 4;
    // With height 3, output row 0 comes from row 2, row 1 from row 1 and row 2 from row 0.
    for (int y = 0; y < height; ++y)
      std::copy(rows.begin() + std::ptrdiff_t(size_t(height - 1 - y) * stride),
                rows.begin() + std::ptrdiff_t(size_t(height - y) * stride),
                out->begin() + std::ptrdiff_t(size_t(y) * stride));
  }
  s.bind_framebuffer(GL_FRAMEBUFFER, 0);
  s.delete_renderbuffers(1, &colour);
  s.delete_framebuffers(1, &fbo);
  eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  return ok;
}

#else

bool standin_gl_ready() { return false; }

bool standin_gl_render(int, int, const std::function<void()> &, std::vector<uint8_t> *) {
  return false;
}

#endif
