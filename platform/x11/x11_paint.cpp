// Drawing the dialog: a flat face with its push buttons at their template positions, the status
// line below them and the preview in the free column beside them.
#include "platform/x11/x11_internal.h"

#include "platform/dialog_look.h"
#include "platform/x11/x11_dialog.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>

namespace {
// Metrics of the server's default font, for when no font could be loaded to measure.
constexpr int kDefaultCharWidth = 6;
constexpr int kDefaultAscent = 10;
constexpr int kDefaultDescent = 3;
// The status band's lines.
constexpr int kStatusLines = 4;

// The two extra pixels leave one above and one below each line, since text is drawn at top + 1 +
// FontAscent(). With the default metrics a line takes 10 + 3 + 2 = 15 pixels.
int LineHeight() {
    return FontAscent() + FontDescent() + 2;
}
} // namespace

std::vector<std::string> WrapText(const std::string& text, int width) {
    return WrapWords(text, width, [](const std::string& line) { return TextWidth(line); });
}

// Text is Latin-1 by now, so bytes count characters: without a font, "OK" measures 2 * 6 = 12
// pixels.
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
    // Below two pixels no outline fits, and a width or height of zero or less would turn into a
    // huge number in the unsigned casts below.
    if (width < 2 || height < 2)
        return;
    // The pushed-in look is tested first, so it wins over the disabled face.
    XSetForeground(display, gc,
                   pressed   ? colours.pressedFace
                   : enabled ? colours.face
                             : colours.disabledFace);
    XFillRectangle(display, window, gc, x, y, static_cast<unsigned>(width),
                   static_cast<unsigned>(height));
    XSetForeground(display, gc, enabled ? colours.border : colours.disabledBorder);
    // XDrawRectangle covers one pixel more than the width and height it is given, so one is taken
    // off to keep the border on the filled face.
    XDrawRectangle(display, window, gc, x, y, static_cast<unsigned>(width - 1),
                   static_cast<unsigned>(height - 1));
    // Pushed in: the caption sinks by a pixel.
    int shift = pressed ? 1 : 0;
    int textX = x + (width - TextWidth(caption)) / 2 + shift;
    // XDrawString wants the baseline, not the top of the text. For a height of 20 with ascent 10
    // and descent 3 the baseline lies (20 - 13) / 2 + 10 = 13 pixels below y.
    int textY = y + (height - FontAscent() - FontDescent()) / 2 + FontAscent() + shift;
    XSetForeground(display, gc, enabled ? colours.text : colours.disabledText);
    XDrawString(display, window, gc, textX, textY, caption.data(),
                static_cast<int>(caption.size()));
}

// The keyboard focus: a ring inside the button's border.
static void PaintFocus(Window window, const RECT& r) {
    RECT ring{};
    if (!FocusRingPlace(r, ring))
        return;
    int width = ring.right - ring.left, height = ring.bottom - ring.top;
    XSetForeground(g_x11.display, g_x11.gc, g_x11.colours.focus);
    // The GC is shared by all drawing here, so the line width set for the ring must be put back
    // afterwards, or the next button border would be drawn as thick.
    XSetLineAttributes(g_x11.display, g_x11.gc, kFocusRingWidth, LineSolid, CapButt, JoinMiter);
    // A wide line is centred on its path, so the path runs one pixel inside the ring's rectangle
    // on each side.
    XDrawRectangle(g_x11.display, window, g_x11.gc, ring.left + 1, ring.top + 1,
                   static_cast<unsigned>(width - 2), static_cast<unsigned>(height - 2));
    XSetLineAttributes(g_x11.display, g_x11.gc, 0, LineSolid, CapButt, JoinMiter);
}

// Both the full repaint and the single-button repaint go through here, so a button looks the same
// either way. The focus ring comes last because the button's face would cover it.
static void PaintItem(HWND window, const X11Window& native, const DialogItemTemplate& item) {
    bool pressed = native.held.id == item.id && native.held.inside;
    // An item without a caption is drawn with an empty one, as a null pointer cannot be made into
    // a string view.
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
    // Without a preview the band runs to the window's right edge. The left margin is kept on the
    // right too: with left 8 and right 240 the text wraps at 224 pixels.
    int right = PreviewPlace(*window, preview) ? preview.left : window->width;
    int margin = left;
    // False asks the server for no Expose events, so clearing does not itself cause another
    // repaint.
    XClearArea(g_x11.display, native.window, 0, top, static_cast<unsigned>(right),
               static_cast<unsigned>(kStatusLines * LineHeight()), False);
    std::vector<std::string> lines = WrapText(ToLatin1(window->statusText), right - left - margin);
    XSetForeground(g_x11.display, g_x11.gc, g_x11.colours.text);
    // Wrapped lines beyond the band's kStatusLines are not drawn.
    for (int line = 0; line < kStatusLines && line < static_cast<int>(lines.size()); ++line)
        XDrawString(g_x11.display, native.window, g_x11.gc, left,
                    top + line * LineHeight() + 1 + FontAscent(), lines[line].data(),
                    static_cast<int>(lines[line].size()));
}

// The screen's pixel value of a colour, for the TrueColor visuals Mesa draws on; -1 elsewhere.
static long PixelValue(const Visual& visual, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    if (visual.c_class != TrueColor && visual.c_class != DirectColor)
        return -1;
    // Scales 0..255 to the mask's own range, rounding to nearest, and moves it into place. For
    // mask 0xF800 and value 128: shift 11, top 31, (128 * 31 + 127) / 255 = 16, giving 0x8000. An
    // empty mask is handled first because counting its trailing zeros is undefined.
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

// The preview's picture scaled into `picture`.
static void DrawPicture(HWND window, Window target, const RECT& picture) {
    Display* display = g_x11.display;
    int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    int width = picture.right - picture.left, height = picture.bottom - picture.top;
    // Black serves as a probe: it gives 0 on a usable visual and -1 elsewhere, so no pixel in the
    // loop below can come out as -1.
    if (PixelValue(*visual, 0, 0, 0) < 0 || width <= 0 || height <= 0)
        return;
    // The image starts without data because the buffer's size depends on bytes_per_line, which
    // Xlib works out here from the width and the 32-bit padding.
    XImage* image = XCreateImage(
        display, visual, static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, 0, nullptr,
        static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (!image)
        return;
    // The buffer must come from malloc, as XDestroyImage releases it with the image.
    image->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) *
                                                 static_cast<std::size_t>(height)));
    if (!image->data) {
        XDestroyImage(image);
        return;
    }
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            // PreviewPixel is asked in window coordinates, while XPutPixel below counts from the
            // image's own corner.
            const std::uint8_t* p =
                PreviewPixel(*window, picture, picture.left + column, picture.top + row);
            XPutPixel(image, column, row,
                      static_cast<unsigned long>(PixelValue(*visual, p[0], p[1], p[2])));
        }
    XPutImage(display, target, g_x11.gc, image, 0, 0, picture.left, picture.top,
              static_cast<unsigned>(width), static_cast<unsigned>(height));
    XDestroyImage(image);
}

static void DrawPreview(HWND window, const X11Window& native) {
    PreviewPlaces places;
    // When no place is found, nothing is cleared or drawn. The line height is passed in because
    // the font is known only here.
    if (!PlacePreview(*window, LineHeight(), places))
        return;
    const RECT& column = places.column;
    int width = column.right - column.left;
    XClearArea(g_x11.display, native.window, column.left, column.top, static_cast<unsigned>(width),
               static_cast<unsigned>(column.bottom - column.top), False);
    DrawPicture(window, native.window, places.picture);
    std::vector<std::string> lines = WrapText(ToLatin1(window->previewText), width);
    XSetForeground(g_x11.display, g_x11.gc, g_x11.colours.text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        int top = places.textTop + static_cast<int>(i) * LineHeight();
        // A line that would cross the column's bottom ends the text. With line height 15, textTop
        // 200 and bottom 240, lines at 200 and 215 are drawn and the one at 230 is not.
        if (top + LineHeight() > column.bottom)
            break;
        XDrawString(g_x11.display, native.window, g_x11.gc, column.left, top + 1 + FontAscent(),
                    lines[i].data(), static_cast<int>(lines[i].size()));
    }
}

// Does nothing once the connection is lost, since no Xlib call may follow that. The window is
// cleared before anything is drawn, and the closing flush sends the buffered requests at once.
void PaintDialog(HWND window) {
    X11Window* native = NativeOf(window);
    if (!native || !native->window || g_x11.lost)
        return;
    XClearWindow(g_x11.display, native->window);
    const DialogTemplate* dialog = window->dialog;
    // A window without a template skips the buttons but still gets its status line and preview.
    for (int i = 0; dialog && i < dialog->itemCount; ++i)
        PaintItem(window, *native, dialog->items[i]);
    DrawStatusLine(window, *native);
    DrawPreview(window, *native);
    XFlush(g_x11.display);
}

// Repaints the first item with this id and leaves the rest of the window alone; an unknown id
// draws nothing.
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

// Needs no clearing of the window, because DrawStatusLine clears its own band, so buttons and
// preview stay as they are.
void PaintStatusLine(HWND window) {
    X11Window* native = NativeOf(window);
    if (!native || !native->window || g_x11.lost)
        return;
    DrawStatusLine(window, *native);
    XFlush(g_x11.display);
}

// Likewise limited to the preview's column, which DrawPreview clears before drawing the picture
// and its text.
void PaintPreview(HWND window) {
    X11Window* native = NativeOf(window);
    if (!native || !native->window || g_x11.lost)
        return;
    DrawPreview(window, *native);
    XFlush(g_x11.display);
}
