// Fonts: fontconfig chooses the faces for a request, FreeType opens them. The configuration, the
// faces sorted for each request and the opened faces are kept for the next font, so only the
// first font after start-up pays for loading them.
#include "platform/codepage.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/wide.h"

#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <utility>

namespace gdi {

// Turns a face name and an em size into a registered font, and a character into the opened face
// and glyph that draw it. CreateFontForPixels stores fontconfig's sorted faces under the request,
// and Font::Find later walks that list, opening a face through OpenFace only when its coverage
// claims the character. Fonts, face lists and opened faces hold shared pointers down to the
// library, so FreeType and the configuration are shut down only after their last user. Except for
// ReleaseFontCache, nothing here takes gdi::Lock(), so callers must already hold it.
struct FontLibrary {
    FT_Library freetype = nullptr;
    FcConfig* config = nullptr;
    ~FontLibrary() {
        if (freetype)
            FT_Done_FreeType(freetype);
        if (config)
            FcConfigDestroy(config);
    }
};

// The body runs before the library member is released, so FreeType is still up when the face is
// closed.
FontFace::~FontFace() {
    if (face)
        FT_Done_Face(face);
}

namespace {

// Sorting the faces for a request costs far more than drawing a word, so a request is sorted
// once: by face name, em and language.
struct FontCache {
    std::shared_ptr<FontLibrary> library;
    std::map<std::pair<std::string, int>, std::shared_ptr<FontFace>> faces;
    std::map<std::tuple<std::string, int, std::string>, std::shared_ptr<FaceList>> requests;
};

FontCache& Cache() {
    static FontCache cache;
    return cache;
}

// The library is cached only once both parts have started. After a failure the half-built one is
// destroyed on return, and the next call tries again.
std::shared_ptr<FontLibrary> Library() {
    FontCache& cache = Cache();
    if (cache.library)
        return cache.library;
    auto library = std::make_shared<FontLibrary>();
    if (FT_Init_FreeType(&library->freetype) != 0) {
        // Keeps the destructor from shutting down a FreeType that never started.
        library->freetype = nullptr;
        std::fprintf(stderr, "quillory: GDI: FreeType cannot be started; text will not be drawn "
                             "(is libfreetype6 installed?)\n");
        return nullptr;
    }
    library->config = FcInitLoadConfigAndFonts();
    if (!library->config) {
        std::fprintf(stderr, "quillory: GDI: the fontconfig configuration cannot be loaded; text "
                             "will not be drawn (check the fontconfig set-up)\n");
        return nullptr;
    }
    cache.library = library;
    return library;
}

// The default character set is that of the ANSI code page; fontconfig knows it as a language.
const char* DefaultCharsetLanguage() {
    switch (GetACP()) {
    case 949:
        return "ko";
    case 932:
        return "ja";
    case 936:
        return "zh-cn";
    case 950:
        return "zh-tw";
    default:
        return nullptr;
    }
}

std::shared_ptr<FontFace> OpenFace(const std::shared_ptr<FontLibrary>& library,
                                   const std::string& file, int index) {
    FontCache& cache = Cache();
    // False for a font that outlived ReleaseFontCache: its list still holds the old library. Such
    // a face must neither come from the cache nor enter it, since the key (file and index) does
    // not tell libraries apart.
    bool shared = cache.library == library;
    if (shared) {
        auto found = cache.faces.find({file, index});
        if (found != cache.faces.end())
            return found->second;
    }
    auto face = std::make_shared<FontFace>();
    face->library = library;
    if (FT_New_Face(library->freetype, file.c_str(), index, &face->face) != 0) {
        face->face = nullptr;
        std::fprintf(stderr, "quillory: GDI: %s: FreeType cannot open this face\n",
                     EscapeControls(file).c_str());
        return nullptr;
    }
    if (shared)
        cache.faces[{file, index}] = face;
    return face;
}

} // namespace

FaceList::~FaceList() {
    if (set)
        FcFontSetDestroy(set);
}

GlyphSource Font::Find(char32_t c) {
    if (!faces || faces->set->nfont == 0)
        return {};
    FaceList& list = *faces;
    // Does its work on the first call only; later calls find the size unchanged and keep the
    // opened faces.
    list.opened.resize(static_cast<std::size_t>(list.set->nfont));
    auto open = [&list](int k) -> std::shared_ptr<FontFace> {
        if (!list.opened[k]) {
            FcChar8* file = nullptr;
            int index = 0;
            // The string belongs to the pattern, so it is not freed here.
            if (FcPatternGetString(list.set->fonts[k], FC_FILE, 0, &file) != FcResultMatch)
                return nullptr;
            FcPatternGetInteger(list.set->fonts[k], FC_INDEX, 0, &index);
            list.opened[k] = OpenFace(list.library, reinterpret_cast<const char*>(file), index);
        }
        return list.opened[k];
    };
    for (int k = 0; k < list.set->nfont; ++k) {
        FcCharSet* coverage = nullptr;
        // Coverage comes from fontconfig's pattern, so faces lacking the character are passed over
        // without opening their files.
        if (FcPatternGetCharSet(list.set->fonts[k], FC_CHARSET, 0, &coverage) != FcResultMatch ||
            !FcCharSetHasChar(coverage, c))
            continue;
        if (auto face = open(k)) {
            // Glyph 0 means FreeType finds no mapping for c, whatever the coverage said, so the
            // search goes on to the next face.
            if (FT_UInt glyph = FT_Get_Char_Index(face->face, c))
                return {face, glyph};
        }
    }
    // No face has it: the first face's missing-character glyph, as a user would see it.
    return {open(0), 0};
}

Font& StockFont() {
    static Font* font = [] {
        auto* stock = new Font;
        stock->stock = true;
        Register(stock);
        return stock;
    }();
    return *font;
}

HGDIOBJ CreateFontForPixels(int emPixels, const WCHAR* faceName) {
    std::shared_ptr<FontLibrary> library = Library();
    if (!library)
        return nullptr;
    std::string family = WideToUtf8(faceName);
    const char* language = DefaultCharsetLanguage();
    auto key = std::make_tuple(family, emPixels, std::string(language ? language : ""));
    // Inserts an empty entry when the request is new: "Arial" at 16 pixels under code page 932
    // gets the key ("Arial", 16, "ja"). The reference stays valid while the entry exists, as map
    // insertions do not move elements.
    std::shared_ptr<FaceList>& faces = Cache().requests[key];
    if (!faces) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddDouble(pattern, FC_PIXEL_SIZE, emPixels);
        if (language)
            FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language));
        FcConfigSubstitute(library->config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // FcTrue trims faces that add no characters beyond those sorted before them.
        FcFontSet* set = FcFontSort(library->config, pattern, FcTrue, nullptr, &result);
        FcPatternDestroy(pattern);
        if (!set || set->nfont == 0) {
            if (set)
                FcFontSetDestroy(set);
            // Takes out the empty entry made above; `faces` dangles from here on and must not be
            // touched.
            Cache().requests.erase(key);
            std::fprintf(stderr, "quillory: GDI: no font face for \"%s\"\n",
                         EscapeControls(family).c_str());
            return nullptr;
        }
        faces = std::make_shared<FaceList>();
        faces->library = library;
        faces->set = set;
    }
    auto* font = new Font;
    font->emPixels = emPixels;
    font->faces = faces;
    Register(font);
    return font;
}

} // namespace gdi

// Takes the lock itself, and the mutex is not recursive, so the caller must not hold it. Fonts
// still alive keep their face lists and the old library, and go on drawing; the next
// CreateFontForPixels loads a new library.
void ReleaseFontCache() {
    std::lock_guard<std::mutex> lock(gdi::Lock());
    gdi::Cache() = gdi::FontCache{};
}
