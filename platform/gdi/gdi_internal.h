// What the GDI handles point at, shared by the device contexts and the fonts. The handles
// themselves are kept in one registry (handles.cpp); fonts (fonts.cpp) use it, and device contexts
// (device_context.cpp) use both.
#pragma once

#include "platform/device_context.h"
#include "platform/gdi.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace gdi {

// Every GDI call holds this for its whole length.
std::mutex& Lock();

// Objects are checked against the live ones before use, so a stale or made-up handle is refused
// rather than followed.
void Register(const void* object);
void Unregister(const void* object);
bool IsLive(const void* object);

} // namespace gdi

struct HGDIOBJ__ {
    enum class Kind { Bitmap, Font };
    explicit HGDIOBJ__(Kind k) : kind(k) {}
    virtual ~HGDIOBJ__() = default;
    HGDIOBJ__(const HGDIOBJ__&) = delete;
    HGDIOBJ__& operator=(const HGDIOBJ__&) = delete;

    const Kind kind;
    int selections = 0; // device contexts it is selected into
    bool stock = false; // the defaults of a new context: never deleted
};

namespace gdi {

// A DIB section of 16-bit 5-6-5 pixels.
struct Bitmap final : HGDIOBJ__ {
    Bitmap() : HGDIOBJ__(Kind::Bitmap) {}
    int width = 0;
    int height = 0;
    bool topDown = true;
    int rowPixels = 0; // a row is padded to a multiple of 4 bytes
    std::vector<std::uint16_t> pixels;

    // Row y counted from the top of the picture.
    std::uint16_t* Row(int y) {
        int stored = topDown ? y : height - 1 - y;
        return pixels.data() + static_cast<std::size_t>(stored) * rowPixels;
    }
};

struct FontLibrary;

// One face file opened by FreeType, shared by every font that draws with it.
struct FontFace {
    std::shared_ptr<FontLibrary> library; // outlives the face
    FT_Face face = nullptr;
    ~FontFace();
};

// The face and glyph that draw one character.
struct GlyphSource {
    std::shared_ptr<FontFace> face;
    FT_UInt glyph = 0;
};

// fontconfig's faces for one request, best first, shared by every font made for it.
struct FaceList {
    std::shared_ptr<FontLibrary> library; // outlives the set
    FcFontSet* set = nullptr;
    std::vector<std::shared_ptr<FontFace>> opened; // by position in `set`, opened when needed
    ~FaceList();
};

struct Font final : HGDIOBJ__ {
    Font() : HGDIOBJ__(Kind::Font) {}
    int emPixels = 0;
    std::shared_ptr<FaceList> faces; // none for the stock font, which draws nothing

    // The first face, in fontconfig's order, that has a glyph for c; else the first face's missing
    // glyph. No face when none can be opened.
    GlyphSource Find(char32_t c);
};

// The default font of a new device context.
Font& StockFont();

// A font whose em is emPixels high, matched by fontconfig from a face name; null when no face can
// be found.
HGDIOBJ CreateFontForPixels(int emPixels, const WCHAR* faceName);

} // namespace gdi

struct HDC__ {
    // A memory context draws into its bitmap; the screen's cannot be drawn on; a drawing
    // surface's draws pictures (IImage::Draw) into the surface's own pixels.
    enum class Kind { Screen, Memory, Surface };
    Kind kind = Kind::Screen;
    gdi::Bitmap* bitmap = nullptr;
    gdi::Font* font = nullptr;
    COLORREF textColour = RGB(0, 0, 0);
    COLORREF backColour = RGB(255, 255, 255);
    int backMode = OPAQUE;
    PixelTarget surface; // a surface's context only
};

namespace gdi {

// Every device context, whoever made it, is found here by its handle. A handle is a number that
// is never handed out twice, so one that was closed is refused, not followed into another context.
HDC AddContext(HDC__* context);
// Null when dc is not open.
HDC__* FindContext(HDC dc);
// Forgets dc; the caller deletes the context.
void RemoveContext(HDC dc);

} // namespace gdi
