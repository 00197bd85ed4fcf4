// The window back ends: peers behind one small table, chosen once at start-up. Adding a back
// end means one more table; nothing outside platform/ changes.
#pragma once

#include "platform/types.h"
#include "platform/window.h"

#include <EGL/egl.h>
#include <cstdint>
#include <string>
#include <vector>

// A window as the framework keeps it; HWND points at one of these.
struct HWND__ {
    CWnd* owner = nullptr;
    const DialogTemplate* dialog = nullptr;
    std::u16string caption;
    int x = 0, y = 0, width = 0, height = 0;
    bool visible = false;
    bool enableAllControls = false;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    std::u16string statusText; // the status line in the dialog's free area; empty: none
    WORD focusId = 0;          // the control with the keyboard focus; 0: none
    // A picture and its text shown in the free area beside the controls; no pixels: none.
    std::vector<std::uint8_t> previewRgb; // top row first, 3 bytes a pixel
    int previewWidth = 0, previewHeight = 0;
    std::u16string previewText;
    void* native = nullptr; // the back end's own data
};

// A control's rectangle in client pixels (right and bottom exclusive). Edges are converted one by
// one, so controls that touch in dialog units touch in pixels too.
RECT ControlRect(const DialogItemTemplate& item);
bool IsControlEnabled(const HWND__& window, const DialogItemTemplate& item);
// The control under client point (x, y), enabled or not; null over the dialog's own face.
const DialogItemTemplate* ControlAt(const HWND__& window, int x, int y);
// The right and bottom edges of the controls together, in client pixels.
void ControlsExtent(const HWND__& window, int& right, int& bottom);
// Where a preview stands: the free column right of the controls. False when the window leaves
// too little room there for one.
bool PreviewPlace(const HWND__& window, RECT& place);

struct WindowBackend {
    const char* name;
    // Connects to the window system; false with a reason when it cannot.
    bool (*open)(std::string& error);
    void (*close)();
    bool (*createWindow)(HWND window);
    void (*destroyWindow)(HWND window);
    // Position, size or visibility changed.
    void (*placeWindow)(HWND window);
    void (*setIcons)(HWND window);
    // Waits for the next message for the window; false when none can come any more.
    bool (*getMessage)(HWND window, MSG& message);
    void (*showMessageBox)(HWND owner, const std::u16string& caption, const std::u16string& text);
    // Reads, without waiting, what has arrived while the program draws on the window instead of
    // reading its messages. Input is dropped; what is returned says whether a request to stop or
    // to close was among it.
    WindowRequest (*pollRequests)();
    // Drawing has handed the window back to the dialog: everything the window system has received
    // until now is read as pollRequests reads it, and the dialog is drawn again over the last
    // frame.
    WindowRequest (*showDialogAgain)(HWND window);
    // The window's status text changed.
    void (*paintStatusLine)(HWND window);
    // The three below may be null where nothing is drawn or waited for.
    // One control again, as it looks now (its focus changed).
    void (*paintControl)(HWND window, WORD id) = nullptr;
    // The window's preview changed.
    void (*paintPreview)(HWND window) = nullptr;
    // The last frame drawn on the window stays, with `hint` over its foot, until a key or a click
    // (Continue) or the window's close (Close). Input that came before the call is dropped
    // first, as pollRequests drops it. Returns at once where nothing can be seen or typed.
    WindowRequest (*holdFrame)(HWND window, const std::u16string& hint) = nullptr;
    // The EGL platform (eglGetPlatformDisplay) and its native display.
    EGLenum eglPlatform;
    void* (*eglNativeDisplay)();
    EGLint eglSurfaceType;
    EGLSurface (*createEglSurface)(EGLDisplay display, EGLConfig config, HWND window);
    // Why the window system cannot give EGL a configuration to draw with (a screen too shallow),
    // in words for a message; empty when it sees nothing wrong. Null: nothing to say.
    std::string (*eglConfigurationTrouble)();
    // Presenting on this back end's surface only queues the frame: it is finished explicitly,
    // so that a presented frame is a drawn one.
    bool presentQueuesFrame;
};

const WindowBackend& HeadlessBackend();
const WindowBackend& X11Backend();
const WindowBackend& WaylandBackend();
const WindowBackend& CurrentBackend();
