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

void PaintButton(Window window, const RECT& r, const std::string& caption, bool enabled) {
    Display* display = g_x11.display;
    GC gc = g_x11.gc;
    const X11Colours& colours = g_x11.colours;
    int x = r.left + kButtonInset, y = r.top + kButtonInset;
    int width = r.right - r.left - 2 * kButtonInset, height = r.bottom - r.top - 2 * kButtonInset;
    if (width < 2 || height < 2)
        return;
    XSetForeground(display, gc, enabled ? colours.face : colours.disabledFace);
    XFillRectangle(display, window, gc, x, y, static_cast<unsigned>(width),
                   static_cast<unsigned>(height));
    XSetForeground(display, gc, enabled ? colours.border : colours.disabledBorder);
    XDrawRectangle(display, window, gc, x, y, static_cast<unsigned>(width - 1),
                   static_cast<unsigned>(height - 1));
    int textX = x + (width - TextWidth(caption)) / 2;
    int textY = y + (height - FontAscent() - FontDescent()) / 2 + FontAscent();
    XSetForeground(display, gc, enabled ? colours.text : colours.disabledText);
    XDrawString(display, window, gc, textX, textY, caption.data(),
                static_cast<int>(caption.size()));
}

void PaintDialog(HWND window) {
    X11Window* native = NativeOf(window);
    if (!native || !native->window || g_x11.lost)
        return;
    XClearWindow(g_x11.display, native->window);
    const DialogTemplate* dialog = window->dialog;
    for (int i = 0; dialog && i < dialog->itemCount; ++i) {
        const DialogItemTemplate& item = dialog->items[i];
        PaintButton(native->window, ControlRect(item), ToLatin1(item.caption ? item.caption : u""),
                    IsControlEnabled(*window, item));
    }
    XFlush(g_x11.display);
}
