// The one EGL context every demo renders through, on the launcher's window.
#pragma once

#include "platform/types.h"

#include <EGL/egl.h>
#include <string>

extern EGLDisplay g_eglDisplay;
extern EGLContext g_eglContext;
extern EGLSurface g_eglSurface;

// Creates a new context and a window surface on `window` and makes them current.
BOOL InitEGL(HWND window);
// Presents the finished frame.
EGLBoolean SwapEGL();
// Releases the display, context and surface; the globals keep their stale values.
void DestroyEGL();
// Whether the last InitEGL failed because the display can give no configuration to draw with
// (an 8-bit X screen, say), which no later InitEGL on it would change: the program then ends
// with status 1 instead of going on. A missing EGL library is not such a failure.
bool EglDisplayGivesNoConfiguration();

// Where InitEGL's failures go, as one line ("quillory: EGL: ..."), in place of standard error;
// null: standard error. A worker of fresh runs ends with it: a context that cannot be made for
// one run cannot be for any. A display without a configuration is said as before.
using EglFailureSink = void (*)(const std::string& line);
void SendEglFailuresTo(EglFailureSink sink);

// The sizes of a configuration, as reference frames were drawn with.
struct EglConfigSizes {
    int red = 0, green = 0, blue = 0, alpha = 0, depth = 0, stencil = 0;
};
// Later InitEGLs take, among the configurations the usual choice allows, the first with exactly
// these sizes, else the first with this alpha (which decides what blending by destination alpha
// draws), else the usual first; null: the usual first. For validation, whose references were
// drawn with one configuration while a driver's first may be another.
void AskForEglConfig(const EglConfigSizes* sizes);
