// What the X11 back end's files share: the one connection, its resources, and the native record
// behind each dialog window.
#pragma once

#include "platform/backend.h"
#include "platform/connection_watch.h"
#include "platform/x11/x11_dialog.h"

#include <X11/Xlib.h>

#include <string>
#include <string_view>
#include <vector>

// A child window made for one EGL window surface. It lives until EGL has let go of the surface.
struct SurfaceWindow {
    Window window = 0;
    Colormap colormap = 0; // only when the surface's visual is not the screen's default
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
};

struct X11Window {
    Window window = 0;
    std::vector<SurfaceWindow> surfaceWindows; // oldest first
    HeldButton held;
};

struct X11Colours {
    unsigned long background, face, pressedFace, border, text, disabledFace, disabledBorder,
        disabledText, boxFace, focus, hintFace, hintText;
};

struct X11State {
    Display* display = nullptr;
    std::string displayName; // as messages print it, its control characters escaped
    // Set when the connection breaks; from then on no Xlib call may be made.
    bool lost = false;
    Atom wmProtocols = 0, wmDeleteWindow = 0, netWmName = 0, netWmIcon = 0, utf8String = 0;
    // Null when no core font could be loaded: text is then drawn in the server's default font.
    XFontStruct* font = nullptr;
    GC gc = nullptr;
    X11Colours colours{};
    std::vector<HWND> windows; // dialogs that exist, oldest first
    // Ends the program when the server goes away.
    ConnectionWatch watchdog;
};

extern X11State g_x11;

inline X11Window* NativeOf(HWND window) {
    return window ? static_cast<X11Window*>(window->native) : nullptr;
}
HWND DialogOfWindow(Window window);

// Waits for the next event of the connection; false once the connection is gone.
bool WaitForEvent(XEvent& event);
// Sets the window's title in both the old Latin-1 and the UTF-8 property.
void SetWindowTitle(Window window, std::u16string_view title);

// Core fonts are 8-bit: characters beyond Latin-1 become '?'.
std::string ToLatin1(std::u16string_view text);
void PaintDialog(HWND window);
// A push button drawn in `r` with its caption centred; pressed, it looks pushed in.
void PaintButton(Window window, const RECT& r, const std::string& caption, bool enabled,
                 bool pressed = false);
// One of the dialog's buttons again, as it looks now (held down or not).
void PaintDialogButton(HWND window, WORD id);
void PaintStatusLine(HWND window);
void PaintPreview(HWND window);
// Words of `text` in lines no wider than `width` pixels; a word wider than that stands alone.
// A line feed starts a new line.
std::vector<std::string> WrapText(const std::string& text, int width);
int TextWidth(const std::string& text);
int FontAscent();
int FontDescent();

void RunMessageBox(HWND owner, const std::u16string& caption, const std::u16string& text);
