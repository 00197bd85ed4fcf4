// A GLES 1.1 context current on a square pbuffer of Mesa's surfaceless platform, for GL cases
// run in a test's own process, without a window or the program's EGL set-up. Header only: the
// small GL programs beside the tests link EGL and GL and nothing else.
#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <functional>
#include <initializer_list>
#include <vector>

namespace test {

class OffscreenGl {
  public:
    // `sizes`: eglChooseConfig's attribute pairs besides a pbuffer's and GLES 1's (colour,
    // depth, stencil); the first configuration `accept` takes (any, without it) is used.
    OffscreenGl(int size, std::initializer_list<EGLint> sizes,
                const std::function<bool(EGLDisplay, EGLConfig)>& accept = {}) {
        display_ = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, nullptr, nullptr);
        if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) {
            display_ = EGL_NO_DISPLAY;
            fault_ = "no EGL display";
            return;
        }
        std::vector<EGLint> wanted = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                      EGL_OPENGL_ES_BIT};
        wanted.insert(wanted.end(), sizes);
        wanted.push_back(EGL_NONE);
        EGLConfig configs[64];
        EGLint count = 0;
        EGLConfig config = nullptr;
        if (eglChooseConfig(display_, wanted.data(), configs, 64, &count))
            for (EGLint i = 0; i < count && !config; ++i)
                if (!accept || accept(display_, configs[i]))
                    config = configs[i];
        if (!config) {
            fault_ = "no configuration";
            return;
        }
        const EGLint surfaceAttributes[] = {EGL_WIDTH, size, EGL_HEIGHT, size, EGL_NONE};
        surface_ = eglCreatePbufferSurface(display_, config, surfaceAttributes);
        const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
        context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttributes);
        if (surface_ == EGL_NO_SURFACE || context_ == EGL_NO_CONTEXT ||
            !eglMakeCurrent(display_, surface_, surface_, context_))
            fault_ = "no context";
    }
    ~OffscreenGl() {
        if (display_ == EGL_NO_DISPLAY)
            return;
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (context_ != EGL_NO_CONTEXT)
            eglDestroyContext(display_, context_);
        if (surface_ != EGL_NO_SURFACE)
            eglDestroySurface(display_, surface_);
        eglTerminate(display_);
    }
    OffscreenGl(const OffscreenGl&) = delete;
    OffscreenGl& operator=(const OffscreenGl&) = delete;

    bool ready() const { return fault_ == nullptr; }
    // What is missing when it is not ready: "no EGL display", "no configuration", "no context".
    const char* fault() const { return fault_; }

  private:
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLSurface surface_ = EGL_NO_SURFACE;
    EGLContext context_ = EGL_NO_CONTEXT;
    const char* fault_ = nullptr;
};

} // namespace test
