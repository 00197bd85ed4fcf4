// The text bitmap of Demo31, drawn cold (font configuration loaded afresh) and warm, against the
// least work of drawing the word: FreeType rendering its three glyphs from a face already open.
// Demo31's and Demo33's frames are measured against their floors by bench_loop_demos.
#include "bench_launcher.h"
#include "demos/text_stars.h"
#include "micro_bench.h"
#include "platform/gdi.h"
#include "platform/system.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// ---- the text bitmap ------------------------------------------------------------------------

static void TextBitmapCold(bench::Sample& sample) {
    while (sample.Next()) {
        // Inside the loop, so that each pass pays for loading the fonts, not just the first.
        ReleaseFontCache();
        void* bits = nullptr;
        HBITMAP bitmap = CreateTextStarBitmap(&bits);
        bench::KeepAlive(bits);
        DeleteObject(bitmap);
    }
}
static void TextBitmapWarm(bench::Sample& sample) {
    void* bits = nullptr;
    // Drawn and thrown away before the first Next(), so that the fonts are already loaded when the
    // loop starts.
    DeleteObject(CreateTextStarBitmap(&bits));
    while (sample.Next()) {
        HBITMAP bitmap = CreateTextStarBitmap(&bits);
        bench::KeepAlive(bits);
        DeleteObject(bitmap);
    }
}
// The floor: the three glyphs rendered by FreeType at the same em and laid into a 5-6-5 buffer.
static void TextBitmapFloor(bench::Sample& sample) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Tahoma:lang=ko"));
    // Fontconfig expects both substitutions on the pattern before FcFontMatch.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* file = nullptr;
    int index = 0;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The order matters: the file name is read only from a match, and the face opened only once
    // the library is up. The comma discards the index lookup's result, so a pattern without one
    // leaves index at 0.
    if (!match || FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch ||
        FT_Init_FreeType(&library) != 0 ||
        (FcPatternGetInteger(match, FC_INDEX, 0, &index),
         FT_New_Face(library, reinterpret_cast<const char*>(file), index, &face) != 0)) {
        sample.Fail("no face");
        return;
    }
    std::vector<std::uint16_t> pixels(128 * 128);
    while (sample.Next()) {
        std::fill(pixels.begin(), pixels.end(), 0);
        FT_Set_Pixel_Sizes(face, 0, 26);
        // FreeType's metrics are in 64ths of a pixel; adding 63 rounds up, so 1601 becomes 26.
        int pen = 0, baseline = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
        for (int i = 0; i < 3; ++i) {
            FT_Load_Char(face, kTextStarWord[i], FT_LOAD_RENDER);
            const FT_Bitmap& glyph = face->glyph->bitmap;
            // bitmap_top counts upwards from the baseline while rows run downwards, hence the
            // subtraction.
            int left = pen + face->glyph->bitmap_left, top = baseline - face->glyph->bitmap_top;
            for (unsigned y = 0; y < glyph.rows; ++y)
                for (unsigned x = 0; x < glyph.width; ++x) {
                    // Rows are pitch bytes apart, which may differ from the glyph's width.
                    unsigned v = glyph.buffer[y * glyph.pitch + x];
                    int px = left + static_cast<int>(x), py = top + static_cast<int>(y);
                    // Skipping zero coverage keeps an earlier glyph's pixels where two boxes
                    // overlap, and the bounds keep writes inside the 128 x 128 buffer. Coverage
                    // becomes grey: 255 gives 0xFFFF, 128 gives 0x8410.
                    if (v && px >= 0 && px < 128 && py >= 0 && py < 128)
                        pixels[py * 128 + px] = static_cast<std::uint16_t>(
                            ((v >> 3) << 11) | ((v >> 2) << 5) | (v >> 3));
                }
            // Rounded to the nearest pixel: an advance of 1000 moves the pen by 16.
            pen += static_cast<int>((face->glyph->advance.x + 32) >> 6);
        }
        bench::KeepAlive(pixels.data());
    }
    // The face goes before the library that owns it.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    FcPatternDestroy(match);
    FcPatternDestroy(pattern);
}
int main(int argc, char** argv) {
    bench::MicroRun run = bench::ReadMicroOptions(argc, argv);
    // Capturing run by reference is sound because the dialog has closed before RunInLauncher
    // returns. When the window system doesn't start, no case runs and status is 1.
    int status = bench::RunInLauncher([&run] {
        bench::RunMicro(run, "TextBitmapCold", TextBitmapCold, {.operations = 4});
        bench::RunMicro(run, "TextBitmapWarm", TextBitmapWarm);
        bench::RunMicro(run, "TextBitmapFloor", TextBitmapFloor);
    });
    return status != 0 || run.failed ? 1 : 0;
}
