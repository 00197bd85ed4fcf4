// Headless back end: no window system. The dialog is a record with a real size, and its EGL
// surface is an off-screen pbuffer of that size on Mesa's surfaceless platform.
// What it cannot do: show anything, or deliver input; a modal loop ends at once.
#include "platform/backend.h"
#include "platform/system.h"

#include <EGL/eglext.h>

#include <cstdlib>

namespace {

bool Open(std::string&) {
    // A window system offers 8-bit channels; without this the off-screen configuration would
    // be 10-bit and its frames would differ from the same frames rendered in a window.
    setenv("allow_rgb10_configs", "false", 0);
    // Mesa announces such overrides on standard error; keep the program's output its own.
    setenv("MESA_DEBUG", "silent", 0);
    return true;
}

void Close() {}
bool CreateWindow(HWND) {
    return true;
}
void DestroyWindow(HWND) {}
void PlaceWindow(HWND) {}
void SetIcons(HWND) {}
bool GetMessage(HWND, MSG&) {
    return false;
}
void ShowMessageBox(HWND, const std::u16string&, const std::u16string&) {}
// A caught signal is the one request that reaches a run off screen.
WindowRequest PollRequests() {
    return InterruptSignal() != 0 ? WindowRequest::Close : WindowRequest::Continue;
}
WindowRequest ShowDialogAgain(HWND) {
    return WindowRequest::Continue;
}
void PaintStatusLine(HWND) {}
void PaintControl(HWND, WORD) {}
void PaintPreview(HWND) {}
// Off screen nobody can look at the frame, nor press a key: nothing waits.
WindowRequest HoldFrame(HWND, const std::u16string&) {
    return WindowRequest::Continue;
}
void* NativeDisplay() {
    return EGL_DEFAULT_DISPLAY;
}

EGLSurface CreateSurface(EGLDisplay display, EGLConfig config, HWND window) {
    if (window == nullptr)
        return EGL_NO_SURFACE;
    const EGLint attributes[] = {EGL_WIDTH, window->width, EGL_HEIGHT, window->height, EGL_NONE};
    return eglCreatePbufferSurface(display, config, attributes);
}

const WindowBackend kHeadless = {
    .name = "headless",
    .open = Open,
    .close = Close,
    .createWindow = CreateWindow,
    .destroyWindow = DestroyWindow,
    .placeWindow = PlaceWindow,
    .setIcons = SetIcons,
    .getMessage = GetMessage,
    .showMessageBox = ShowMessageBox,
    .pollRequests = PollRequests,
    .showDialogAgain = ShowDialogAgain,
    .paintStatusLine = PaintStatusLine,
    .paintControl = PaintControl,
    .paintPreview = PaintPreview,
    .holdFrame = HoldFrame,
    .eglPlatform = EGL_PLATFORM_SURFACELESS_MESA,
    .eglNativeDisplay = NativeDisplay,
    .eglSurfaceType = EGL_PBUFFER_BIT,
    .createEglSurface = CreateSurface,
    .eglConfigurationTrouble = nullptr,
    // A pbuffer has nothing to show, so presenting it draws nothing: Mesa would keep queueing.
    .presentQueuesFrame = true,
};

} // namespace

const WindowBackend& HeadlessBackend() {
    return kHeadless;
}
