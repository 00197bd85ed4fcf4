// Drawing the dialog: a flat face with its push buttons at their template positions.
#include "platform/x11/x11_internal.h"

#include "platform/x11/x11_dialog.h"

#include <algorithm>

namespace {
// Metrics of the server's default font, for when no font could be loaded to measure.
constexpr int kDefaultCharWidth = 6;
constexpr int kDefaultAscent = 10;
constexpr int kDefaultDescent = 3;
// Room between neighbouring buttons, which touch in the template.
constexpr int kButtonInset = 2;
} // namespace

int TextWidth(const std::string& text) {
    if (!g_x11.font)
        return kDefaultCharWidth * static_cast<int>(text.size());
    return XTextWidth(g_x11.font, text.data(), static_cast<int>(text.size()));
}

int FontAscent() {
    return g_x11.font ? g_x11.font->ascent : kDefaultAscent;
}

int FontDescent() {
    return g_x11.font ? g_x11.font->descent : kDefaultDescent;
}

void PaintButton(Window window, const RECT& r, const std::string& caption, bool enabled,
                 bool pressed) {
    Display* display = g_x11.display;
    GC gc = g_x11.gc;
    const X11Colours& colours = g_x11.colours;
    int x = r.left + kButtonInset, y = r.top + kButtonInset;
    int width = r.right - r.left - 2 * kButtonInset, height = r.bottom - r.top - 2 * kButtonInset;
    if (width < 2 || height < 2)
        return;
    XSetForeground(display, gc,
                   pressed   ? colours.pressedFace
                   : enabled ? colours.face
                             : colours.disabledFace);
    XFillRectangle(display, window, gc, x, y, static_cast<unsigned>(width),
                   static_cast<unsigned>(height));
    XSetForeground(display, gc, enabled ? colours.border : colours.disabledBorder);
    XDrawRectangle(display, window, gc, x, y, static_cast<unsigned>(width - 1),
                   static_cast<unsigned>(height - 1));
    // Pushed in: the caption sinks by a pixel.
    int shift = pressed ? 1 : 0;
    int textX = x + (width - TextWidth(caption)) / 2 + shift;
    int textY = y + (height - FontAscent() - FontDescent()) / 2 + FontAscent() + shift;
    XSetForeground(display, gc, enabled ? colours.text : colours.disabledText);
    XDrawString(display, window, gc, textX, textY, caption.data(),
                static_cast<int>(caption.size()));
}

static void PaintItem(HWND window, const X11Window& native, const DialogItemTemplate& item) {
    bool pressed = native.held.id == item.id && native.held.inside;
    PaintButton(native.window, ControlRect(item), ToLatin1(item.caption ? item.caption : u""),
                IsControlEnabled(*window, item), pressed);
}

// The status text may run over two lines, split at a line feed; the band is cleared for both.
static void DrawStatusLine(HWND window, const X11Window& native) {
    constexpr int kLines = 2;
    int left = 0, top = 0;
    StatusLinePlace(*window, left, top);
    int lineHeight = FontAscent() + FontDescent() + 2;
    if (top >= window->height)
        return;
    XClearArea(g_x11.display, native.window, 0, top, 0, static_cast<unsigned>(kLines * lineHeight),
               False);
    std::string text = ToLatin1(window->statusText);
    XSetForeground(g_x11.display, g_x11.gc, g_x11.colours.text);
    std::size_t start = 0;
    for (int line = 0; line < kLines && start <= text.size(); ++line) {
        std::size_t end = std::min(text.find('\n', start), text.size());
        XDrawString(g_x11.display, native.window, g_x11.gc, left,
                    top + line * lineHeight + 1 + FontAscent(), text.data() + start,
                    static_cast<int>(end - start));
        start = end + 1;
    }
}

void PaintDialog(HWND window) {
    X11Window* native = NativeOf(window);
    if (!native || !native->window || g_x11.lost)
        return;
    XClearWindow(g_x11.display, native->window);
    const DialogTemplate* dialog = window->dialog;
    for (int i = 0; dialog && i < dialog->itemCount; ++i)
        PaintItem(window, *native, dialog->items[i]);
    DrawStatusLine(window, *native);
    XFlush(g_x11.display);
}

void PaintDialogButton(HWND window, WORD id) {
    X11Window* native = NativeOf(window);
    if (!native || !native->window || g_x11.lost)
        return;
    const DialogTemplate* dialog = window->dialog;
    for (int i = 0; dialog && i < dialog->itemCount; ++i) {
        if (dialog->items[i].id != id)
            continue;
        // Drawn over its old face: the inset gap around it keeps the dialog's background.
        PaintItem(window, *native, dialog->items[i]);
        XFlush(g_x11.display);
        return;
    }
}

void PaintStatusLine(HWND window) {
    X11Window* native = NativeOf(window);
    if (!native || !native->window || g_x11.lost)
        return;
    DrawStatusLine(window, *native);
    XFlush(g_x11.display);
}
