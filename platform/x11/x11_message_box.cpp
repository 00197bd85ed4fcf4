// A message box: a small window with the text and an OK button over the dialog. It is modal:
// until it closes (a click in it, a key, or the window manager's close) the dialog only repaints.
#include "platform/x11/x11_internal.h"

#include <X11/Xutil.h>

#include <algorithm>

namespace {

constexpr int kMargin = 16;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 28;
constexpr int kMinimumWidth = 200;

struct BoxLayout {
    std::vector<std::string> lines;
    int lineHeight = 0;
    int width = 0, height = 0;
    RECT button{};
};

BoxLayout LayOut(const std::u16string& text) {
    BoxLayout layout;
    std::string latin1 = ToLatin1(text);
    std::size_t start = 0;
    for (;;) {
        std::size_t end = latin1.find('\n', start);
        layout.lines.push_back(latin1.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    layout.lineHeight = FontAscent() + FontDescent() + 2;
    int textWidth = 0;
    for (const std::string& line : layout.lines)
        textWidth = std::max(textWidth, TextWidth(line));
    layout.width = std::max(kMinimumWidth, textWidth + 2 * kMargin);
    int textHeight = static_cast<int>(layout.lines.size()) * layout.lineHeight;
    layout.height = kMargin + textHeight + kMargin + kButtonHeight + kMargin;
    int buttonLeft = (layout.width - kButtonWidth) / 2;
    int buttonTop = layout.height - kMargin - kButtonHeight;
    layout.button = {buttonLeft, buttonTop, buttonLeft + kButtonWidth, buttonTop + kButtonHeight};
    return layout;
}

void PaintBox(Window box, const BoxLayout& layout) {
    Display* display = g_x11.display;
    XClearWindow(display, box);
    XSetForeground(display, g_x11.gc, g_x11.colours.text);
    int y = kMargin + FontAscent();
    for (const std::string& line : layout.lines) {
        XDrawString(display, box, g_x11.gc, kMargin, y, line.data(), static_cast<int>(line.size()));
        y += layout.lineHeight;
    }
    PaintButton(box, layout.button, "OK", true);
    XFlush(display);
}

} // namespace

void RunMessageBox(HWND owner, const std::u16string& caption, const std::u16string& text) {
    Display* display = g_x11.display;
    BoxLayout layout = LayOut(text);
    int x = owner->x + std::max(0, (owner->width - layout.width) / 2);
    int y = owner->y + std::max(0, (owner->height - layout.height) / 2);

    // Light face and a dark edge, so the box stands out even where no window manager frames it.
    XSetWindowAttributes attributes{};
    attributes.background_pixel = g_x11.colours.boxFace;
    attributes.border_pixel = g_x11.colours.border;
    attributes.event_mask = ExposureMask | ButtonPressMask | KeyPressMask | StructureNotifyMask;
    Window box = XCreateWindow(
        display, DefaultRootWindow(display), x, y, static_cast<unsigned>(layout.width),
        static_cast<unsigned>(layout.height), 1, CopyFromParent, InputOutput, CopyFromParent,
        CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
    SetWindowTitle(box, caption);
    XSetTransientForHint(display, box, NativeOf(owner)->window);
    XSetWMProtocols(display, box, &g_x11.wmDeleteWindow, 1);
    XSizeHints hints{};
    hints.flags = USPosition | PMinSize | PMaxSize;
    hints.x = x;
    hints.y = y;
    hints.min_width = hints.max_width = layout.width;
    hints.min_height = hints.max_height = layout.height;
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
