// A message box: a small window with the text and an OK button over the dialog. It is modal:
// until it closes (a click in it, a key, or the window manager's close) the dialog only repaints.
#include "platform/message_box_layout.h"
#include "platform/x11/x11_internal.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <limits>

namespace {

struct BoxLayout {
    std::vector<std::string> lines; // Latin-1, as the core fonts take them
    MessageBoxPlaces places;
};

BoxLayout LayOut(const std::u16string& text) {
    BoxLayout layout;
    layout.lines = MessageBoxLines(ToLatin1(text));
    int textWidth = 0;
    for (const std::string& line : layout.lines)
        textWidth = std::max(textWidth, TextWidth(line));
    layout.places = PlaceMessageBox(static_cast<int>(layout.lines.size()), textWidth,
                                    FontAscent() + FontDescent(), std::numeric_limits<int>::max());
    return layout;
}

void PaintBox(Window box, const BoxLayout& layout) {
    Display* display = g_x11.display;
    XClearWindow(display, box);
    XSetForeground(display, g_x11.gc, g_x11.colours.text);
    int y = kMessageBoxMargin + FontAscent();
    for (const std::string& line : layout.lines) {
        XDrawString(display, box, g_x11.gc, kMessageBoxMargin, y, line.data(),
                    static_cast<int>(line.size()));
        y += layout.places.lineHeight;
    }
    PaintButton(box, layout.places.button, "OK", true);
    XFlush(display);
}

} // namespace

void RunMessageBox(HWND owner, const std::u16string& caption, const std::u16string& text) {
    Display* display = g_x11.display;
    BoxLayout layout = LayOut(text);
    const MessageBoxPlaces& places = layout.places;
    int x = owner->x + std::max(0, (owner->width - places.width) / 2);
    int y = owner->y + std::max(0, (owner->height - places.height) / 2);

    // Light face and a dark edge, so the box stands out even where no window manager frames it.
    XSetWindowAttributes attributes{};
    attributes.background_pixel = g_x11.colours.boxFace;
    attributes.border_pixel = g_x11.colours.border;
    attributes.event_mask = ExposureMask | ButtonPressMask | KeyPressMask | StructureNotifyMask;
    Window box = XCreateWindow(
        display, DefaultRootWindow(display), x, y, static_cast<unsigned>(places.width),
        static_cast<unsigned>(places.height), 1, CopyFromParent, InputOutput, CopyFromParent,
        CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
    SetWindowTitle(box, caption);
    XSetTransientForHint(display, box, NativeOf(owner)->window);
    XSetWMProtocols(display, box, &g_x11.wmDeleteWindow, 1);
    XSizeHints hints{};
    hints.flags = USPosition | PMinSize | PMaxSize;
    hints.x = x;
    hints.y = y;
    hints.min_width = hints.max_width = places.width;
    hints.min_height = hints.max_height = places.height;
    XSetWMNormalHints(display, box, &hints);

    Window previousFocus = None;
    int previousRevert = RevertToPointerRoot;
    XGetInputFocus(display, &previousFocus, &previousRevert);
    XMapRaised(display, box);
    XFlush(display);

    bool open = true;
    XEvent event;
    while (open && WaitForEvent(event)) {
        if (event.xany.window != box) {
            // The dialog is disabled meanwhile: it repaints, and its input is dropped.
            if (event.type == Expose && event.xexpose.count == 0)
                if (HWND exposed = DialogOfWindow(event.xexpose.window))
                    PaintDialog(exposed);
            continue;
        }
        switch (event.type) {
        case Expose:
            if (event.xexpose.count == 0)
                PaintBox(box, layout);
            break;
        case MapNotify:
            // Keys reach the box even where no window manager moves the focus.
            XSetInputFocus(display, box, RevertToPointerRoot, CurrentTime);
            break;
        case ButtonPress:
        case KeyPress:
            open = false;
            break;
        case ClientMessage:
            if (static_cast<Atom>(event.xclient.data.l[0]) == g_x11.wmDeleteWindow)
                open = false;
            break;
        case DestroyNotify:
            return;
        default:
            break;
        }
    }
    if (g_x11.lost)
        return;
    XDestroyWindow(display, box);
    // Give the focus back only to where it surely still exists.
    if (previousFocus == PointerRoot || DialogOfWindow(previousFocus))
        XSetInputFocus(display, previousFocus, previousRevert, CurrentTime);
    XFlush(display);
}
