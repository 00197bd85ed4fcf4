// The smallest GL cases behind a driver disagreeing with the reference frames, each a few GL
// calls on a 16 x 16 pbuffer and one pixel read back, so that the driver at fault shows itself
// without a demo. Prints the renderer, then "case red" a line: the red byte read back.
//
// The case: a configuration without alpha bits, cleared with alpha 0.5, then a white quad
// blended with a destination-alpha factor. With no alpha in the framebuffer, GL takes the
// destination alpha as 1, so the quad's red is 255 with GL_DST_ALPHA and 0 with
// GL_ONE_MINUS_DST_ALPHA; a driver that keeps the cleared 0.5 somewhere gives about 128 for
// both. The cover carousels blend their reflections with GL_DST_ALPHA.
#include "support/offscreen_gl.h"

#include <GLES/gl.h>

#include <cstdio>

namespace {

constexpr int kSize = 16;

// Red, green and blue but no alpha, as the program's configuration has.
bool WithoutAlpha(EGLDisplay display, EGLConfig config) {
    EGLint alpha = -1;
    eglGetConfigAttrib(display, config, EGL_ALPHA_SIZE, &alpha);
    return alpha == 0;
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
    test::OffscreenGl gl(kSize,
                         {EGL_RED_SIZE, 5, EGL_GREEN_SIZE, 6, EGL_BLUE_SIZE, 5, EGL_DEPTH_SIZE, 16,
                          EGL_STENCIL_SIZE, 1},
                         WithoutAlpha);
    if (!gl.ready()) {
        std::fprintf(stderr, "%s\n", gl.fault());
        return 1;
    }
    std::printf("%s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::printf("dst_alpha %d\n", BlendedRed(GL_DST_ALPHA));
    std::printf("one_minus_dst_alpha %d\n", BlendedRed(GL_ONE_MINUS_DST_ALPHA));
    return 0;
}
