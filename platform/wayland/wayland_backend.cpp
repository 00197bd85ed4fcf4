// Wayland back end: the dialog is an xdg toplevel of the program's size, its face painted into
// shared memory, and every EGL window surface lives in a subsurface (through wl_egl_window) that
// covers it. Pointer and keyboard come from the seat, keys read with xkbcommon.
// What it cannot do: place the window or give it an icon (the compositor decides both), or follow
// a compositor that asks for another size (the dialog keeps the size the program gave it).
#include "platform/wayland/wayland_internal.h"

#include "platform/dialog_look.h"
#include "platform/ending.h"
#include "platform/key_symbols.h"
#include "platform/system.h"
#include "platform/wide.h"

#include <EGL/eglext.h>
#include <wayland-egl.h>
#include <xdg-shell-client-protocol.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

namespace wayland {

WaylandState g_wl;

namespace {

// What libwayland would print on its own (a socket that cannot be reached, say), kept for the
// program's own message.
std::string g_libraryLog;

void KeepLibraryLog(const char* format, va_list args) {
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    std::string_view text = line;
    while (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    // It may quote the socket's name.
    g_libraryLog = EscapeControls(text);
}

// Without its compositor the program has nowhere to draw and nothing to wait for: it ends at
// once, whichever thread noticed first. Nothing may wait on the dead connection, so nothing is
// closed down in order; the ending hooks finish what is in hand.
[[noreturn]] void CompositorLost(const std::string& name) {
    EndProgramNow("quillory: lost the connection to the Wayland compositor " + name +
                  "; start the program again under a running compositor, or with --headless");
}

// ---- shared-memory buffers ----------------------------------------------------------------

void BufferReleased(void* data, wl_buffer*) {
    static_cast<ShmBuffer*>(data)->busy = false;
}
const wl_buffer_listener kBufferListener = {BufferReleased};

void DestroyBuffer(ShmBuffer* buffer) {
    if (buffer->buffer && !g_wl.lost)
        wl_buffer_destroy(buffer->buffer);
    if (buffer->pixels)
        munmap(buffer->pixels, buffer->bytes);
    delete buffer;
}

ShmBuffer* NewBuffer(int width, int height) {
    // A dialog is at most the largest screen the program takes; anything beyond is a mistake.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return nullptr;
    std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
    int fd = memfd_create("quillory-window", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    void* pixels = MAP_FAILED;
    if (ftruncate(fd, static_cast<off_t>(bytes)) == 0)
        pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    auto* buffer = new ShmBuffer;
    buffer->pixels = static_cast<std::uint32_t*>(pixels);
    buffer->width = width;
    buffer->height = height;
    buffer->bytes = bytes;
    wl_shm_pool* pool = wl_shm_create_pool(g_wl.shm, fd, static_cast<std::int32_t>(bytes));
    buffer->buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(buffer->buffer, &kBufferListener, buffer);
    return buffer;
}

// ---- toplevels ----------------------------------------------------------------------------

void SurfaceConfigured(void* data, xdg_surface* surface, std::uint32_t serial) {
    auto* top = static_cast<Toplevel*>(data);
    xdg_surface_ack_configure(surface, serial);
    bool first = !top->configured;
    top->configured = true;
    if (!first)
        return;
    for (HWND window : g_wl.windows)
        if (&NativeOf(window)->top == top)
            PaintDialog(window);
}
const xdg_surface_listener kSurfaceListener = {SurfaceConfigured};

// The compositor's size is not taken: the dialog keeps the one the program gave it.
void ToplevelConfigured(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}
void ToplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void ToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
void ToplevelClosed(void* data, xdg_toplevel*) {
    auto* top = static_cast<Toplevel*>(data);
    top->closeAsked = true;
    if (top == g_wl.box) {
        g_wl.boxDone = true;
        return;
    }
    for (HWND window : g_wl.windows)
        if (&NativeOf(window)->top == top && !g_wl.box)
            g_wl.messages.push_back(MSG{window, WM_CLOSE, 0, 0, 0, {}});
}
const xdg_toplevel_listener kToplevelListener = {ToplevelConfigured, ToplevelClosed, ToplevelBounds,
                                                 ToplevelCapabilities};

// ---- the seat -----------------------------------------------------------------------------

WPARAM KeyFlags() {
    WPARAM flags = MK_LBUTTON;
    if (g_wl.keyState && xkb_state_mod_name_is_active(g_wl.keyState, XKB_MOD_NAME_SHIFT,
                                                      XKB_STATE_MODS_EFFECTIVE) > 0)
        flags |= MK_SHIFT;
    if (g_wl.keyState && xkb_state_mod_name_is_active(g_wl.keyState, XKB_MOD_NAME_CTRL,
                                                      XKB_STATE_MODS_EFFECTIVE) > 0)
        flags |= MK_CONTROL;
    return flags;
}

LPARAM PointParam(int x, int y) {
    return static_cast<LPARAM>((static_cast<DWORD>(y & 0xFFFF) << 16) | (x & 0xFFFF));
}

void PointerEntered(void*, wl_pointer*, std::uint32_t, wl_surface* surface, wl_fixed_t x,
                    wl_fixed_t y) {
    g_wl.pointerSurface = surface;
    g_wl.pointerX = wl_fixed_to_int(x);
    g_wl.pointerY = wl_fixed_to_int(y);
}

void PointerLeft(void*, wl_pointer*, std::uint32_t time, wl_surface* surface) {
    g_wl.pointerSurface = nullptr;
    HWND window = g_wl.box ? nullptr : DialogOfSurface(surface);
    if (window)
        g_wl.messages.push_back(MSG{window, WM_MOUSELEAVE, 0, 0, time, {}});
}

void PointerMoved(void*, wl_pointer*, std::uint32_t time, wl_fixed_t fx, wl_fixed_t fy) {
    int x = g_wl.pointerX = wl_fixed_to_int(fx);
    int y = g_wl.pointerY = wl_fixed_to_int(fy);
    HWND window = g_wl.box ? nullptr : DialogOfSurface(g_wl.pointerSurface);
    if (!window)
        return;
    WaylandWindow* native = NativeOf(window);
    if (DragHeldButton(*window, native->held, x, y))
        PaintDialog(window);
    // Only where the pointer is now matters: a move right behind another replaces it.
    if (!g_wl.messages.empty() && g_wl.messages.back().message == WM_MOUSEMOVE &&
        g_wl.messages.back().hwnd == window)
        g_wl.messages.pop_back();
    g_wl.messages.push_back(MSG{window,
                                WM_MOUSEMOVE,
                                KeyFlags() & ~MK_LBUTTON,
                                PointParam(x, y),
                                time,
                                {window->x + x, window->y + y}});
}

void PointerButton(void*, wl_pointer*, std::uint32_t, std::uint32_t time, std::uint32_t button,
                   std::uint32_t state) {
    if (g_wl.box) {
        if (g_wl.pointerSurface == g_wl.box->surface && state == WL_POINTER_BUTTON_STATE_PRESSED)
            g_wl.boxDone = true;
        return;
    }
    HWND window = DialogOfSurface(g_wl.pointerSurface);
    if (g_wl.holding) {
        if (window == g_wl.holding && state == WL_POINTER_BUTTON_STATE_PRESSED)
            g_wl.holdAnswered = true;
        return;
    }
    if (!window || button != BTN_LEFT)
        return;
    WaylandWindow* native = NativeOf(window);
    int x = g_wl.pointerX, y = g_wl.pointerY;
    MSG message{};
    if (state == WL_POINTER_BUTTON_STATE_PRESSED) {
        if (!PressMessage(window, native->held, x, y, KeyFlags(), message)) {
            if (native->held.id != 0)
                PaintDialog(window);
            return;
        }
    } else {
        WORD held = native->held.id;
        bool clicked = ReleaseMessage(window, native->held, x, y, message);
        if (held != 0)
            PaintDialog(window);
        if (!clicked)
            return;
    }
    message.time = time;
    message.pt = {window->x + x, window->y + y};
    g_wl.messages.push_back(message);
}

void PointerAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, std::uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
void PointerAxisValue120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
const wl_pointer_listener kPointerListener = {
    PointerEntered, PointerLeft,       PointerMoved,    PointerButton,       PointerAxis,
    PointerFrame,   PointerAxisSource, PointerAxisStop, PointerAxisDiscrete, PointerAxisValue120};

void ForgetKeymap() {
    if (g_wl.keyState)
        xkb_state_unref(g_wl.keyState);
    if (g_wl.keymap)
        xkb_keymap_unref(g_wl.keymap);
    g_wl.keyState = nullptr;
    g_wl.keymap = nullptr;
}

// The compositor hands the keymap over as text in a file; a keyboard of its own (a tool typing
// keys) may bring another at any time.
void KeymapGiven(void*, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
    ForgetKeymap();
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0 && size <= (64u << 20)) {
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED) {
            g_wl.keymap =
                xkb_keymap_new_from_buffer(g_wl.xkb, static_cast<const char*>(text),
                                           strnlen(static_cast<const char*>(text), size),
                                           XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
            munmap(text, size);
        }
    }
    close(fd);
    if (g_wl.keymap)
        g_wl.keyState = xkb_state_new(g_wl.keymap);
}

void KeyboardEntered(void*, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*) {
    g_wl.keyboardSurface = surface;
}
void KeyboardLeft(void*, wl_keyboard*, std::uint32_t, wl_surface*) {
    g_wl.keyboardSurface = nullptr;
}

void KeyChanged(void*, wl_keyboard*, std::uint32_t, std::uint32_t time, std::uint32_t key,
                std::uint32_t state) {
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED || !g_wl.keymap)
        return;
    if (g_wl.box) {
        if (g_wl.keyboardSurface == g_wl.box->surface)
            g_wl.boxDone = true;
        return;
    }
    HWND window = DialogOfSurface(g_wl.keyboardSurface);
    if (!window)
        return;
    // The key's own symbol, whatever the modifiers, as the X11 back end reads it. Evdev codes
    // are the keymap's less 8.
    const xkb_keysym_t* symbols = nullptr;
    int count = xkb_keymap_key_get_syms_by_level(g_wl.keymap, key + 8, 0, 0, &symbols);
    if (g_wl.holding) {
        if (window == g_wl.holding && count > 0 && !IsModifierKeySym(symbols[0]))
            g_wl.holdAnswered = true;
        return;
    }
    WPARAM virtualKey = count > 0 ? VirtualKeyFromKeySym(symbols[0]) : 0;
    if (virtualKey != 0)
        g_wl.messages.push_back(MSG{window, WM_KEYDOWN, virtualKey, 1, time, {}});
}

void ModifiersChanged(void*, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                      std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
    if (g_wl.keyState)
        xkb_state_update_mask(g_wl.keyState, depressed, latched, locked, 0, 0, group);
}
void RepeatGiven(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
const wl_keyboard_listener kKeyboardListener = {KeymapGiven, KeyboardEntered,  KeyboardLeft,
                                                KeyChanged,  ModifiersChanged, RepeatGiven};

void SeatCapabilities(void*, wl_seat* seat, std::uint32_t capabilities) {
    bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    if (pointer && !g_wl.pointer) {
        g_wl.pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(g_wl.pointer, &kPointerListener, nullptr);
    } else if (!pointer && g_wl.pointer) {
        wl_pointer_release(g_wl.pointer);
        g_wl.pointer = nullptr;
        g_wl.pointerSurface = nullptr;
    }
    if (keyboard && !g_wl.keyboard) {
        g_wl.keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(g_wl.keyboard, &kKeyboardListener, nullptr);
    } else if (!keyboard && g_wl.keyboard) {
        wl_keyboard_release(g_wl.keyboard);
        g_wl.keyboard = nullptr;
        g_wl.keyboardSurface = nullptr;
    }
}
void SeatNamed(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {SeatCapabilities, SeatNamed};

// ---- the connection -----------------------------------------------------------------------

void Pinged(void*, xdg_wm_base* base, std::uint32_t serial) {
    xdg_wm_base_pong(base, serial);
}
const xdg_wm_base_listener kWmBaseListener = {Pinged};

template <typename T>
T* Bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface,
        std::uint32_t offered, std::uint32_t wanted) {
    return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

void GlobalAdded(void*, wl_registry* registry, std::uint32_t name, const char* interface,
                 std::uint32_t version) {
    std::string_view kind = interface;
    if (kind == wl_compositor_interface.name && !g_wl.compositor) {
        g_wl.compositor = Bind<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
    } else if (kind == wl_subcompositor_interface.name && !g_wl.subcompositor) {
        g_wl.subcompositor =
            Bind<wl_subcompositor>(registry, name, &wl_subcompositor_interface, version, 1);
    } else if (kind == wl_shm_interface.name && !g_wl.shm) {
        g_wl.shm = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
    } else if (kind == xdg_wm_base_interface.name && !g_wl.wmBase) {
        g_wl.wmBase = Bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, 1);
        xdg_wm_base_add_listener(g_wl.wmBase, &kWmBaseListener, nullptr);
    } else if (kind == wl_seat_interface.name && !g_wl.seat) {
        g_wl.seat = Bind<wl_seat>(registry, name, &wl_seat_interface, version, 5);
        wl_seat_add_listener(g_wl.seat, &kSeatListener, nullptr);
    }
}
void GlobalRemoved(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {GlobalAdded, GlobalRemoved};

// As messages print it: the variable may hold any bytes.
std::string SocketName() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return name && *name ? EscapeControls(name) : "wayland-0";
}

void Close();

bool Open(std::string& error) {
    g_libraryLog.clear();
    wl_log_set_handler_client(KeepLibraryLog);
    std::string name = SocketName();
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        error = "Wayland: cannot connect to the compositor " + name;
        if (!g_libraryLog.empty())
            error += " (" + g_libraryLog + ")";
        return false;
    }
    g_wl = WaylandState{};
    g_wl.display = display;
    g_wl.displayName = name;
    g_wl.xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    g_wl.registry = wl_display_get_registry(display);
    wl_registry_add_listener(g_wl.registry, &kRegistryListener, nullptr);
    // The globals, then the seat's capabilities.
    if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0) {
        error = "Wayland: the compositor " + name + " ended the connection at once";
        Close();
        return false;
    }
    const char* missing = !g_wl.compositor      ? "wl_compositor"
                          : !g_wl.subcompositor ? "wl_subcompositor"
                          : !g_wl.shm           ? "wl_shm"
                          : !g_wl.wmBase        ? "xdg_wm_base (xdg-shell)"
                                                : nullptr;
    if (missing) {
        error = std::string("Wayland: the compositor ") + name + " offers no " + missing +
                ", which the window needs";
        Close();
        return false;
    }
    // Mesa waits in a swap for a buffer to come back on an event queue of its own, which this
    // back end never reads.
    StartConnectionWatch(g_wl.watchdog, wl_display_get_fd(g_wl.display), CompositorLost,
                         g_wl.displayName);

    // As for X11: frames as 8-bit channels, Mesa quiet, no shader cache thread to wait for.
    setenv("allow_rgb10_configs", "false", 0);
    setenv("MESA_DEBUG", "silent", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    // A swap does not wait for the compositor's next repaint: frames come as fast as they are
    // drawn, as on the X11 window.
    setenv("vblank_mode", "0", 0);
    return true;
}

void DestroyLayer(const SurfaceLayer& layer) {
    if (layer.eglWindow)
        wl_egl_window_destroy(layer.eglWindow);
    if (!g_wl.lost) {
        wl_subsurface_destroy(layer.subsurface);
        wl_surface_destroy(layer.surface);
    }
}

void Close() {
    if (!g_wl.display)
        return;
    StopConnectionWatch(g_wl.watchdog);
    ForgetKeymap();
    paint::ReleaseFont();
    if (!g_wl.lost) {
        if (g_wl.pointer)
            wl_pointer_release(g_wl.pointer);
        if (g_wl.keyboard)
            wl_keyboard_release(g_wl.keyboard);
        if (g_wl.seat)
            wl_seat_destroy(g_wl.seat);
        if (g_wl.wmBase)
            xdg_wm_base_destroy(g_wl.wmBase);
        if (g_wl.shm)
            wl_shm_destroy(g_wl.shm);
        if (g_wl.subcompositor)
            wl_subcompositor_destroy(g_wl.subcompositor);
        if (g_wl.compositor)
            wl_compositor_destroy(g_wl.compositor);
        if (g_wl.registry)
            wl_registry_destroy(g_wl.registry);
        wl_display_flush(g_wl.display);
    }
    if (g_wl.xkb)
        xkb_context_unref(g_wl.xkb);
    wl_display_disconnect(g_wl.display);
    g_wl = WaylandState{};
}

// ---- windows ------------------------------------------------------------------------------

bool CreateWindow(HWND window) {
    if (g_wl.lost)
        return false;
    auto* native = new WaylandWindow;
    window->native = native;
    g_wl.windows.push_back(window);
    if (window->visible &&
        !OpenToplevel(native->top, window->caption, window->width, window->height, nullptr)) {
        g_wl.windows.pop_back();
        delete native;
        window->native = nullptr;
        return false;
    }
    return true;
}

void DestroyWindow(HWND window) {
    WaylandWindow* native = NativeOf(window);
    if (!native)
        return;
    // EGL has been let go of by now (the dialog calls DestroyEGL first).
    for (const SurfaceLayer& layer : native->layers)
        DestroyLayer(layer);
    CloseToplevel(native->top);
    if (!g_wl.lost)
        wl_display_flush(g_wl.display);
    std::erase(g_wl.windows, window);
    std::erase_if(g_wl.messages, [window](const MSG& m) { return m.hwnd == window; });
    delete native;
    window->native = nullptr;
}

void PlaceWindow(HWND window) {
    WaylandWindow* native = NativeOf(window);
    if (!native || g_wl.lost)
        return;
    if (!window->visible) {
        // Unmapped: it is made anew, with the compositor's configure, when it shows again.
        CloseToplevel(native->top);
        wl_display_flush(g_wl.display);
        return;
    }
    if (!native->top.surface) {
        OpenToplevel(native->top, window->caption, window->width, window->height, nullptr);
        return;
    }
    int width = std::max(1, window->width), height = std::max(1, window->height);
    xdg_toplevel_set_min_size(native->top.toplevel, width, height);
    xdg_toplevel_set_max_size(native->top.toplevel, width, height);
    for (const SurfaceLayer& layer : native->layers)
        if (layer.eglWindow)
            wl_egl_window_resize(layer.eglWindow, width, height, 0, 0);
    PaintDialog(window);
}

// The core protocol carries no icon; the compositor shows its own.
void SetIcons(HWND) {}

bool GetMessage(HWND window, MSG& message) {
    for (;;) {
        WaylandWindow* native = NativeOf(window);
        if (!native || !native->top.surface || g_wl.lost || InterruptSignal() != 0)
            return false;
        auto mine = std::find_if(g_wl.messages.begin(), g_wl.messages.end(),
                                 [window](const MSG& m) { return m.hwnd == window; });
        if (mine != g_wl.messages.end()) {
            message = *mine;
            g_wl.messages.erase(mine);
            return true;
        }
        DispatchEvents(true);
    }
}

void ShowMessageBox(HWND owner, const std::u16string& caption, const std::u16string& text) {
    if (g_wl.lost)
        return;
    if (!NativeOf(owner))
        owner = g_wl.windows.empty() ? nullptr : g_wl.windows.back();
    if (!owner || !NativeOf(owner)->top.surface)
        return;
    RunMessageBox(owner, caption, text);
}

void* NativeDisplay() {
    return g_wl.display;
}

// Frames are drawn on the dialog without its messages being read: what it would not have seen is
// dropped, so a click made meanwhile does not act afterwards. The window's close, and Escape, are
// requests to stop.
WindowRequest PollRequests() {
    DispatchEvents(false);
    WindowRequest result = WindowRequest::Continue;
    for (const MSG& message : g_wl.messages) {
        if (message.message == WM_CLOSE)
            result = WindowRequest::Close;
        else if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE &&
                 result == WindowRequest::Continue)
            result = WindowRequest::Stop;
    }
    g_wl.messages.clear();
    // A button pressed while frames were drawn and let go afterwards does not click.
    for (HWND window : g_wl.windows)
        NativeOf(window)->held = HeldButton{};
    return result;
}

// Input that reached the compositor while frames were drawn is dropped too: the round trip brings
// all of it in before the dialog reads its messages again. The surfaces' layers are emptied, not
// destroyed (the surface stays EGL's until the next InitEGL), so the dialog shows through.
WindowRequest ShowDialogAgain(HWND window) {
    if (g_wl.lost)
        return WindowRequest::Close;
    RoundTrip();
    WindowRequest result = PollRequests();
    WaylandWindow* native = NativeOf(window);
    if (native && native->top.surface) {
        for (const SurfaceLayer& layer : native->layers) {
            wl_surface_attach(layer.surface, nullptr, 0, 0);
            wl_surface_commit(layer.surface);
        }
        PaintDialog(window);
        wl_display_flush(g_wl.display);
        // The pointer's moves while the frames were drawn were dropped with the rest: the dialog
        // hears where it is now, as if it had just moved there.
        if (g_wl.pointerSurface == native->top.surface)
            g_wl.messages.push_back(MSG{window,
                                        WM_MOUSEMOVE,
                                        KeyFlags() & ~MK_LBUTTON,
                                        PointParam(g_wl.pointerX, g_wl.pointerY),
                                        0,
                                        {window->x + g_wl.pointerX, window->y + g_wl.pointerY}});
    }
    return result;
}

// The hint stands in a subsurface of its own over the foot of the frame: the frame's surface
// belongs to EGL. Like the frame's, it takes no input.
struct HintLayer {
    wl_surface* surface = nullptr;
    wl_subsurface* subsurface = nullptr;
    ShmBuffer* buffer = nullptr;
};

HintLayer ShowHint(HWND window, WaylandWindow& native, const std::u16string& hint) {
    HintLayer layer;
    HintPlaces places = PlaceHint(window->width, window->height, paint::LineHeight());
    int width = places.strip.right - places.strip.left;
    int height = places.strip.bottom - places.strip.top;
    layer.buffer = NewBuffer(width, height);
    if (!layer.buffer)
        return layer;
    paint::Fill(*layer.buffer, {0, 0, width, height}, kHintFaceColour);
    paint::Text(*layer.buffer, places.textX, places.textTop - places.strip.top, hint,
                kHintTextColour, kHintFaceColour);
    layer.surface = wl_compositor_create_surface(g_wl.compositor);
    wl_region* nothing = wl_compositor_create_region(g_wl.compositor);
    wl_surface_set_input_region(layer.surface, nothing);
    wl_region_destroy(nothing);
    // A new subsurface stands above its siblings: above the frame's.
    layer.subsurface =
        wl_subcompositor_get_subsurface(g_wl.subcompositor, layer.surface, native.top.surface);
    wl_subsurface_set_position(layer.subsurface, places.strip.left, places.strip.top);
    wl_subsurface_set_desync(layer.subsurface);
    wl_surface_attach(layer.surface, layer.buffer->buffer, 0, 0);
    wl_surface_damage(layer.surface, 0, 0, width, height);
    wl_surface_commit(layer.surface);
    wl_surface_commit(native.top.surface);
    wl_display_flush(g_wl.display);
    return layer;
}

void HideHint(const HintLayer& layer) {
    if (layer.surface && !g_wl.lost) {
        wl_subsurface_destroy(layer.subsurface);
        wl_surface_destroy(layer.surface);
    }
    if (layer.buffer)
        DestroyBuffer(layer.buffer);
    if (!g_wl.lost)
        wl_display_flush(g_wl.display);
}

WindowRequest HoldFrame(HWND window, const std::u16string& hint) {
    if (g_wl.lost)
        return WindowRequest::Close;
    // What was typed or clicked while the frames were drawn is not the answer to the hint.
    RoundTrip();
    WindowRequest result = PollRequests();
    WaylandWindow* native = NativeOf(window);
    if (result == WindowRequest::Close || !native || !native->top.surface)
        return WindowRequest::Close;

    HintLayer layer = ShowHint(window, *native, hint);
    g_wl.holding = window;
    g_wl.holdAnswered = false;
    for (;;) {
        DispatchEvents(false);
        bool closed =
            std::any_of(g_wl.messages.begin(), g_wl.messages.end(), [window](const MSG& m) {
                return m.hwnd == window && m.message == WM_CLOSE;
            });
        if (closed || g_wl.lost || InterruptSignal() != 0) {
            result = WindowRequest::Close;
            break;
        }
        if (g_wl.holdAnswered)
            break;
        // A caught signal may be delivered to another of the process's threads: the wait looks
        // for it now and then.
        pollfd connection{wl_display_get_fd(g_wl.display), POLLIN, 0};
        poll(&connection, 1, 250);
    }
    g_wl.holding = nullptr;
    HideHint(layer);
    return result;
}

// The layers EGL has released: after DestroyEGL terminated the display, or the runner let go of
// the earlier context, each old surface is gone and its layer can go too.
void ReleaseStaleLayers(WaylandWindow& native) {
    std::erase_if(native.layers, [](const SurfaceLayer& layer) {
        EGLint width = 0;
        if (eglQuerySurface(layer.display, layer.eglSurface, EGL_WIDTH, &width))
            return false;
        DestroyLayer(layer);
        return true;
    });
}

// Each InitEGL asks for a new surface on the same dialog: each gets a subsurface of its own over
// the whole dialog, newest on top, which takes no input (the dialog under it reads the pointer).
EGLSurface CreateSurface(EGLDisplay display, EGLConfig config, HWND window) {
    WaylandWindow* native = NativeOf(window);
    if (!native || !native->top.surface || g_wl.lost)
        return eglCreateWindowSurface(display, config, 0, nullptr);
    ReleaseStaleLayers(*native);

    SurfaceLayer layer;
    layer.surface = wl_compositor_create_surface(g_wl.compositor);
    wl_region* nothing = wl_compositor_create_region(g_wl.compositor);
    wl_surface_set_input_region(layer.surface, nothing);
    wl_region_destroy(nothing);
    layer.subsurface =
        wl_subcompositor_get_subsurface(g_wl.subcompositor, layer.surface, native->top.surface);
    wl_subsurface_set_position(layer.subsurface, 0, 0);
    // Frames show as they are swapped, not when the dialog next changes.
    wl_subsurface_set_desync(layer.subsurface);
    wl_surface_commit(native->top.surface);
    layer.eglWindow = wl_egl_window_create(layer.surface, std::max(1, window->width),
                                           std::max(1, window->height));
    layer.display = display;
    layer.eglSurface = eglCreateWindowSurface(
        display, config, reinterpret_cast<EGLNativeWindowType>(layer.eglWindow), nullptr);
    if (layer.eglSurface == EGL_NO_SURFACE) {
        // Only Wayland calls from here on, so EGL's error stays for the caller to read.
        DestroyLayer(layer);
        wl_display_flush(g_wl.display);
        return EGL_NO_SURFACE;
    }
    native->layers.push_back(layer);
    return layer.eglSurface;
}

const WindowBackend kWayland = {
    .name = "wayland",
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
    .eglPlatform = EGL_PLATFORM_WAYLAND_KHR,
    .eglNativeDisplay = NativeDisplay,
    .eglSurfaceType = EGL_WINDOW_BIT,
    .createEglSurface = CreateSurface,
    .eglConfigurationTrouble = nullptr,
    // Swapping a window surface draws the frame before it is handed to the compositor.
    .presentQueuesFrame = false,
};

} // namespace

HWND DialogOfSurface(const wl_surface* surface) {
    if (!surface)
        return nullptr;
    for (HWND dialog : g_wl.windows)
        if (NativeOf(dialog)->top.surface == surface)
            return dialog;
    return nullptr;
}

void DispatchEvents(bool wait) {
    wl_display* display = g_wl.display;
    if (g_wl.lost || !display)
        return;
    auto lost = [] {
        g_wl.lost = true;
        CompositorLost(g_wl.displayName);
    };
    while (wl_display_prepare_read(display) != 0)
        if (wl_display_dispatch_pending(display) < 0)
            lost();
    // What is still unsent goes now; a full socket is waited out below.
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display);
        lost();
    }
    pollfd connection{wl_display_get_fd(display), POLLIN, 0};
    int ready = 0;
    for (;;) {
        ready = poll(&connection, 1, wait ? 250 : 0);
        if (ready > 0 || (ready == 0 && !wait) || (ready < 0 && errno != EINTR))
            break;
        // A caught signal may be delivered to another of the process's threads: the wait looks
        // for it now and then, and the waiting loops end on it.
        if (InterruptSignal() != 0)
            break;
    }
    if (ready > 0) {
        if (wl_display_read_events(display) < 0)
            lost();
    } else {
        wl_display_cancel_read(display);
    }
    if (wl_display_dispatch_pending(display) < 0)
        lost();
}

void RoundTrip() {
    if (!g_wl.lost && wl_display_roundtrip(g_wl.display) < 0) {
        g_wl.lost = true;
        CompositorLost(g_wl.displayName);
    }
}

bool OpenToplevel(Toplevel& top, std::u16string_view title, int width, int height,
                  xdg_toplevel* parent) {
    top.configured = false;
    top.closeAsked = false;
    top.surface = wl_compositor_create_surface(g_wl.compositor);
    top.xdgSurface = xdg_wm_base_get_xdg_surface(g_wl.wmBase, top.surface);
    xdg_surface_add_listener(top.xdgSurface, &kSurfaceListener, &top);
    top.toplevel = xdg_surface_get_toplevel(top.xdgSurface);
    xdg_toplevel_add_listener(top.toplevel, &kToplevelListener, &top);
    xdg_toplevel_set_title(top.toplevel, WideToUtf8(std::u16string(title)).c_str());
    xdg_toplevel_set_app_id(top.toplevel, "quillory");
    if (parent)
        xdg_toplevel_set_parent(top.toplevel, parent);
    // A fixed size: tiling compositors float such a window rather than stretch it.
    xdg_toplevel_set_min_size(top.toplevel, std::max(1, width), std::max(1, height));
    xdg_toplevel_set_max_size(top.toplevel, std::max(1, width), std::max(1, height));
    wl_surface_commit(top.surface);
    // The first configure comes before the first buffer may be attached.
    while (!top.configured && !g_wl.lost && InterruptSignal() == 0)
        DispatchEvents(true);
    return top.configured;
}

void CloseToplevel(Toplevel& top) {
    if (!g_wl.lost && top.surface) {
        xdg_toplevel_destroy(top.toplevel);
        xdg_surface_destroy(top.xdgSurface);
        wl_surface_destroy(top.surface);
    }
    for (ShmBuffer* buffer : top.buffers)
        DestroyBuffer(buffer);
    if (g_wl.pointerSurface == top.surface)
        g_wl.pointerSurface = nullptr;
    if (g_wl.keyboardSurface == top.surface)
        g_wl.keyboardSurface = nullptr;
    top = Toplevel{};
}

ShmBuffer* FreeBuffer(Toplevel& top, int width, int height) {
    std::erase_if(top.buffers, [&](ShmBuffer* buffer) {
        if (buffer->busy || (buffer->width == width && buffer->height == height))
            return false;
        DestroyBuffer(buffer);
        return true;
    });
    for (ShmBuffer* buffer : top.buffers)
        if (!buffer->busy && buffer->width == width && buffer->height == height)
            return buffer;
    // The compositor still reads the others: one more, up to a few; past that the oldest is
    // drawn over, which at worst shows a half-drawn face for one repaint.
    constexpr std::size_t kMostBuffers = 3;
    if (top.buffers.size() >= kMostBuffers) {
        for (ShmBuffer* buffer : top.buffers)
            if (buffer->width == width && buffer->height == height)
                return buffer;
        return nullptr;
    }
    ShmBuffer* buffer = NewBuffer(width, height);
    if (buffer)
        top.buffers.push_back(buffer);
    return buffer;
}

void PresentBuffer(Toplevel& top, ShmBuffer& buffer) {
    if (g_wl.lost || !top.surface)
        return;
    wl_surface_attach(top.surface, buffer.buffer, 0, 0);
    wl_surface_damage(top.surface, 0, 0, buffer.width, buffer.height);
    wl_surface_commit(top.surface);
    buffer.busy = true;
    wl_display_flush(g_wl.display);
}

} // namespace wayland

const WindowBackend& WaylandBackend() {
    return wayland::kWayland;
}
