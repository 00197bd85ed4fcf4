// What the Wayland back end's files share: the one connection and the globals it found, the
// seat's pointer and keyboard, and the native record behind each dialog window.
#pragma once

#include "platform/backend.h"
#include "platform/connection_watch.h"
#include "platform/x11/x11_dialog.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <deque>
#include <string>
#include <vector>

struct xdg_wm_base;
struct xdg_surface;
struct xdg_toplevel;
struct wl_egl_window;

// Its own names: the X11 back end has functions of the same names and shapes.
namespace wayland {

// Pixels the compositor reads from shared memory: 0xXXRRGGBB, rows top first, no padding.
struct ShmBuffer {
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    std::size_t bytes = 0;
    bool busy = false; // attached, and not released by the compositor yet
};

// A toplevel surface with its role, and the buffers its face is painted into.
struct Toplevel {
    wl_surface* surface = nullptr;
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    bool configured = false; // the compositor's first configure has been acknowledged
    bool closeAsked = false;
    std::vector<ShmBuffer*> buffers;
};

// A subsurface made for one EGL window surface, over the whole dialog. It lives until EGL has let
// go of the surface.
struct SurfaceLayer {
    wl_surface* surface = nullptr;
    wl_subsurface* subsurface = nullptr;
    wl_egl_window* eglWindow = nullptr;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface eglSurface = EGL_NO_SURFACE;
};

struct WaylandWindow {
    Toplevel top;
    std::vector<SurfaceLayer> layers; // oldest first
    HeldButton held;
};

struct WaylandState {
    wl_display* display = nullptr;
    std::string displayName; // as messages print it, its control characters escaped
    // Set when the connection breaks; from then on no request may be made.
    bool lost = false;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_subcompositor* subcompositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wmBase = nullptr;
    wl_seat* seat = nullptr;
    wl_pointer* pointer = nullptr;
    wl_keyboard* keyboard = nullptr;
    xkb_context* xkb = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* keyState = nullptr;
    // Where the pointer and the keyboard are: a dialog's or a box's surface, or none.
    wl_surface* pointerSurface = nullptr;
    wl_surface* keyboardSurface = nullptr;
    int pointerX = 0, pointerY = 0;
    // The messages input has made, for the dialogs, oldest first.
    std::deque<MSG> messages;
    // An open message box takes the input; the dialogs only repaint meanwhile.
    Toplevel* box = nullptr;
    bool boxDone = false;
    // A dialog holding its last frame takes a key or a press as the answer, and nothing else.
    HWND holding = nullptr;
    bool holdAnswered = false;
    std::vector<HWND> windows; // dialogs that exist, oldest first
    // Ends the program when the compositor goes away.
    ConnectionWatch watchdog;
};

extern WaylandState g_wl;

inline WaylandWindow* NativeOf(HWND window) {
    return window ? static_cast<WaylandWindow*>(window->native) : nullptr;
}
HWND DialogOfSurface(const wl_surface* surface);

// Sends what is queued and handles what has arrived, waiting for it unless `wait` is false; ends
// the program when the compositor has gone.
void DispatchEvents(bool wait);
// Sends everything and handles every answer to it.
void RoundTrip();

// A toplevel with a title and a fixed size, configured and ready for its first buffer.
bool OpenToplevel(Toplevel& top, std::u16string_view title, int width, int height,
                  xdg_toplevel* parent);
void CloseToplevel(Toplevel& top);
// A buffer of this size that the compositor is not reading; null when memory runs out.
ShmBuffer* FreeBuffer(Toplevel& top, int width, int height);
// Shows the buffer as the toplevel's face.
void PresentBuffer(Toplevel& top, ShmBuffer& buffer);

void PaintDialog(HWND window);
void PaintStatusLine(HWND window);
void PaintControl(HWND window, WORD id);
void PaintPreview(HWND window);
void RunMessageBox(HWND owner, const std::u16string& caption, const std::u16string& text);

// Drawing into a buffer: rectangles, push buttons and text in the dialog's font.
namespace paint {
inline constexpr std::uint32_t kBackground = 0xECECEC, kFace = 0xE1E1E1, kPressedFace = 0xB8C8DC,
                               kBorder = 0x707070, kText = 0x000000, kDisabledFace = 0xF4F4F4,
                               kDisabledBorder = 0xC4C4C4, kDisabledText = 0xA0A0A0,
                               kBoxFace = 0xFFFFFF;
void Fill(ShmBuffer& buffer, const RECT& r, std::uint32_t colour);
// Text with its line's top-left corner at (x, y), drawn over a face of the colour `background`.
void Text(ShmBuffer& buffer, int x, int y, std::u16string_view text, std::uint32_t colour,
          std::uint32_t background);
int TextWidth(std::u16string_view text);
int LineHeight();
void Button(ShmBuffer& buffer, const RECT& r, std::u16string_view caption, bool enabled,
            bool pressed);
void ReleaseFont();
} // namespace paint

} // namespace wayland
