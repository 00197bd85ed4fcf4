// Device contexts, DIB sections and text drawing; the drawing surfaces' contexts; CFont.
#include "platform/gdi/gdi_internal.h"
#include "platform/window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace gdi {

namespace {

// The screen's resolution, in pixels per logical inch, both ways: the one value that turns a
// font's points into pixels. A desktop's usual 96 keeps a 20-point word within a 128-pixel
// texture, as it is meant to be.
constexpr int kScreenPixelsPerInch = 96;

// Both edges are held to this, so a bitmap has at most 16384 * 16384 pixels of two bytes each, 512
// MiB, and the row arithmetic stays well within an int.
constexpr int kMaxBitmapEdge = 16384;

// The default bitmap of a new memory context: one black pixel, as on the handset.
Bitmap& StockBitmap() {
    // Built on first use and then shared by every context that has no bitmap of its own, which is
    // why SelectObject exempts stock bitmaps from its one-context rule.
    static Bitmap* bitmap = [] {
        auto* stock = new Bitmap;
        stock->stock = true;
        stock->width = stock->height = 1;
        stock->rowPixels = 2;
        stock->pixels.assign(2, 0);
        Register(stock);
        return stock;
    }();
    return *bitmap;
}

// Half-open edges make the width right - left, and a box with left >= right or top >= bottom holds
// no pixels.
struct Box {
    int left, top, right, bottom; // right and bottom excluded
};

// Boxes that do not overlap give a reversed box rather than a zero one, so users must treat left >
// right as empty too.
Box Intersect(Box a, Box b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

// A COLORREF has red in its lowest byte, while the pixel has red in its highest bits. Low bits are
// dropped: RGB(255, 128, 0) gives 31, 32 and 0, which pack to 0xFC00.
std::uint16_t Pack565(COLORREF colour) {
    unsigned r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    return static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

void Fill(Bitmap& target, Box box, COLORREF colour) {
    std::uint16_t pixel = Pack565(colour);
    // A reversed box would hand std::fill an end before its start and it would run out of the row.
    // The rows need no such test, as their loop then never starts.
    if (box.left >= box.right)
        return;
    for (int y = box.top; y < box.bottom; ++y)
        std::fill(target.Row(y) + box.left, target.Row(y) + box.right, pixel);
}

// coverage of 255 puts the text colour; less mixes it with what is there, in 8-bit channels.
void Blend(std::uint16_t& pixel, COLORREF colour, unsigned coverage) {
    unsigned r5 = pixel >> 11, g6 = (pixel >> 5) & 0x3F, b5 = pixel & 0x1F;
    // The top bits are repeated in the low ones so that the full range is reached: 31 becomes 248
    // | 7 = 255, where a shift alone would stop at 248 and darken white.
    unsigned r = (r5 << 3) | (r5 >> 2), g = (g6 << 2) | (g6 >> 4), b = (b5 << 3) | (b5 >> 2);
    auto mix = [coverage](unsigned under, unsigned over) {
        // Adding 127 rounds the division to the nearest value. Under 100, over 200 and coverage 64
        // give (12800 + 19100 + 127) / 255 = 125.
        return (over * coverage + under * (255 - coverage) + 127) / 255;
    };
    r = mix(r, colour & 0xFF);
    g = mix(g, (colour >> 8) & 0xFF);
    b = mix(b, (colour >> 16) & 0xFF);
    pixel = static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// Blends a rendered glyph with its top-left pixel at (left, top), inside clip only.
void DrawGlyph(Bitmap& target, const FT_Bitmap& glyph, int left, int top, Box clip,
               COLORREF colour) {
    // Bitmaps in other pixel modes put nothing on the target; the caller still moves its pen past
    // them.
    if (glyph.pixel_mode != FT_PIXEL_MODE_GRAY && glyph.pixel_mode != FT_PIXEL_MODE_MONO)
        return;
    int rows = static_cast<int>(glyph.rows), width = static_cast<int>(glyph.width);
    // A negative pitch means the rows are stored bottom first.
    const unsigned char* first =
        glyph.pitch >= 0 ? glyph.buffer : glyph.buffer - static_cast<long>(rows - 1) * glyph.pitch;
    // Clipping once here keeps both loops inside the bitmap and the glyph without a test for each
    // pixel. A glyph at left = -3 with a clip starting at 0 is read from its column 3.
    Box box = Intersect(clip, {left, top, left + width, top + rows});
    for (int y = box.top; y < box.bottom; ++y) {
        // The pitch is added with its sign, so this steps down the picture for either storage
        // order.
        const unsigned char* source = first + static_cast<long>(y - top) * glyph.pitch;
        std::uint16_t* row = target.Row(y);
        for (int x = box.left; x < box.right; ++x) {
            int column = x - left;
            // Grey levels are scaled to 0..255 by the glyph's own count of greys. Mono rows hold
            // eight pixels a byte, highest bit first: column 10 is bit 5 of byte 1.
            unsigned coverage = glyph.pixel_mode == FT_PIXEL_MODE_GRAY
                                    ? source[column] * 255u / std::max(1u, glyph.num_grays - 1u)
                                    : ((source[column >> 3] >> (7 - (column & 7))) & 1) * 255u;
            if (coverage)
                Blend(row[x], colour, coverage);
        }
    }
}

// The em size of the font on the face, which other fonts may have set differently.
bool SizeFace(FT_Face face, int emPixels) {
    if (face->size && face->size->metrics.y_ppem == emPixels &&
        face->size->metrics.x_ppem == emPixels)
        return true;
    // A width of 0 tells FreeType to use the height for both.
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(emPixels)) == 0)
        return true;
    // A face made of fixed bitmap sizes may not have the one asked for; its first size is taken
    // instead, so its glyphs can be taller or shorter than emPixels.
    return FT_HAS_FIXED_SIZES(face) && FT_Select_Size(face, 0) == 0;
}

} // namespace

} // namespace gdi

using gdi::Bitmap;
using gdi::Font;

namespace {

using Kind = HDC__::Kind;

// The caller holds gdi::Lock(). A context starts with the stock bitmap and font selected and
// counted, so neither pointer is ever null and FreeDc can lower both counts without a test.
HDC NewDc(Kind kind, const PixelTarget& surface = {}) {
    auto* context = new HDC__;
    context->kind = kind;
    context->surface = surface;
    context->bitmap = &gdi::StockBitmap();
    context->font = &gdi::StockFont();
    context->bitmap->selections += 1;
    context->font->selections += 1;
    return gdi::AddContext(context);
}

// The context of dc when it is open and of that kind.
HDC__* OpenContext(HDC dc, Kind kind) {
    // Checking the kind keeps the closing calls apart: ReleaseDC takes only screen contexts,
    // DeleteDC only memory ones and CloseDeviceContext only surface ones.
    HDC__* context = gdi::FindContext(dc);
    return context && context->kind == kind ? context : nullptr;
}

// Lowering the counts lets DeleteObject accept whatever was still selected here. The handle is
// taken off the list before the context is freed, so no lookup can return a dead one.
void FreeDc(HDC dc, HDC__* context) {
    context->bitmap->selections -= 1;
    context->font->selections -= 1;
    gdi::RemoveContext(dc);
    delete context;
}

} // namespace

HDC GetDC(HWND) {
    std::lock_guard<std::mutex> lock(gdi::Lock());
    return NewDc(Kind::Screen);
}

int ReleaseDC(HWND, HDC dc) {
    std::lock_guard<std::mutex> lock(gdi::Lock());
    HDC__* context = OpenContext(dc, Kind::Screen);
    if (!context)
        return 0;
    FreeDc(dc, context);
    return 1;
}

// The given context is only checked, and nothing is copied from it; null is accepted.
HDC CreateCompatibleDC(HDC dc) {
    std::lock_guard<std::mutex> lock(gdi::Lock());
    if (dc && !gdi::FindContext(dc))
        return nullptr;
    return NewDc(Kind::Memory);
}

BOOL DeleteDC(HDC dc) {
    std::lock_guard<std::mutex> lock(gdi::Lock());
    HDC__* context = OpenContext(dc, Kind::Memory);
    if (!context)
        return FALSE;
    FreeDc(dc, context);
    return TRUE;
}

HDC OpenDeviceContext(const PixelTarget& target) {
    std::lock_guard<std::mutex> lock(gdi::Lock());
    return NewDc(Kind::Surface, target);
}

void CloseDeviceContext(HDC dc) {
    std::lock_guard<std::mutex> lock(gdi::Lock());
    if (HDC__* context = OpenContext(dc, Kind::Surface))
        FreeDc(dc, context);
}

// When dc is not an open surface context, target is left as it was.
bool FindPixelTarget(HDC dc, PixelTarget& target) {
    std::lock_guard<std::mutex> lock(gdi::Lock());
    HDC__* context = OpenContext(dc, Kind::Surface);
    if (!context)
        return false;
    target = context->surface;
    return true;
}

int GetDeviceCaps(HDC dc, int index) {
    std::lock_guard<std::mutex> lock(gdi::Lock());
    if (!gdi::FindContext(dc))
        return 0;
    if (index == LOGPIXELSX || index == LOGPIXELSY)
        return gdi::kScreenPixelsPerInch;
    return 0;
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD) {
    // Cleared before any check, so every refusal below leaves the caller with a null pointer.
    if (bits)
        *bits = nullptr;
    auto refuse = [](const char* why) -> HBITMAP {
        std::fprintf(stderr, "quillory: GDI: CreateDIBSection: %s; the text cannot be drawn\n",
                     why);
        return nullptr;
    };
    if (!info || !bits)
        return refuse("no bitmap information or no place for the bits");
    const BITMAPINFOHEADER& header = info->bmiHeader;
    if (header.biSize < sizeof(BITMAPINFOHEADER))
        return refuse("the header is too short");
    if (usage != DIB_RGB_COLORS || section != nullptr)
        return refuse("only DIB_RGB_COLORS without a file-mapping section is offered");
    if (header.biPlanes != 1 || header.biBitCount != 16 || header.biCompression != BI_BITFIELDS)
        return refuse("only 16-bit BI_BITFIELDS bitmaps are offered");
    // The masks follow the 40-byte header, as the caller laid them out.
    DWORD masks[3];
    // This runs only once BI_BITFIELDS is certain, since other layouts need not have masks here.
    // The bytes are copied from the block itself because bmiColors is declared with room for just
    // one of the three.
    std::memcpy(masks, reinterpret_cast<const unsigned char*>(info) + sizeof(BITMAPINFOHEADER),
                sizeof masks);
    if (masks[0] != 0xF800 || masks[1] != 0x07E0 || masks[2] != 0x001F)
        return refuse("only the 5-6-5 masks 0xF800, 0x07E0, 0x001F are offered");
    // Widened before the sign is changed: the lowest 32-bit height, -2147483648, has no positive
    // counterpart in 32 bits. As a long long it becomes 2147483648 and the range test refuses it.
    long long height =
        header.biHeight < 0 ? -static_cast<long long>(header.biHeight) : header.biHeight;
    if (header.biWidth < 1 || header.biWidth > gdi::kMaxBitmapEdge || height < 1 ||
        height > gdi::kMaxBitmapEdge)
        return refuse("the size is out of range");

    std::lock_guard<std::mutex> lock(gdi::Lock());
    if (dc && !gdi::FindContext(dc))
        return nullptr;
    auto* bitmap = new Bitmap;
    bitmap->width = header.biWidth;
    bitmap->height = static_cast<int>(height);
    bitmap->topDown = header.biHeight < 0;
    // Rows are padded to whole 32-bit words.
    bitmap->rowPixels = (bitmap->width * 16 + 31) / 32 * 2;
    // The caller's *bits points into this vector, so it must not be resized while the bitmap
    // lives. For the row length, a width of 5 gives (80 + 31) / 32 * 2 = 6 pixels.
    bitmap->pixels.assign(static_cast<std::size_t>(bitmap->rowPixels) * bitmap->height, 0);
    gdi::Register(bitmap);
    *bits = bitmap->pixels.data();
    return bitmap;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    std::lock_guard<std::mutex> lock(gdi::Lock());
    HDC__* context = gdi::FindContext(dc);
    // IsLive comes before any look inside the object, because a handle that was already deleted
    // must not be read.
    if (!context || !object || !gdi::IsLive(object))
        return nullptr;
    HGDIOBJ previous = nullptr;
    if (object->kind == HGDIOBJ__::Kind::Bitmap) {
        auto* bitmap = static_cast<Bitmap*>(object);
        // A bitmap draws for one memory context at a time.
        if (context->kind != Kind::Memory ||
            (bitmap->selections > 0 && context->bitmap != bitmap && !bitmap->stock))
            return nullptr;
        // The old count falls before the new one rises, so selecting the bitmap that is already
        // selected goes from 1 to 0 and back to 1.
        previous = context->bitmap;
        context->bitmap->selections -= 1;
        context->bitmap = bitmap;
    } else {
        previous = context->font;
        context->font->selections -= 1;
        context->font = static_cast<Font*>(object);
    }
    object->selections += 1;
    return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
    std::lock_guard<std::mutex> lock(gdi::Lock());
    if (!object || !gdi::IsLive(object))
        return FALSE;
    // Stock objects are never deleted, and that is no failure.
    if (object->stock)
        return TRUE;
    // The caller has to select another object into the context first, usually the one SelectObject
    // returned.
    if (object->selections > 0)
        return FALSE;
    gdi::Unregister(object);
    delete object;
    return TRUE;
}

COLORREF SetBkColor(HDC dc, COLORREF colour) {
    std::lock_guard<std::mutex> lock(gdi::Lock());
    HDC__* context = gdi::FindContext(dc);
    if (!context)
        return 0xFFFFFFFF; // CLR_INVALID
    // The mask drops the top byte, so a colour stored here can never be mistaken for the
    // 0xFFFFFFFF of a failure.
    return std::exchange(context->backColour, colour & 0xFFFFFF);
}

int SetBkMode(HDC dc, int mode) {
    std::lock_guard<std::mutex> lock(gdi::Lock());
    HDC__* context = gdi::FindContext(dc);
    // 0 can mean failure because the two modes are 1 and 2.
    if (!context || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    return std::exchange(context->backMode, mode);
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
    std::lock_guard<std::mutex> lock(gdi::Lock());
    HDC__* context = gdi::FindContext(dc);
    if (!context)
        return 0xFFFFFFFF; // CLR_INVALID
    return std::exchange(context->textColour, colour & 0xFFFFFF);
}

// Works in passes: fill the rectangle, find a face for each character and measure the common cell,
// fill the cell in opaque mode, then draw. The fills must come first, or they would wipe out
// glyphs already drawn.
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, const WCHAR* text,
                 UINT count, const int* spacing) {
    std::lock_guard<std::mutex> lock(gdi::Lock());
    HDC__* context = OpenContext(dc, Kind::Memory);
    // Null text is fine with a count of 0, which lets a call only fill its rectangle.
    if (!context || (count > 0 && !text))
        return FALSE;
    Bitmap& target = *context->bitmap;
    Font& font = *context->font;

    gdi::Box clip = {0, 0, target.width, target.height};
    if (rect && (options & ETO_CLIPPED))
        clip = gdi::Intersect(clip, {rect->left, rect->top, rect->right, rect->bottom});
    // This fill depends on the option alone, not on the background mode, and is bounded by the
    // bitmap.
    if (rect && (options & ETO_OPAQUE))
        gdi::Fill(target,
                  gdi::Intersect({0, 0, target.width, target.height},
                                 {rect->left, rect->top, rect->right, rect->bottom}),
                  context->backColour);

    // Characters with their faces, and the cell's ascent and descent over all the faces used.
    struct Placed {
        gdi::GlyphSource source;
        UINT firstUnit, units;
    };
    std::vector<Placed> placed;
    int ascent = 0, descent = 0;
    for (UINT i = 0; i < count;) {
        char32_t c = text[i];
        UINT units = 1;
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // Each half of the pair carries ten bits: 0xD83D and 0xDE00 give 0x10000 + 0xF400 +
            // 0x200 = 0x1F600. A half without its partner is looked up as it stands.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            units = 2;
        }
        gdi::GlyphSource source = font.Find(c);
        if (source.face && gdi::SizeFace(source.face->face, font.emPixels)) {
            const FT_Size_Metrics& metrics = source.face->face->size->metrics;
            // FreeType's metrics are in 64ths of a pixel, and adding 63 rounds up so that no part
            // of a glyph's height is lost: 1217 gives 20 where 1216 gives 19. The descender is
            // negative below the baseline, hence the sign.
            ascent = std::max(ascent, static_cast<int>((metrics.ascender + 63) >> 6));
            descent = std::max(descent, static_cast<int>((-metrics.descender + 63) >> 6));
        }
        placed.push_back({source, i, units});
        i += units;
    }

    // Each glyph once: its advance for the opaque cell first, then its pixels.
    auto advanceOf = [&](const Placed& p, const FT_GlyphSlot slot) {
        // A surrogate pair moves the pen by the sum of both its entries, so spacing is always
        // indexed by UTF-16 unit and not by character.
        if (spacing) {
            int sum = 0;
            for (UINT u = 0; u < p.units; ++u)
                sum += spacing[p.firstUnit + u];
            return sum;
        }
        // Rounded to the nearest pixel: 416 64ths, or 6.5 pixels, gives 7. Without spacing, a
        // glyph that cannot be loaded takes no room.
        return slot ? static_cast<int>((slot->advance.x + 32) >> 6) : 0;
    };
    auto load = [&](const Placed& p, FT_Int32 flags) -> FT_GlyphSlot {
        if (!p.source.face)
            return nullptr;
        FT_Face face = p.source.face->face;
        // The size is set again for each glyph because characters may alternate between faces that
        // other fonts also use. The slot returned belongs to the face and is overwritten by its
        // next load, so it must be used before then.
        if (!gdi::SizeFace(face, font.emPixels) || FT_Load_Glyph(face, p.source.glyph, flags) != 0)
            return nullptr;
        return face->glyph;
    };
    // The whole width has to be known before the first glyph is drawn, so this takes a pass of its
    // own. With spacing given, the widths need no glyph loaded.
    if (context->backMode == OPAQUE) {
        int width = 0;
        for (const Placed& p : placed)
            width += advanceOf(p, spacing ? nullptr : load(p, FT_LOAD_DEFAULT));
        gdi::Fill(target, gdi::Intersect(clip, {x, y, x + width, y + ascent + descent}),
                  context->backColour);
    }
    int pen = x, baseline = y + ascent;
    for (const Placed& p : placed) {
        FT_GlyphSlot slot = load(p, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL);
        // FreeType measures bitmap_top upwards from the baseline while rows count downwards. With
        // y = 10 and an ascent of 15 the baseline is 25, and a bitmap_top of 12 puts the first row
        // at 13.
        if (slot)
            gdi::DrawGlyph(target, slot->bitmap, pen + slot->bitmap_left,
                           baseline - slot->bitmap_top, clip, context->textColour);
        pen += advanceOf(p, slot);
    }
    return TRUE;
}

DWORD GetGlyphIndicesW(HDC dc, const WCHAR* text, int count, WORD* indices, DWORD flags) {
    std::lock_guard<std::mutex> lock(gdi::Lock());
    constexpr DWORD kGdiError = 0xFFFFFFFF;
    HDC__* context = gdi::FindContext(dc);
    if (!context || count < 0 || (count > 0 && (!text || !indices)))
        return kGdiError;
    for (int i = 0; i < count; ++i) {
        // Units are looked up one by one, so the halves of a surrogate pair are not joined here as
        // they are in ExtTextOutW.
        gdi::GlyphSource source = context->font->Find(text[i]);
        WORD glyph = static_cast<WORD>(source.glyph);
        indices[i] = glyph == 0 && (flags & GGI_MARK_NONEXISTING_GLYPHS) ? 0xFFFF : glyph;
    }
    return static_cast<DWORD>(count);
}

// ---- CFont ----------------------------------------------------------------------------------

// The largest em the fonts are made for; beyond it a request is surely a mistake.
static constexpr int kMaxEmPixels = 4096;

CFont::~CFont() {
    DeleteObject();
}

BOOL CFont::CreatePointFont(int pointSize, const WCHAR* faceName, HDC dc) {
    // An object holds one font at a time; DeleteObject must be called before another can be made.
    if (m_hObject || !faceName)
        return FALSE;
    HDC screen = dc ? nullptr : GetDC(nullptr);
    int pixelsPerInch = GetDeviceCaps(dc ? dc : screen, LOGPIXELSY);
    if (screen)
        ReleaseDC(nullptr, screen);
    // Tenths of a point to pixels, truncated as the framework does.
    long long pixels = std::llabs(static_cast<long long>(pixelsPerInch) * pointSize / 720);
    // 200 tenths of a point at 96 pixels per inch give 19200 / 720 = 26 pixels. A context that is
    // not open reports 0 pixels per inch, so it is refused here as well.
    if (pixels < 1 || pixels > kMaxEmPixels) {
        std::fprintf(stderr, "quillory: GDI: a font of %d tenths of a point is %lld pixels high\n",
                     pointSize, pixels);
        return FALSE;
    }
    // Taken only now because GetDC, GetDeviceCaps and ReleaseDC each take the same lock, and a
    // std::mutex already held by this thread cannot be locked again.
    std::lock_guard<std::mutex> lock(gdi::Lock());
    m_hObject = gdi::CreateFontForPixels(static_cast<int>(pixels), faceName);
    return m_hObject ? TRUE : FALSE;
}

BOOL CFont::DeleteObject() {
    if (!m_hObject)
        return FALSE;
    HGDIOBJ object = m_hObject;
    // The handle is cleared whatever the outcome below, so the font should be selected out of
    // every context before this call or the destructor runs.
    m_hObject = nullptr;
    return ::DeleteObject(object);
}
