// Drawing the dialog: a flat face with its push buttons at their template positions, the status
// line below them and the preview in the free column beside them.
#include "platform/x11/x11_internal.h"

#include "platform/x11/x11_dialog.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>

namespace {
// Metrics of the server's default font, for when no font could be loaded to measure.
constexpr int kDefaultCharWidth = 6;
constexpr int kDefaultAscent = 10;
constexpr int kDefaultDescent = 3;
// Room between neighbouring buttons, which touch in the template.
constexpr int kButtonInset = 2;
// The status band's lines, and the most a preview picture is enlarged on a large screen.
constexpr int kStatusLines = 4;
constexpr int kLargestPreviewScale = 3;

int LineHeight() {
    return FontAscent() + FontDescent() + 2;
}
} // namespace

std::vector<std::string> WrapText(const std::string& text, int width) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = std::min(text.find('\n', start), text.size());
        std::string line;
        std::size_t word = start;
        while (word < end) {
            std::size_t space = std::min(text.find(' ', word), end);
            std::string piece = text.substr(word, space - word);
            std::string longer = line.empty() ? piece : line + " " + piece;
            if (!line.empty() && TextWidth(longer) > width) {
                lines.push_back(line);
                line = piece;
            } else {
                line = longer;
            }
            word = space + 1;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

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

// The keyboard focus: a ring inside the button's border, two pixels wide.
static void PaintFocus(Window window, const RECT& r) {
    int x = r.left + kButtonInset + 2, y = r.top + kButtonInset + 2;
    int width = r.right - r.left - 2 * kButtonInset - 4;
    int height = r.bottom - r.top - 2 * kButtonInset - 4;
    if (width < 4 || height < 4)
        return;
    XSetForeground(g_x11.display, g_x11.gc, g_x11.colours.focus);
    XSetLineAttributes(g_x11.display, g_x11.gc, 2, LineSolid, CapButt, JoinMiter);
    XDrawRectangle(g_x11.display, window, g_x11.gc, x + 1, y + 1, static_cast<unsigned>(width - 2),
                   static_cast<unsigned>(height - 2));
    XSetLineAttributes(g_x11.display, g_x11.gc, 0, LineSolid, CapButt, JoinMiter);
}

static void PaintItem(HWND window, const X11Window& native, const DialogItemTemplate& item) {
    bool pressed = native.held.id == item.id && native.held.inside;
    PaintButton(native.window, ControlRect(item), ToLatin1(item.caption ? item.caption : u""),
                IsControlEnabled(*window, item), pressed);
    if (window->focusId == item.id)
        PaintFocus(native.window, ControlRect(item));
}

// The status text is wrapped to the width left of the preview column (a line feed starts a new
// line); the band is cleared for all its lines.
static void DrawStatusLine(HWND window, const X11Window& native) {
    int left = 0, top = 0;
    StatusLinePlace(*window, left, top);
    if (top >= window->height)
        return;
    RECT preview{};
    int right = PreviewPlace(*window, preview) ? preview.left : window->width;
    int margin = left;
    XClearArea(g_x11.display, native.window, 0, top, static_cast<unsigned>(right),
               static_cast<unsigned>(kStatusLines * LineHeight()), False);
    std::vector<std::string> lines = WrapText(ToLatin1(window->statusText), right - left - margin);
    XSetForeground(g_x11.display, g_x11.gc, g_x11.colours.text);
    for (int line = 0; line < kStatusLines && line < static_cast<int>(lines.size()); ++line)
        XDrawString(g_x11.display, native.window, g_x11.gc, left,
                    top + line * LineHeight() + 1 + FontAscent(), lines[line].data(),
                    static_cast<int>(lines[line].size()));
}

// The screen's pixel value of a colour, for the TrueColor visuals Mesa draws on; -1 elsewhere.
static long PixelValue(const Visual& visual, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    if (visual.c_class != TrueColor && visual.c_class != DirectColor)
        return -1;
    auto place = [](unsigned long mask, std::uint8_t value) {
        if (mask == 0)
            return 0ul;
        int shift = __builtin_ctzl(mask);
        unsigned long top = mask >> shift;
        return ((value * top + 127) / 255) << shift;
    };
    return static_cast<long>(place(visual.red_mask, r) | place(visual.green_mask, g) |
                             place(visual.blue_mask, b));
}

// The preview's picture scaled (nearest pixel) into width x height at (x, y).
static void DrawPicture(HWND window, Window target, int x, int y, int width, int height) {
    Display* display = g_x11.display;
    int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    if (PixelValue(*visual, 0, 0, 0) < 0 || width <= 0 || height <= 0)
        return;
    XImage* image = XCreateImage(
        display, visual, static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, 0, nullptr,
        static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (!image)
        return;
    image->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) *
                                                 static_cast<std::size_t>(height)));
    if (!image->data) {
        XDestroyImage(image);
        return;
    }
    for (int row = 0; row < height; ++row) {
        int sourceRow = row * window->previewHeight / height;
        for (int column = 0; column < width; ++column) {
            int sourceColumn = column * window->previewWidth / width;
            const std::uint8_t* p =
                &window->previewRgb[(static_cast<std::size_t>(sourceRow) * window->previewWidth +
                                     static_cast<std::size_t>(sourceColumn)) *
                                    3];
            XPutPixel(image, column, row,
                      static_cast<unsigned long>(PixelValue(*visual, p[0], p[1], p[2])));
        }
    }
    XPutImage(display, target, g_x11.gc, image, 0, 0, x, y, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    XDestroyImage(image);
}

// The picture at the top of the column, as large as the column allows up to a few times its own
// size while leaving room for the text's lines, and the text wrapped below it.
static void DrawPreview(HWND window, const X11Window& native) {
    constexpr int kTextLines = 6, kGap = 8;
    RECT place{};
    if (!PreviewPlace(*window, place))
        return;
    int width = place.right - place.left, height = place.bottom - place.top;
    XClearArea(g_x11.display, native.window, place.left, place.top, static_cast<unsigned>(width),
               static_cast<unsigned>(height), False);
    int textTop = place.top;
    if (window->previewWidth > 0 && window->previewHeight > 0 &&
        window->previewRgb.size() ==
            static_cast<std::size_t>(window->previewWidth) * window->previewHeight * 3) {
        int roomHeight = std::max(1, height - kTextLines * LineHeight() - kGap);
        // Scaled in whole pixels of the column: width / picture width, as a fraction.
        double scale = std::min({static_cast<double>(width) / window->previewWidth,
                                 static_cast<double>(roomHeight) / window->previewHeight,
                                 static_cast<double>(kLargestPreviewScale)});
        int pictureWidth = static_cast<int>(window->previewWidth * scale);
        int pictureHeight = static_cast<int>(window->previewHeight * scale);
        DrawPicture(window, native.window, place.left, place.top, pictureWidth, pictureHeight);
        textTop += pictureHeight + kGap;
    }
    std::vector<std::string> lines = WrapText(ToLatin1(window->previewText), width);
    XSetForeground(g_x11.display, g_x11.gc, g_x11.colours.text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        int top = textTop + static_cast<int>(i) * LineHeight();
        if (top + LineHeight() > place.bottom)
            break;
        XDrawString(g_x11.display, native.window, g_x11.gc, place.left, top + 1 + FontAscent(),
                    lines[i].data(), static_cast<int>(lines[i].size()));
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
    DrawPreview(window, *native);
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

void PaintPreview(HWND window) {
    X11Window* native = NativeOf(window);
    if (!native || !native->window || g_x11.lost)
        return;
    DrawPreview(window, *native);
    XFlush(g_x11.display);
}
