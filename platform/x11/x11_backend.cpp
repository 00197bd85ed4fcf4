// X11 back end: the dialog is a real top-level window of the screen's size, its buttons drawn
// with Xlib core fonts, and every EGL window surface lives in a child window that covers the
// client area.
// What it cannot do: draw text beyond Latin-1 (core fonts are 8-bit), or follow a window manager
// that resizes the window (the dialog keeps the size the program gave it).
#include "platform/x11/x11_internal.h"

#include "platform/dialog_look.h"
#include "platform/ending.h"
#include "platform/key_symbols.h"
#include "platform/system.h"
#include "platform/wide.h"
#include "platform/x11/x11_dialog.h"

#include <EGL/eglext.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <unistd.h>

X11State g_x11;

namespace {

// Proportional faces first; the server's built-in "fixed" is always there in practice.
const char* const kFontNames[] = {
    "-*-helvetica-medium-r-normal--12-*-*-*-p-*-iso8859-1",
    "-*-liberation sans-medium-r-normal--12-*-*-*-p-*-iso8859-1",
    "-misc-fixed-medium-r-semicondensed--13-*-*-*-c-60-iso8859-1",
    "fixed",
};

int ReportXError(Display* display, XErrorEvent* error) {
    char text[256] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr,
                 "quillory: X11 error: %s (request %d.%d, resource 0x%lx); the window may not show "
                 "what the program drew, --headless renders off screen\n",
                 text, error->request_code, error->minor_code, error->resourceid);
    return 0;
}

// Without its display the program has nowhere to draw and nothing to wait for: it ends at once,
// whichever thread noticed first. Nothing may wait on the dead connection, so nothing is closed
// down in order; the ending hooks finish what is in hand.
[[noreturn]] void DisplayLost(const std::string& displayName) {
    EndProgramNow("quillory: lost the connection to the X display " + displayName +
                  "; start the program again on a running display, or with --headless");
}

int ConnectionLost(Display*) {
    g_x11.lost = true;
    DisplayLost(g_x11.displayName);
}

unsigned long Colour(unsigned short r, unsigned short g, unsigned short b, unsigned long other) {
    XColor colour{};
    colour.red = static_cast<unsigned short>(r * 257);
    colour.green = static_cast<unsigned short>(g * 257);
    colour.blue = static_cast<unsigned short>(b * 257);
    Colormap map = DefaultColormap(g_x11.display, DefaultScreen(g_x11.display));
    return XAllocColor(g_x11.display, map, &colour) ? colour.pixel : other;
}

unsigned long Colour(std::uint32_t rgb, unsigned long other) {
    return Colour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, other);
}

bool Open(std::string& error) {
    const char* name = XDisplayName(nullptr);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        error = "X11: cannot open display " +
                (name && *name ? EscapeControls(name) : "(DISPLAY is not set)");
        return false;
    }
    g_x11 = X11State{};
    g_x11.display = display;
    g_x11.displayName = EscapeControls(DisplayString(display));
    XSetErrorHandler(ReportXError);
    XSetIOErrorHandler(ConnectionLost);
    // Mesa's own requests in a swap never return once the connection has failed (its image
    // upload loops), and Xlib never hears of it.
    StartConnectionWatch(g_x11.watchdog, ConnectionNumber(display), DisplayLost, g_x11.displayName);

    // A deep-colour screen would otherwise get 10-bit configurations, whose frames differ from
    // the same frames rendered off screen.
    setenv("allow_rgb10_configs", "false", 0);
    setenv("MESA_DEBUG", "silent", 0);
    // Mesa writes its shader cache from a thread at the lowest priority; on a busy machine that
    // thread alone held up the end of the program by seconds once the display had gone.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);

    g_x11.wmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
    g_x11.wmDeleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    g_x11.netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    g_x11.netWmIcon = XInternAtom(display, "_NET_WM_ICON", False);
    g_x11.utf8String = XInternAtom(display, "UTF8_STRING", False);

    for (const char* fontName : kFontNames)
        if ((g_x11.font = XLoadQueryFont(display, fontName)) != nullptr)
            break;
    g_x11.gc = XCreateGC(display, DefaultRootWindow(display), 0, nullptr);
    if (g_x11.font)
        XSetFont(display, g_x11.gc, g_x11.font->fid);

    unsigned long black = BlackPixel(display, DefaultScreen(display));
    unsigned long white = WhitePixel(display, DefaultScreen(display));
    g_x11.colours.background = Colour(0xEC, 0xEC, 0xEC, white);
    g_x11.colours.face = Colour(0xE1, 0xE1, 0xE1, white);
    g_x11.colours.pressedFace = Colour(0xB8, 0xC8, 0xDC, black);
    g_x11.colours.border = Colour(0x70, 0x70, 0x70, black);
    g_x11.colours.text = black;
    g_x11.colours.disabledFace = Colour(0xF4, 0xF4, 0xF4, white);
    g_x11.colours.disabledBorder = Colour(0xC4, 0xC4, 0xC4, black);
    g_x11.colours.disabledText = Colour(0xA0, 0xA0, 0xA0, black);
    g_x11.colours.boxFace = white;
    g_x11.colours.focus = Colour(kFocusColour, black);
    g_x11.colours.hintFace = Colour(kHintFaceColour, black);
    g_x11.colours.hintText = Colour(kHintTextColour, white);
    return true;
}

void Close() {
    if (!g_x11.display)
        return;
    StopConnectionWatch(g_x11.watchdog);
    // Safe after a lost connection too: Xlib then frees its own memory and sends nothing.
    if (g_x11.font)
        XFreeFont(g_x11.display, g_x11.font);
    XFreeGC(g_x11.display, g_x11.gc);
    XCloseDisplay(g_x11.display);
    g_x11 = X11State{};
}

void SetFixedSizeHints(Window window, int x, int y, int width, int height) {
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = x;
    hints.y = y;
    hints.width = width;
    hints.height = height;
    XSetWMNormalHints(g_x11.display, window, &hints);
}

bool CreateWindow(HWND window) {
    if (g_x11.lost)
        return false;
    Display* display = g_x11.display;
    int width = std::max(1, window->width), height = std::max(1, window->height);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = g_x11.colours.background;
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            LeaveWindowMask | KeyPressMask | StructureNotifyMask;
    Window x11Window = XCreateWindow(display, DefaultRootWindow(display), window->x, window->y,
                                     static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                     CopyFromParent, InputOutput, CopyFromParent,
                                     CWBackPixel | CWEventMask, &attributes);
    SetWindowTitle(x11Window, window->caption);
    XClassHint classHint{const_cast<char*>("quillory"), const_cast<char*>("Quillory")};
    XSetClassHint(display, x11Window, &classHint);
    XSetWMProtocols(display, x11Window, &g_x11.wmDeleteWindow, 1);
    SetFixedSizeHints(x11Window, window->x, window->y, width, height);

    auto* native = new X11Window;
    native->window = x11Window;
    window->native = native;
    g_x11.windows.push_back(window);
    if (window->visible)
        XMapWindow(display, x11Window);
    XFlush(display);
    return true;
}

void DestroySurfaceWindow(const SurfaceWindow& child) {
    XDestroyWindow(g_x11.display, child.window);
    if (child.colormap)
        XFreeColormap(g_x11.display, child.colormap);
}

void DestroyWindow(HWND window) {
    X11Window* native = NativeOf(window);
    if (!native)
        return;
    if (!g_x11.lost) {
        // EGL has been let go of by now (the dialog calls DestroyEGL first).
        for (const SurfaceWindow& child : native->surfaceWindows)
            DestroySurfaceWindow(child);
        if (native->window)
            XDestroyWindow(g_x11.display, native->window);
        XFlush(g_x11.display);
    }
    std::erase(g_x11.windows, window);
    delete native;
    window->native = nullptr;
}

void PlaceWindow(HWND window) {
    X11Window* native = NativeOf(window);
    if (!native || !native->window || g_x11.lost)
        return;
    Display* display = g_x11.display;
    auto width = static_cast<unsigned>(std::max(1, window->width));
    auto height = static_cast<unsigned>(std::max(1, window->height));
    SetFixedSizeHints(native->window, window->x, window->y, static_cast<int>(width),
                      static_cast<int>(height));
    XMoveResizeWindow(display, native->window, window->x, window->y, width, height);
    for (const SurfaceWindow& child : native->surfaceWindows)
        XResizeWindow(display, child.window, width, height);
    if (window->visible)
        XMapWindow(display, native->window);
    else
        XUnmapWindow(display, native->window);
    XFlush(display);
}

// _NET_WM_ICON holds each picture as width, height and ARGB pixels, one per long.
void SetIcons(HWND window) {
    X11Window* native = NativeOf(window);
    if (!native || !native->window || g_x11.lost)
        return;
    HICON icon = window->bigIcon ? window->bigIcon : window->smallIcon;
    const auto* iconTemplate = reinterpret_cast<const IconTemplate*>(icon);
    std::vector<const IconImage*> images;
    for (int i = 0; iconTemplate && i < iconTemplate->imageCount; ++i) {
        const IconImage& image = iconTemplate->images[i];
        if (image.bitsPerPixel == 24 && image.size > 0 && image.rgb)
            images.push_back(&image);
    }
    // Largest first: some window managers take the first picture only.
    std::stable_sort(images.begin(), images.end(),
                     [](const IconImage* a, const IconImage* b) { return a->size > b->size; });
    std::vector<unsigned long> data;
    for (const IconImage* image : images) {
        data.push_back(static_cast<unsigned long>(image->size));
        data.push_back(static_cast<unsigned long>(image->size));
        for (int p = 0; p < image->size * image->size; ++p) {
            const unsigned char* rgb = image->rgb + p * 3;
            data.push_back(0xFF000000ul | (static_cast<unsigned long>(rgb[0]) << 16) |
                           (static_cast<unsigned long>(rgb[1]) << 8) | rgb[2]);
        }
    }
    if (data.empty())
        XDeleteProperty(g_x11.display, native->window, g_x11.netWmIcon);
    else
        XChangeProperty(g_x11.display, native->window, g_x11.netWmIcon, XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(data.data()),
                        static_cast<int>(data.size()));
    XFlush(g_x11.display);
}

WPARAM KeyFlags(unsigned int state) {
    WPARAM flags = MK_LBUTTON;
    if (state & ShiftMask)
        flags |= MK_SHIFT;
    if (state & ControlMask)
        flags |= MK_CONTROL;
    return flags;
}

// One event for the dialog `window`: true when it becomes `message`; `closed` when the window
// has been destroyed under the program.
bool TranslateEvent(HWND window, X11Window& native, XEvent& event, MSG& message, bool& closed) {
    switch (event.type) {
    case Expose:
        if (event.xexpose.count == 0)
            if (HWND exposed = DialogOfWindow(event.xexpose.window))
                PaintDialog(exposed);
        return false;
    case ButtonPress:
        if (event.xbutton.window != native.window || event.xbutton.button != Button1)
            return false;
        if (!PressMessage(window, native.held, event.xbutton.x, event.xbutton.y,
                          KeyFlags(event.xbutton.state), message)) {
            if (native.held.id != 0)
                PaintDialogButton(window, native.held.id);
            return false;
        }
        message.time = static_cast<DWORD>(event.xbutton.time);
        message.pt = {event.xbutton.x_root, event.xbutton.y_root};
        return true;
    case ButtonRelease: {
        if (event.xbutton.window != native.window || event.xbutton.button != Button1)
            return false;
        WORD held = native.held.id;
        bool clicked =
            ReleaseMessage(window, native.held, event.xbutton.x, event.xbutton.y, message);
        if (held != 0)
            PaintDialogButton(window, held);
        if (!clicked)
            return false;
        message.time = static_cast<DWORD>(event.xbutton.time);
        message.pt = {event.xbutton.x_root, event.xbutton.y_root};
        return true;
    }
    case MotionNotify: {
        if (event.xmotion.window != native.window)
            return false;
        // Only where the pointer is now matters: moves queued right behind this one replace it,
        // but none is taken from beyond a release or a press.
        while (XPending(g_x11.display) > 0) {
            XEvent next;
            XPeekEvent(g_x11.display, &next);
            if (next.type != MotionNotify || next.xmotion.window != native.window)
                break;
            XNextEvent(g_x11.display, &event);
        }
        int x = event.xmotion.x, y = event.xmotion.y;
        if (DragHeldButton(*window, native.held, x, y))
            PaintDialogButton(window, native.held.id);
        message = MSG{window,
                      WM_MOUSEMOVE,
                      KeyFlags(event.xmotion.state) & ~MK_LBUTTON,
                      static_cast<LPARAM>((static_cast<DWORD>(y & 0xFFFF) << 16) | (x & 0xFFFF)),
                      static_cast<DWORD>(event.xmotion.time),
                      {event.xmotion.x_root, event.xmotion.y_root}};
        return true;
    }
    case LeaveNotify:
        if (event.xcrossing.window != native.window || event.xcrossing.mode != NotifyNormal)
            return false;
        message = MSG{window, WM_MOUSELEAVE, 0, 0, static_cast<DWORD>(event.xcrossing.time), {}};
        return true;
    case KeyPress: {
        if (event.xkey.window != native.window)
            return false;
        WPARAM key = VirtualKeyFromKeySym(XLookupKeysym(&event.xkey, 0));
        if (key == 0)
            return false;
        message = MSG{window, WM_KEYDOWN, key, 1, static_cast<DWORD>(event.xkey.time), {}};
        return true;
    }
    case ClientMessage:
        if (event.xclient.window != native.window ||
            event.xclient.message_type != g_x11.wmProtocols ||
            static_cast<Atom>(event.xclient.data.l[0]) != g_x11.wmDeleteWindow)
            return false;
        message = MSG{window, WM_CLOSE, 0, 0, 0, {}};
        return true;
    case DestroyNotify:
        // Destroyed by another client: the server took the surface windows with it.
        if (event.xdestroywindow.window == native.window) {
            for (const SurfaceWindow& child : native.surfaceWindows)
                if (child.colormap)
                    XFreeColormap(g_x11.display, child.colormap);
            native.surfaceWindows.clear();
            native.window = 0;
            closed = true;
        }
        return false;
    case MappingNotify:
        XRefreshKeyboardMapping(&event.xmapping);
        return false;
    default:
        return false;
    }
}

bool GetMessage(HWND window, MSG& message) {
    X11Window* native = NativeOf(window);
    if (!native)
        return false;
    XEvent event;
    bool closed = false;
    while (!closed && native->window && WaitForEvent(event))
        if (TranslateEvent(window, *native, event, message, closed))
            return true;
    return false;
}

void ShowMessageBox(HWND owner, const std::u16string& caption, const std::u16string& text) {
    if (g_x11.lost)
        return;
    if (!NativeOf(owner))
        owner = g_x11.windows.empty() ? nullptr : g_x11.windows.back();
    if (!owner || !NativeOf(owner)->window)
        return;
    RunMessageBox(owner, caption, text);
}

void* NativeDisplay() {
    return g_x11.display;
}

// Frames are drawn on the dialog without its messages being read: what it would not have seen is
// dropped, so a click made meanwhile does not act afterwards. The window's close, and Escape, are
// requests to stop.
WindowRequest PollRequests() {
    WindowRequest result = InterruptSignal() != 0 ? WindowRequest::Close : WindowRequest::Continue;
    while (!g_x11.lost && XPending(g_x11.display) > 0) {
        XEvent event;
        XNextEvent(g_x11.display, &event);
        HWND window = DialogOfWindow(event.xany.window);
        if (!window)
            continue;
        MSG message{};
        bool closed = false;
        if (TranslateEvent(window, *NativeOf(window), event, message, closed)) {
            if (message.message == WM_CLOSE)
                result = WindowRequest::Close;
            else if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE &&
                     result == WindowRequest::Continue)
                result = WindowRequest::Stop;
        }
        if (closed)
            result = WindowRequest::Close;
    }
    // A button pressed while frames were drawn and let go afterwards does not click.
    for (HWND window : g_x11.windows)
        NativeOf(window)->held = HeldButton{};
    if (g_x11.lost)
        result = WindowRequest::Close;
    return result;
}

// Input that reached the server while frames were drawn is dropped too: the round trip brings all
// of it in before the dialog reads its messages again. The surface windows are hidden, not
// destroyed (the surface stays EGL's until the next InitEGL), so the dialog shows through.
WindowRequest ShowDialogAgain(HWND window) {
    if (g_x11.lost)
        return WindowRequest::Close;
    XSync(g_x11.display, False);
    WindowRequest result = PollRequests();
    X11Window* native = NativeOf(window);
    if (native && native->window) {
        for (const SurfaceWindow& child : native->surfaceWindows)
            XUnmapWindow(g_x11.display, child.window);
        PaintDialog(window);
        // The pointer's moves while the frames were drawn were dropped with the rest: the dialog
        // hears where it is now, as if it had just moved there.
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int state = 0;
        if (XQueryPointer(g_x11.display, native->window, &root, &child, &rootX, &rootY, &x, &y,
                          &state) &&
            x >= 0 && y >= 0 && x < window->width && y < window->height) {
            XEvent motion{};
            motion.xmotion.type = MotionNotify;
            motion.xmotion.display = g_x11.display;
            motion.xmotion.window = native->window;
            motion.xmotion.root = root;
            motion.xmotion.x = x;
            motion.xmotion.y = y;
            motion.xmotion.x_root = rootX;
            motion.xmotion.y_root = rootY;
            motion.xmotion.state = state;
            motion.xmotion.same_screen = True;
            XPutBackEvent(g_x11.display, &motion);
        }
    }
    return result;
}

// The hint stands in a strip of its own over the foot of the frame: the frame's window belongs
// to EGL, and drawing into it could be undone by the next swap.
void PaintHint(Window strip, const HintPlaces& places, const std::string& hint) {
    int height = places.strip.bottom - places.strip.top;
    XSetForeground(g_x11.display, g_x11.gc, g_x11.colours.hintFace);
    XFillRectangle(g_x11.display, strip, g_x11.gc, 0, 0, 1u << 15, static_cast<unsigned>(height));
    XSetForeground(g_x11.display, g_x11.gc, g_x11.colours.hintText);
    int baseline = places.textTop - places.strip.top + FontAscent();
    XDrawString(g_x11.display, strip, g_x11.gc, places.textX, baseline, hint.data(),
                static_cast<int>(hint.size()));
    XFlush(g_x11.display);
}

WindowRequest HoldFrame(HWND window, const std::u16string& hint) {
    if (g_x11.lost)
        return WindowRequest::Close;
    // What was typed or clicked while the frames were drawn is not the answer to the hint.
    XSync(g_x11.display, False);
    WindowRequest result = PollRequests();
    X11Window* native = NativeOf(window);
    if (result == WindowRequest::Close || !native || !native->window)
        return WindowRequest::Close;

    HintPlaces places = PlaceHint(window->width, window->height, FontAscent() + FontDescent());
    XSetWindowAttributes attributes{};
    attributes.background_pixel = g_x11.colours.hintFace;
    attributes.event_mask = ExposureMask;
    Window strip = XCreateWindow(g_x11.display, native->window, places.strip.left, places.strip.top,
                                 static_cast<unsigned>(places.strip.right - places.strip.left),
                                 static_cast<unsigned>(places.strip.bottom - places.strip.top), 0,
                                 CopyFromParent, InputOutput, CopyFromParent,
                                 CWBackPixel | CWEventMask, &attributes);
    XMapRaised(g_x11.display, strip);
    std::string text = ToLatin1(hint);
    PaintHint(strip, places, text);

    XEvent event;
    bool answered = false;
    while (!answered && WaitForEvent(event)) {
        if (event.type == Expose && event.xexpose.window == strip) {
            if (event.xexpose.count == 0)
                PaintHint(strip, places, text);
            continue;
        }
        // Keys and presses reach the dialog from the windows over it.
        if (event.xany.window != native->window) {
            continue;
        }
        if (event.type == KeyPress) {
            answered = !IsModifierKeySym(XLookupKeysym(&event.xkey, 0));
            continue;
        }
        if (event.type == ButtonPress) {
            answered = true;
            continue;
        }
        MSG message{};
        bool closed = false;
        if (TranslateEvent(window, *native, event, message, closed) && message.message == WM_CLOSE)
            closed = true;
        if (closed) {
            result = WindowRequest::Close;
            answered = true;
        }
    }
    if (g_x11.lost)
        return WindowRequest::Close;
    if (native->window)
        XDestroyWindow(g_x11.display, strip);
    XFlush(g_x11.display);
    return result;
}

// The surfaces EGL has released: after DestroyEGL terminated the display, each old surface is
// gone and its child window can go too.
void ReleaseStaleSurfaceWindows(X11Window& native) {
    std::erase_if(native.surfaceWindows, [](const SurfaceWindow& child) {
        EGLint width = 0;
        if (eglQuerySurface(child.display, child.surface, EGL_WIDTH, &width))
            return false;
        DestroySurfaceWindow(child);
        return true;
    });
}

// A native window takes one EGL window surface for good, yet every InitEGL asks for a new surface
// on the same dialog: each request gets a fresh child window that covers the client area. The
// newest child is on top, so the current surface is the one on screen.
EGLSurface CreateSurface(EGLDisplay display, EGLConfig config, HWND window) {
    X11Window* native = NativeOf(window);
    if (!native || !native->window || g_x11.lost)
        return eglCreateWindowSurface(display, config, 0, nullptr);
    Display* x11 = g_x11.display;
    ReleaseStaleSurfaceWindows(*native);

    // The child takes the configuration's own visual, which need not be the screen's default.
    SurfaceWindow child;
    Visual* visual = DefaultVisual(x11, DefaultScreen(x11));
    int depth = DefaultDepth(x11, DefaultScreen(x11));
    EGLint visualId = 0;
    if (eglGetConfigAttrib(display, config, EGL_NATIVE_VISUAL_ID, &visualId) && visualId != 0 &&
        static_cast<VisualID>(visualId) != XVisualIDFromVisual(visual)) {
        XVisualInfo wanted{};
        wanted.visualid = static_cast<VisualID>(visualId);
        int count = 0;
        if (XVisualInfo* found = XGetVisualInfo(x11, VisualIDMask, &wanted, &count)) {
            visual = found->visual;
            depth = found->depth;
            XFree(found);
            child.colormap = XCreateColormap(x11, native->window, visual, AllocNone);
        }
    }
    XSetWindowAttributes attributes{};
    // No background: the last frame stays on screen until the next one replaces it.
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    attributes.colormap = child.colormap ? child.colormap : CopyFromParent;
    unsigned long mask = CWBackPixmap | CWBorderPixel | (child.colormap ? CWColormap : 0);
    child.window =
        XCreateWindow(x11, native->window, 0, 0, static_cast<unsigned>(std::max(1, window->width)),
                      static_cast<unsigned>(std::max(1, window->height)), 0, depth, InputOutput,
                      visual, mask, &attributes);
    XMapWindow(x11, child.window);
    XFlush(x11);

    child.display = display;
    child.surface = eglCreateWindowSurface(display, config, child.window, nullptr);
    if (child.surface == EGL_NO_SURFACE) {
        // Only Xlib calls from here on, so EGL's error stays for the caller to read.
        DestroySurfaceWindow(child);
        XFlush(x11);
        return EGL_NO_SURFACE;
    }
    native->surfaceWindows.push_back(child);
    return child.surface;
}

const char* VisualClassName(int visualClass) {
    switch (visualClass) {
    case StaticGray:
        return "StaticGray";
    case GrayScale:
        return "GrayScale";
    case StaticColor:
        return "StaticColor";
    case PseudoColor:
        return "PseudoColor";
    case TrueColor:
        return "TrueColor";
    case DirectColor:
        return "DirectColor";
    default:
        return "unknown";
    }
}

// Mesa's X11 configurations come from the screen's TrueColor and DirectColor visuals of 16 bits
// or more; a screen with none of those (an 8-bit one) gives EGL nothing to draw with.
std::string ConfigurationTrouble() {
    if (!g_x11.display || g_x11.lost)
        return "";
    Display* display = g_x11.display;
    int screen = DefaultScreen(display);
    XVisualInfo wanted{};
    wanted.screen = screen;
    int count = 0;
    XVisualInfo* visuals = XGetVisualInfo(display, VisualScreenMask, &wanted, &count);
    bool drawable = false;
    for (int i = 0; i < count; ++i)
        drawable =
            drawable || ((visuals[i].c_class == TrueColor || visuals[i].c_class == DirectColor) &&
                         visuals[i].depth >= 16);
    if (visuals)
        XFree(visuals);
    if (drawable)
        return "";
    return "the X display " + g_x11.displayName + " is " +
           std::to_string(DefaultDepth(display, screen)) + " bits deep (" +
           VisualClassName(DefaultVisual(display, screen)->c_class) +
           ") and has no TrueColor visual of 16 bits or more to draw on; start the X server at "
           "depth 16 or 24 (such as Xvfb -screen 0 800x480x24), or render off screen with "
           "--headless";
}

const WindowBackend kX11 = {
    .name = "x11",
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
    .paintControl = PaintDialogButton,
    .paintPreview = PaintPreview,
    .holdFrame = HoldFrame,
    .eglPlatform = EGL_PLATFORM_X11_KHR,
    .eglNativeDisplay = NativeDisplay,
    .eglSurfaceType = EGL_WINDOW_BIT,
    .createEglSurface = CreateSurface,
    .eglConfigurationTrouble = ConfigurationTrouble,
    // Swapping a window surface draws the frame before it is shown.
    .presentQueuesFrame = false,
};

} // namespace

HWND DialogOfWindow(Window window) {
    for (HWND dialog : g_x11.windows)
        if (NativeOf(dialog)->window == window)
            return dialog;
    return nullptr;
}

bool WaitForEvent(XEvent& event) {
    while (!g_x11.lost) {
        if (XPending(g_x11.display) > 0) {
            XNextEvent(g_x11.display, &event);
            return true;
        }
        if (g_x11.lost)
            break;
        // A caught signal may be delivered to another of the process's threads: the wait looks
        // for it now and then.
        if (InterruptSignal() != 0)
            break;
        pollfd connection{ConnectionNumber(g_x11.display), POLLIN, 0};
        if (poll(&connection, 1, 250) < 0 && errno != EINTR)
            break;
    }
    return false;
}

void SetWindowTitle(Window window, std::u16string_view title) {
    std::string latin1 = ToLatin1(title);
    std::string utf8 = WideToUtf8(title);
    XChangeProperty(g_x11.display, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(latin1.data()),
                    static_cast<int>(latin1.size()));
    XChangeProperty(g_x11.display, window, g_x11.netWmName, g_x11.utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()),
                    static_cast<int>(utf8.size()));
}

std::string ToLatin1(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text)
        out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
    return out;
}

const WindowBackend& X11Backend() {
    return kX11;
}
