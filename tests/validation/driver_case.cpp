// The smallest GL cases behind a driver disagreeing with the reference frames, each a few GL
// calls on a 16 x 16 pbuffer and one pixel read back, so that the driver at fault shows itself
// without a demo. Prints the renderer, then "case red" a line: the red byte read back.
//
// The case: a configuration without alpha bits, cleared with alpha 0.5, then a white quad
// blended with a destination-alpha factor. With no alpha in the framebuffer, GL takes the
// destination alpha as 1, so the quad's red is 255 with GL_DST_ALPHA and 0 with
// GL_ONE_MINUS_DST_ALPHA; a driver that keeps the cleared 0.5 somewhere gives about 128 for
// both. The cover carousels blend their reflections with GL_DST_ALPHA.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES/gl.h>

#include <cstdio>

namespace {

constexpr int kSize = 16;

// A pbuffer configuration with red, green and blue but no alpha, as the program's is.
EGLConfig ConfigWithoutAlpha(EGLDisplay display) {
    const EGLint wanted[] = {EGL_SURFACE_TYPE,
                             EGL_PBUFFER_BIT,
                             EGL_RENDERABLE_TYPE,
                             EGL_OPENGL_ES_BIT,
                             EGL_RED_SIZE,
                             5,
                             EGL_GREEN_SIZE,
                             6,
                             EGL_BLUE_SIZE,
                             5,
                             EGL_DEPTH_SIZE,
                             16,
                             EGL_STENCIL_SIZE,
                             1,
                             EGL_NONE};
    EGLConfig configs[64];
    EGLint count = 0;
    if (!eglChooseConfig(display, wanted, configs, 64, &count))
        return nullptr;
    for (EGLint i = 0; i < count; ++i) {
        EGLint alpha = -1;
        eglGetConfigAttrib(display, configs[i], EGL_ALPHA_SIZE, &alpha);
        if (alpha == 0)
            return configs[i];
    }
    return nullptr;
}

int BlendedRed(GLenum sourceFactor) {
    static const GLfloat quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glClearColor(0, 0, 0, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(sourceFactor, GL_ZERO);
    glColor4f(1, 1, 1, 1);
    glVertexPointer(2, GL_FLOAT, 0, quad);
    glEnableClientState(GL_VERTEX_ARRAY);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisable(GL_BLEND);
    GLubyte pixel[4] = {};
    glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return pixel[0];
}

} // namespace

int main() {
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, nullptr, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
        std::fprintf(stderr, "no EGL display\n");
        return 1;
    }
    EGLConfig config = ConfigWithoutAlpha(display);
    if (!config) {
        std::fprintf(stderr, "no configuration without alpha\n");
        return 1;
    }
    const EGLint size[] = {EGL_WIDTH, kSize, EGL_HEIGHT, kSize, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, size);
    const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, version);
    if (surface == EGL_NO_SURFACE || context == EGL_NO_CONTEXT ||
        !eglMakeCurrent(display, surface, surface, context)) {
        std::fprintf(stderr, "no context\n");
        return 1;
    }
    std::printf("%s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::printf("dst_alpha %d\n", BlendedRed(GL_DST_ALPHA));
    std::printf("one_minus_dst_alpha %d\n", BlendedRed(GL_ONE_MINUS_DST_ALPHA));
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    eglDestroySurface(display, surface);
    eglTerminate(display);
    return 0;
}
