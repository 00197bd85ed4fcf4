// X11 back end: a real window of the screen's size showing the dialog and its buttons.
#include "platform/backend.h"

namespace {

bool Open(std::string& error) {
    error = "X11: this back end is not built yet";
    return false;
}
void Close() {}
bool CreateWindow(HWND) {
    return false;
}
void DestroyWindow(HWND) {}
void PlaceWindow(HWND) {}
void SetIcons(HWND) {}
bool GetMessage(HWND, MSG&) {
    return false;
}
void ShowMessageBox(HWND, const std::u16string&, const std::u16string&) {}
EGLNativeDisplayType NativeDisplay() {
    return EGL_DEFAULT_DISPLAY;
}
EGLSurface CreateSurface(EGLDisplay, EGLConfig, HWND) {
    return EGL_NO_SURFACE;
}

const WindowBackend kX11 = {
    "x11",    Open,       Close,          CreateWindow,  DestroyWindow,  PlaceWindow,
    SetIcons, GetMessage, ShowMessageBox, NativeDisplay, EGL_WINDOW_BIT, CreateSurface,
};

} // namespace

const WindowBackend& X11Backend() {
    return kX11;
}
