#include "render/egl_context.h"

#include "platform/egl_binding.h"
#include "platform/window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

EGLDisplay g_eglDisplay = EGL_NO_DISPLAY;
EGLContext g_eglContext = EGL_NO_CONTEXT;
EGLSurface g_eglSurface = EGL_NO_SURFACE;

namespace {

// What InitEGL created (the display once initialised) and nothing has released yet. The globals
// cannot tell: they keep stale values once DestroyEGL has run.
struct OwnedEgl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
};
OwnedEgl g_owned;
bool g_noConfiguration = false;

// Every run used to add a context and a surface (about 6 MB, and a child window on X11) that
// lived until the launcher closed; a person clicking through the demos ran out of memory. The
// display stays initialised.
void ReleaseEarlierContext() {
    if (g_owned.context == EGL_NO_CONTEXT && g_owned.surface == EGL_NO_SURFACE)
        return;
    eglMakeCurrent(g_owned.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (g_owned.surface != EGL_NO_SURFACE)
        eglDestroySurface(g_owned.display, g_owned.surface);
    if (g_owned.context != EGL_NO_CONTEXT)
        eglDestroyContext(g_owned.display, g_owned.context);
    g_owned.context = EGL_NO_CONTEXT;
    g_owned.surface = EGL_NO_SURFACE;
    // Our own release leaves nothing behind for the checks below to find.
    eglGetError();
}

EglFailureSink g_failureSink = nullptr;
bool g_sizesAsked = false;
EglConfigSizes g_sizes;

EglConfigSizes SizesOf(EGLDisplay display, EGLConfig config) {
    EglConfigSizes sizes;
    const std::pair<EGLint, int*> attributes[] = {
        {EGL_RED_SIZE, &sizes.red},     {EGL_GREEN_SIZE, &sizes.green},
        {EGL_BLUE_SIZE, &sizes.blue},   {EGL_ALPHA_SIZE, &sizes.alpha},
        {EGL_DEPTH_SIZE, &sizes.depth}, {EGL_STENCIL_SIZE, &sizes.stencil}};
    for (auto [attribute, value] : attributes)
        eglGetConfigAttrib(display, config, attribute, value);
    return sizes;
}

// The configuration asked for among those the attributes allow, in EGL's order; `first` when
// none has its alpha.
EGLConfig AskedConfig(EGLDisplay display, const EGLint* attributes, EGLConfig first) {
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes, nullptr, 0, &count) || count < 1)
        return first;
    std::vector<EGLConfig> configs(static_cast<std::size_t>(count));
    if (!eglChooseConfig(display, attributes, configs.data(), count, &count))
        return first;
    configs.resize(static_cast<std::size_t>(std::max(count, 0)));
    const EglConfigSizes& a = g_sizes;
    EGLConfig sameAlpha = nullptr;
    for (EGLConfig config : configs) {
        EglConfigSizes b = SizesOf(display, config);
        if (b.red == a.red && b.green == a.green && b.blue == a.blue && b.alpha == a.alpha &&
            b.depth == a.depth && b.stencil == a.stencil)
            return config;
        if (!sameAlpha && b.alpha == a.alpha)
            sameAlpha = config;
    }
    return sameAlpha ? sameAlpha : first;
}

// EGL's errors are 0x3000 (success) to 0x300E, in this order.
const char* EglErrorName(EGLint error) {
    static const char* const names[] = {
        "EGL_SUCCESS",       "EGL_NOT_INITIALIZED",     "EGL_BAD_ACCESS",
        "EGL_BAD_ALLOC",     "EGL_BAD_ATTRIBUTE",       "EGL_BAD_CONFIG",
        "EGL_BAD_CONTEXT",   "EGL_BAD_CURRENT_SURFACE", "EGL_BAD_DISPLAY",
        "EGL_BAD_MATCH",     "EGL_BAD_NATIVE_PIXMAP",   "EGL_BAD_NATIVE_WINDOW",
        "EGL_BAD_PARAMETER", "EGL_BAD_SURFACE",         "EGL_CONTEXT_LOST"};
    if (error < EGL_SUCCESS || error >= EGL_SUCCESS + EGLint(std::size(names)))
        return "an unknown EGL error";
    return names[error - EGL_SUCCESS];
}

// What a person can do about it. A driver asked for by name is the likeliest cause: Mesa falls
// back to no other when the one named cannot start.
std::string EglAdvice() {
    std::string named;
    int count = 0;
    for (const char* variable : {"GALLIUM_DRIVER", "MESA_LOADER_DRIVER_OVERRIDE"})
        if (const char* value = std::getenv(variable); value && *value) {
            named += (named.empty() ? "" : " ") + std::string(variable) + "=" + value;
            ++count;
        }
    if (!named.empty()) {
        std::string advice = "the driver asked for (" + named + ") cannot start here; unset " +
                             (count > 1 ? "them" : "it") +
                             ", or name a driver that runs here (llvmpipe, softpipe)";
        const char* gallium = std::getenv("GALLIUM_DRIVER");
        const char* software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
        if (gallium && std::string_view(gallium) == "zink" && !(software && *software))
            advice += "; zink draws through Vulkan: LIBGL_ALWAYS_SOFTWARE=1 has it use lavapipe "
                      "(package mesa-vulkan-drivers)";
        return advice;
    }
    // The driver is Mesa's, installed with the other packages; off screen already, --headless
    // would change nothing.
    std::string advice = "check that Mesa's EGL and GLES libraries are installed "
                         "(tools/install-deps.sh)";
    if (std::string_view(WindowSystemName()) != "headless")
        advice += ", or try --headless";
    return advice;
}

BOOL Fail(const char* call, EGLint error) {
    char what[160];
    std::snprintf(what, sizeof what, "quillory: EGL: %s failed (%s, 0x%04X); ", call,
                  EglErrorName(error), error);
    std::string line = what + EglAdvice();
    if (g_failureSink)
        g_failureSink(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
    return FALSE;
}

BOOL Fail(const char* call) {
    return Fail(call, eglGetError());
}

// The display cannot give a configuration: the window system's own account of why, rather than
// the advice about libraries, and the program ends with status 1 once the demo has returned.
BOOL FailForTheDisplay(const std::string& what, const std::string& trouble) {
    std::fprintf(stderr, "quillory: EGL: %s: %s\n", what.c_str(), trouble.c_str());
    g_noConfiguration = true;
    return FALSE;
}

} // namespace

BOOL InitEGL(HWND window) {
    // Colour 5-6-5 with a 16-bit depth buffer; the window system decides the surface type.
    // clang-format off
    const EGLint attributes[] = {
        EGL_RED_SIZE,     5,
        EGL_GREEN_SIZE,   6,
        EGL_BLUE_SIZE,    5,
        EGL_ALPHA_SIZE,   EGL_DONT_CARE,
        EGL_DEPTH_SIZE,   16,
        EGL_STENCIL_SIZE, 1, // the reflection is masked by the stencil: a first match may have none
        EGL_SURFACE_TYPE, EglSurfaceType(),
        EGL_NONE,
    };
    // clang-format on

    ReleaseEarlierContext();
    g_noConfiguration = false;

    // The error is read once for each check; the message reads it again only to name it, so a
    // second read would find EGL_SUCCESS: keep the first.
    EGLint error = EGL_SUCCESS;
    auto failed = [&error]() { return (error = eglGetError()) != EGL_SUCCESS; };
    auto report = [&error](const char* call) { return Fail(call, error); };

    g_eglDisplay = eglGetPlatformDisplay(EglPlatform(), EglNativeDisplay(), nullptr);
    if (g_eglDisplay == EGL_NO_DISPLAY)
        return Fail("eglGetPlatformDisplay");
    if (failed())
        return report("eglGetPlatformDisplay");

    EGLint major = 0, minor = 0;
    eglInitialize(g_eglDisplay, &major, &minor);
    if (failed()) {
        // Mesa cannot initialise a display that offers it no configuration at all.
        if (std::string trouble = EglConfigurationTrouble(); !trouble.empty()) {
            char what[64];
            std::snprintf(what, sizeof what, "eglInitialize failed (%s, 0x%04X)",
                          EglErrorName(error), error);
            return FailForTheDisplay(what, trouble);
        }
        return report("eglInitialize");
    }
    g_owned.display = g_eglDisplay;

    // Only the result decides, as on the handset; but a call that succeeds with no
    // configuration would leave `config` unset, so it fails too.
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (eglChooseConfig(g_eglDisplay, attributes, &config, 1, &count) == EGL_FALSE)
        return Fail("eglChooseConfig");
    if (count < 1) {
        std::string trouble = EglConfigurationTrouble();
        return FailForTheDisplay(
            "no configuration matches RGB565 with a 16-bit depth buffer and a stencil buffer",
            trouble.empty() ? EglAdvice() : trouble);
    }

    if (g_sizesAsked)
        config = AskedConfig(g_eglDisplay, attributes, config);

    g_eglContext = eglCreateContext(g_eglDisplay, config, EGL_NO_CONTEXT, nullptr);
    if (g_eglContext != EGL_NO_CONTEXT)
        g_owned = {g_eglDisplay, g_eglContext, EGL_NO_SURFACE};
    if (g_eglContext == EGL_NO_CONTEXT)
        return Fail("eglCreateContext");
    if (failed())
        return report("eglCreateContext");

    g_eglSurface = EglCreateWindowSurface(g_eglDisplay, config, window);
    if (g_eglSurface != EGL_NO_SURFACE)
        g_owned.surface = g_eglSurface;
    if (g_eglSurface == EGL_NO_SURFACE)
        return Fail("eglCreateWindowSurface");
    if (failed())
        return report("eglCreateWindowSurface");

    eglMakeCurrent(g_eglDisplay, g_eglSurface, g_eglSurface, g_eglContext);
    if (failed())
        return report("eglMakeCurrent");
    return TRUE;
}

EGLBoolean SwapEGL() {
    return eglSwapBuffers(g_eglDisplay, g_eglSurface);
}

void DestroyEGL() {
    // Once released (a demo may let go of EGL itself), the launcher's own release at its end
    // finds nothing left to tear down.
    if (g_owned.display == EGL_NO_DISPLAY)
        return;
    eglMakeCurrent(g_eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(g_eglDisplay, g_eglContext);
    eglDestroySurface(g_eglDisplay, g_eglSurface);
    eglTerminate(g_eglDisplay);
    g_owned = OwnedEgl{};
}

bool EglDisplayGivesNoConfiguration() {
    return g_noConfiguration;
}

void SendEglFailuresTo(EglFailureSink sink) {
    g_failureSink = sink;
}

void AskForEglConfig(const EglConfigSizes* sizes) {
    g_sizesAsked = sizes != nullptr;
    g_sizes = sizes ? *sizes : EglConfigSizes{};
}
