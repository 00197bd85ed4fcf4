// Drawing the dialog into shared memory: a flat face with its push buttons at their template
// positions, the focus ring, the status line and the preview, in the look of the X11 window. Text
// is drawn by the platform's own GDI (FreeType through fontconfig), so it is not limited to
// Latin-1.
#include "platform/wayland/wayland_internal.h"

#include "platform/dialog_look.h"
#include "platform/gdi.h"
#include "platform/window.h"

#include <algorithm>
#include <memory>

namespace wayland::paint {

namespace {

// The dialog's font: 8 points of the shell face, as the template asks.
constexpr int kPointSize = 80;
// Each line of text is drawn into a bitmap of exactly this many rows, so ink below row 15 is cut
// off.
constexpr int kTextHeight = 16;
// Packs 0xRRGGBB into 5-6-5 bits by dropping the low bits: kBackground 0xECECEC becomes 0xEF7D.
std::uint16_t Pack(std::uint32_t colour) {
    return static_cast<std::uint16_t>(((colour >> 8) & 0xF800) | ((colour >> 5) & 0x07E0) |
                                      ((colour >> 3) & 0x001F));
}

// Empty until the first text is drawn or measured, and again after ReleaseFont.
std::unique_ptr<CFont> g_font;

// Creates the font at first use. A failed creation leaves g_font empty, so the next call tries
// again; callers must take null.
CFont* Font() {
    if (!g_font) {
        g_font = std::make_unique<CFont>();
        if (!g_font->CreatePointFont(kPointSize, u"Tahoma"))
            g_font.reset();
    }
    return g_font.get();
}

// A line of text drawn by GDI into a 16-bit bitmap over the colour it will stand on, so that its
// edges blend with that; what is left of that colour is not copied.
struct Ink {
    // The bitmap's width, 0 when nothing was drawn; `pixels` is then empty and `right` stays 0.
    int width = 0;
    std::vector<std::uint16_t> pixels; // width x kTextHeight
    int right = 0;                     // one past the last column with ink
    // Kept in packed form because Text compares bitmap pixels with it to tell ink from face.
    std::uint16_t background = 0;
};

// Draws one line and copies it out of the bitmap. With empty text, no font or a failed bitmap it
// returns an Ink whose `right` is 0, so the column loop in Text never reads the empty pixels.
Ink Render(std::u16string_view text, std::uint32_t colour, std::uint32_t background) {
    Ink ink;
    ink.background = Pack(background);
    CFont* font = Font();
    if (text.empty() || !font)
        return ink;
    // Room for 16 pixels per UTF-16 unit and 16 spare: "OK" gets 48. From 255 units on the width
    // stays at 4096, and ink beyond it is lost.
    ink.width = std::min<int>(4096, 16 * static_cast<int>(text.size()) + 16);
    HDC dc = CreateCompatibleDC(nullptr);
    struct {
        BITMAPINFOHEADER header;
        // The three 5-6-5 masks must follow the header directly, as BI_BITFIELDS reads them there.
        // The negative height makes the rows run top first.
        DWORD masks[3];
    } info{{sizeof(BITMAPINFOHEADER), ink.width, -kTextHeight, 1, 16, BI_BITFIELDS, 0, 0, 0, 0, 0},
           {0xF800, 0x07E0, 0x001F}};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(&info),
                                      DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dc || !bitmap || !bits) {
        if (bitmap)
            DeleteObject(bitmap);
        if (dc)
            DeleteDC(dc);
        ink.width = 0;
        return ink;
    }
    // Rows of a DIB are padded to 32 bits, so this is the row length in 16-bit pixels: 48 stays
    // 48, while 17 would give 18.
    int rowPixels = (ink.width * 16 + 31) / 32 * 2;
    auto* rows = static_cast<std::uint16_t*>(bits);
    // Must come before the text: with a transparent background GDI blends the glyph edges with
    // what is already in the bitmap.
    std::fill(rows, rows + static_cast<std::size_t>(rowPixels) * kTextHeight, ink.background);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, *font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
    ExtTextOutW(dc, 0, 0, 0, nullptr, text.data(), static_cast<UINT>(text.size()), nullptr);
    // The pixels are copied out because `bits` belongs to the bitmap and goes with it below.
    ink.pixels.resize(static_cast<std::size_t>(ink.width) * kTextHeight);
    for (int y = 0; y < kTextHeight; ++y)
        for (int x = 0; x < ink.width; ++x) {
            std::uint16_t p = rows[static_cast<std::size_t>(y) * rowPixels + x];
            ink.pixels[static_cast<std::size_t>(y) * ink.width + x] = p;
            // Only columns with ink count, so spaces at the end of a line add nothing to its
            // width.
            if (p != ink.background)
                ink.right = std::max(ink.right, x + 1);
        }
    // The old objects go back first: GDI does not delete a bitmap that is still selected, and the
    // font stays in use for later lines.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return ink;
}

// Widens 5-6-5 back to 0xRRGGBB, repeating each channel's high bits at the bottom so that full
// stays full: 0x1F gives 0xFF. Packing loses bits, so 0xECECEC comes back as 0xEFEFEF; copying
// background pixels would leave a visible box around the text.
std::uint32_t Expand(std::uint16_t p) {
    std::uint32_t r = (p >> 11) & 0x1F, g = (p >> 5) & 0x3F, b = p & 0x1F;
    return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

// A border one pixel wide inside the rectangle, whose right and bottom are exclusive: hence the `-
// 1` on those sides.
void Frame(ShmBuffer& buffer, const RECT& r, std::uint32_t colour) {
    Fill(buffer, {r.left, r.top, r.right, r.top + 1}, colour);
    Fill(buffer, {r.left, r.bottom - 1, r.right, r.bottom}, colour);
    Fill(buffer, {r.left, r.top, r.left + 1, r.bottom}, colour);
    Fill(buffer, {r.right - 1, r.top, r.right, r.bottom}, colour);
}

} // namespace

// Clips the rectangle to the buffer's edges and sets the unused top byte of each pixel to 0xFF.
void Fill(ShmBuffer& buffer, const RECT& r, std::uint32_t colour) {
    int left = std::max(0, r.left), right = std::min(buffer.width, r.right);
    int top = std::max(0, r.top), bottom = std::min(buffer.height, r.bottom);
    for (int y = top; y < bottom; ++y)
        std::fill(buffer.pixels + static_cast<std::size_t>(y) * buffer.width + left,
                  buffer.pixels + static_cast<std::size_t>(y) * buffer.width + right,
                  0xFF000000u | colour);
}

// `background` must be the colour already in the buffer there, or the blended edges show as a
// fringe. Rows and columns are clipped one by one, so x and y may be negative.
void Text(ShmBuffer& buffer, int x, int y, std::u16string_view text, std::uint32_t colour,
          std::uint32_t background) {
    Ink ink = Render(text, colour, background);
    for (int row = 0; row < kTextHeight; ++row) {
        int ty = y + row;
        if (ty < 0 || ty >= buffer.height)
            continue;
        for (int column = 0; column < ink.right; ++column) {
            int tx = x + column;
            std::uint16_t p = ink.pixels[static_cast<std::size_t>(row) * ink.width + column];
            if (p != ink.background && tx >= 0 && tx < buffer.width)
                buffer.pixels[static_cast<std::size_t>(ty) * buffer.width + tx] =
                    0xFF000000u | Expand(p);
        }
    }
}

// Measures by drawing the whole line and discarding the result, so a call costs as much as
// drawing; the word wrapping below measures through it too.
int TextWidth(std::u16string_view text) {
    return Render(text, kText, kBackground).right;
}

int LineHeight() {
    return kTextHeight;
}

void Button(ShmBuffer& buffer, const RECT& r, std::u16string_view caption, bool enabled,
            bool pressed) {
    RECT face = {r.left + kButtonInset, r.top + kButtonInset, r.right - kButtonInset,
                 r.bottom - kButtonInset};
    // A face under two pixels either way has no room for its border, and nothing is drawn.
    if (face.right - face.left < 2 || face.bottom - face.top < 2)
        return;
    // Pressed is tested first, so it decides the face colour even for a disabled button; border
    // and caption still follow `enabled`.
    std::uint32_t faceColour = pressed ? kPressedFace : enabled ? kFace : kDisabledFace;
    Fill(buffer, face, faceColour);
    Frame(buffer, face, enabled ? kBorder : kDisabledBorder);
    // Pushed in: the caption sinks by a pixel.
    int shift = pressed ? 1 : 0;
    // Centres the caption by its inked width: in a face 80 wide, text of 20 starts 30 in, or 31
    // when pressed.
    int x = face.left + (face.right - face.left - TextWidth(caption)) / 2 + shift;
    int y = face.top + (face.bottom - face.top - kTextHeight) / 2 + shift;
    Text(buffer, x, y, caption, enabled ? kText : kDisabledText, faceColour);
}

// The next text drawn or measured creates the font again.
void ReleaseFont() {
    g_font.reset();
}

} // namespace wayland::paint

namespace wayland {

using namespace paint;

namespace {

// The status text is wrapped to the width left of the preview column (a line feed starts a new
// line); the band is cleared for all its lines.
void DrawStatusLine(HWND window, ShmBuffer& buffer) {
    // Wrapped lines after the fourth are not shown.
    constexpr int kLines = 4;
    int left = 0, top = 0;
    StatusLinePlace(*window, left, top);
    // Two pixels between lines: 18 a line, so the band is 72 high.
    int lineHeight = LineHeight() + 2;
    if (top >= window->height)
        return;
    RECT preview{};
    // Without a preview the text may use the whole window width.
    int right = PreviewPlace(*window, preview) ? preview.left : window->width;
    int margin = left;
    Fill(buffer, {0, top, right, top + kLines * lineHeight}, kBackground);
    // The left margin is kept on the right as well: with left 10 and right 300 the lines wrap at
    // 280.
    std::vector<std::u16string> lines =
        WrapWords(window->statusText, right - left - margin,
                  [](const std::u16string& line) { return TextWidth(line); });
    for (int line = 0; line < kLines && line < static_cast<int>(lines.size()); ++line)
        Text(buffer, left, top + line * lineHeight + 1, lines[line], kText, kBackground);
}

// The keyboard focus: a ring inside the button's border.
void DrawFocus(ShmBuffer& buffer, const RECT& control) {
    RECT ring{};
    if (!FocusRingPlace(control, ring))
        return;
    // Nested one-pixel frames, each a pixel further in, make up the ring's width.
    for (int i = 0; i < kFocusRingWidth; ++i)
        Frame(buffer, {ring.left + i, ring.top + i, ring.right - i, ring.bottom - i}, kFocusColour);
}

void DrawPicture(HWND window, ShmBuffer& buffer, const RECT& picture) {
    int left = std::max(0, picture.left), right = std::min(buffer.width, picture.right);
    int top = std::max(0, picture.top), bottom = std::min(buffer.height, picture.bottom);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            // Takes the unclipped picture rectangle with buffer coordinates, so clipping hides
            // part of the picture without shifting the rest. The three bytes are red, green and
            // blue.
            const std::uint8_t* p = PreviewPixel(*window, picture, x, y);
            buffer.pixels[static_cast<std::size_t>(y) * buffer.width + x] =
                0xFF000000u | static_cast<std::uint32_t>(p[0]) << 16 |
                static_cast<std::uint32_t>(p[1]) << 8 | p[2];
        }
}

void DrawPreview(HWND window, ShmBuffer& buffer) {
    int lineHeight = LineHeight() + 2;
    PreviewPlaces places;
    if (!PlacePreview(*window, lineHeight, places))
        return;
    const RECT& column = places.column;
    // The column is cleared before picture and text, which both stand on this colour.
    Fill(buffer, column, kBackground);
    DrawPicture(window, buffer, places.picture);
    std::vector<std::u16string> lines =
        WrapWords(window->previewText, column.right - column.left,
                  [](const std::u16string& line) { return TextWidth(line); });
    for (std::size_t i = 0; i < lines.size(); ++i) {
        int top = places.textTop + static_cast<int>(i) * lineHeight;
        // A line that would cross the column's bottom ends the text, so no line is cut in half.
        if (top + lineHeight > column.bottom)
            break;
        Text(buffer, column.left, top + 1, lines[i], kText, kBackground);
    }
}

} // namespace

// Draws nothing before the first configure, since xdg-shell forbids attaching a buffer earlier,
// nor while the window is hidden or the connection lost.
void PaintDialog(HWND window) {
    WaylandWindow* native = NativeOf(window);
    if (!native || !native->top.configured || !window->visible || g_wl.lost)
        return;
    // Wayland refuses buffers with a zero side, hence at least 1 by 1.
    ShmBuffer* buffer =
        FreeBuffer(native->top, std::max(1, window->width), std::max(1, window->height));
    if (!buffer)
        return;
    // The buffer may hold an older frame, so all of it is painted over.
    Fill(*buffer, {0, 0, buffer->width, buffer->height}, kBackground);
    const DialogTemplate* dialog = window->dialog;
    for (int i = 0; dialog && i < dialog->itemCount; ++i) {
        const DialogItemTemplate& item = dialog->items[i];
        // The held button looks pressed only while `held.inside` is set.
        bool pressed = native->held.id == item.id && native->held.inside;
        Button(*buffer, ControlRect(item), item.caption ? item.caption : u"",
               IsControlEnabled(*window, item), pressed);
        if (window->focusId == item.id)
            DrawFocus(*buffer, ControlRect(item));
    }
    // Drawn after the buttons, so both cover any button they overlap.
    DrawStatusLine(window, *buffer);
    DrawPreview(window, *buffer);
    PresentBuffer(native->top, *buffer);
}

// The whole face is one buffer: each change draws it again whole.
void PaintStatusLine(HWND window) {
    PaintDialog(window);
}

void PaintControl(HWND window, WORD) {
    PaintDialog(window);
}

void PaintPreview(HWND window) {
    PaintDialog(window);
}

} // namespace wayland
