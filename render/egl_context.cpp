#include "render/egl_context.h"

#include "platform/capture.h"
#include "platform/egl_binding.h"

EGLDisplay g_eglDisplay = EGL_NO_DISPLAY;
EGLContext g_eglContext = EGL_NO_CONTEXT;
EGLSurface g_eglSurface = EGL_NO_SURFACE;

BOOL InitEGL(HWND window) {
    // Colour 5-6-5 with a 16-bit depth buffer; the window system decides the surface type.
    const EGLint attributes[] = {
        EGL_RED_SIZE,     5,
        EGL_GREEN_SIZE,   6,
        EGL_BLUE_SIZE,    5,
        EGL_ALPHA_SIZE,   EGL_DONT_CARE,
        EGL_DEPTH_SIZE,   16,
        EGL_STENCIL_SIZE, EGL_DONT_CARE,
        EGL_SURFACE_TYPE, EglSurfaceType(),
        EGL_NONE,
    };

    g_eglDisplay = eglGetDisplay(EglNativeDisplay());
    if (g_eglDisplay == EGL_NO_DISPLAY || eglGetError() != EGL_SUCCESS)
        return FALSE;

    EGLint major = 0, minor = 0;
    eglInitialize(g_eglDisplay, &major, &minor);
    if (eglGetError() != EGL_SUCCESS)
        return FALSE;

    // Only the result decides, as on the handset; but a call that succeeds with no
    // configuration would leave `config` unset, so it fails too.
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (eglChooseConfig(g_eglDisplay, attributes, &config, 1, &count) == EGL_FALSE || count < 1)
        return FALSE;

    g_eglContext = eglCreateContext(g_eglDisplay, config, EGL_NO_CONTEXT, nullptr);
    if (g_eglContext == EGL_NO_CONTEXT || eglGetError() != EGL_SUCCESS)
        return FALSE;

    g_eglSurface = EglCreateWindowSurface(g_eglDisplay, config, window);
    if (g_eglSurface == EGL_NO_SURFACE || eglGetError() != EGL_SUCCESS)
        return FALSE;

    eglMakeCurrent(g_eglDisplay, g_eglSurface, g_eglSurface, g_eglContext);
    return eglGetError() == EGL_SUCCESS ? TRUE : FALSE;
}

EGLBoolean SwapEGL() {
    CapturePresentedFrame();
    return eglSwapBuffers(g_eglDisplay, g_eglSurface);
}

void DestroyEGL() {
    eglMakeCurrent(g_eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(g_eglDisplay, g_eglContext);
    eglDestroySurface(g_eglDisplay, g_eglSurface);
    eglTerminate(g_eglDisplay);
}
