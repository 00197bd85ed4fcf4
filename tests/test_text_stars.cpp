// Demo31: the word GDI draws into its bitmap, and the stars that carry it, run off screen.
#include "demos/frame_name.h"
#include "demos/text_stars.h"
#include "platform/gdi.h"
#include "platform/system.h"
#include "platform/window.h"
#include "support/run_main.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The handset's run-time generator, written out from its definition, seeded as at start-up.
struct Lcg {
    std::uint32_t seed = 1;
    int Next() {
        seed = seed * 214013u + 2531011u;
        return static_cast<int>((seed >> 16) & 0x7FFF);
    }
};

struct Rgb8 {
    int r, g, b;
};

Rgb8 Expand(std::uint16_t pixel) {
    int r = pixel >> 11, g = (pixel >> 5) & 0x3F, b = pixel & 0x1F;
    return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
}

struct TextBitmap {
    HBITMAP handle = nullptr;
    const std::uint16_t* pixels = nullptr;
    TextBitmap() {
        void* bits = nullptr;
        handle = CreateTextStarBitmap(&bits);
        pixels = static_cast<const std::uint16_t*>(bits);
    }
    ~TextBitmap() { DeleteObject(handle); }
    // Rows of 128 pixels (256 bytes), top row first.
    std::uint16_t At(int x, int y) const { return pixels[y * kTextStarBitmapEdge + x]; }
};

// The word is drawn at 20 points on a 96-dpi screen: an em of 26 pixels.
constexpr int kEm = 26;

TEST(TextBitmap, TheWordIsWhiteOnBlackAtTheTopLeftCornerInFiveSixFive) {
    TextBitmap bitmap;
    ASSERT_NE(bitmap.handle, nullptr);
    ASSERT_NE(bitmap.pixels, nullptr);

    // Glyph pixels only within the word's cell: three ems across, an em and a half down.
    int lit = 0, white = 0;
    int litPerSyllable[3] = {};
    for (int y = 0; y < kTextStarBitmapEdge; ++y) {
        for (int x = 0; x < kTextStarBitmapEdge; ++x) {
            std::uint16_t p = bitmap.At(x, y);
            if (p == 0)
                continue;
            ASSERT_LT(x, 3 * kEm + 4) << "lit pixel at " << x << ", " << y;
            ASSERT_LT(y, kEm * 3 / 2) << "lit pixel at " << x << ", " << y;
            // White text blended over black is grey: equal channels in 5-6-5.
            Rgb8 c = Expand(p);
            ASSERT_LE(std::abs(c.r - c.g), 8) << std::hex << p;
            ASSERT_EQ(c.r, c.b) << std::hex << p;
            ++lit;
            white += p == 0xFFFF;
            if (x / kEm < 3)
                ++litPerSyllable[x / kEm];
        }
    }
    // Solid strokes, not a thin outline: full white, with all three masks' bits set.
    EXPECT_GT(white, 150);
    EXPECT_GT(lit, white);
    for (int k = 0; k < 3; ++k)
        EXPECT_GT(litPerSyllable[k], 60) << "syllable " << k;

    // Drawn again, the same pixels: nothing is left over from the first drawing.
    TextBitmap again;
    EXPECT_EQ(std::vector<std::uint16_t>(again.pixels, again.pixels + 128 * 128),
              std::vector<std::uint16_t>(bitmap.pixels, bitmap.pixels + 128 * 128));
}

// "Tahoma" is not installed here: fontconfig's choice must still have the syllables, or the
// texture would show boxes.
TEST(TextBitmap, TheChosenFaceHasEverySyllable) {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(200, u"Tahoma"));
    ASSERT_NE(SelectObject(memory, font), nullptr);
    WORD glyphs[3] = {};
    ASSERT_EQ(GetGlyphIndicesW(memory, kTextStarWord, 3, glyphs, GGI_MARK_NONEXISTING_GLYPHS), 3u);
    for (WORD glyph : glyphs) {
        EXPECT_NE(glyph, 0);
        EXPECT_NE(glyph, 0xFFFF);
    }
    // A character no face has is marked, so the check above can fail.
    const WCHAR unassigned[] = {0xFFFE};
    ASSERT_EQ(GetGlyphIndicesW(memory, unassigned, 1, glyphs, GGI_MARK_NONEXISTING_GLYPHS), 1u);
    EXPECT_EQ(glyphs[0], 0xFFFF);

    // Selected, the font cannot be deleted; once the context is gone it can, once.
    EXPECT_FALSE(DeleteObject(font));
    EXPECT_TRUE(DeleteDC(memory));
    EXPECT_FALSE(DeleteDC(memory));
    EXPECT_TRUE(font.DeleteObject());
}

// Only the layout the program uses is offered; anything else is refused, not misread.
TEST(TextBitmap, OtherBitmapLayoutsAreRefused) {
    struct Case {
        const char* what;
        LONG width, height;
        WORD bits;
        DWORD compression, red;
    };
    const Case cases[] = {
        {"5-5-5 masks", 128, -128, 16, BI_BITFIELDS, 0x7C00},
        {"24 bits", 128, -128, 24, BI_RGB, 0},
        {"no width", 0, -128, 16, BI_BITFIELDS, 0xF800},
        {"a lying height", 128, -2000000000, 16, BI_BITFIELDS, 0xF800},
    };
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        unsigned char block[sizeof(BITMAPINFOHEADER) + 12] = {};
        BITMAPINFOHEADER header = {};
        header.biSize = sizeof header;
        header.biWidth = c.width;
        header.biHeight = c.height;
        header.biPlanes = 1;
        header.biBitCount = c.bits;
        header.biCompression = c.compression;
        const DWORD masks[3] = {c.red, 0x07E0, 0x001F};
        std::memcpy(block, &header, sizeof header);
        std::memcpy(block + sizeof header, masks, sizeof masks);
        void* bits = &block;
        EXPECT_EQ(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(block), DIB_RGB_COLORS,
                                   &bits, nullptr, 0),
                  nullptr)
            << c.what;
        EXPECT_EQ(bits, nullptr) << c.what;
    }
    EXPECT_NE(testing::internal::GetCapturedStderr().find("GDI: CreateDIBSection"),
              std::string::npos);
}

// Each star's copy is the white word in the star's colour, added to what lies under it.
TEST(TextStars, StarZeroIsRebornInFrameZeroAndStarNineteenTurnsAboutTheCentre) {
    // As at start-up: the generator and the spin live as long as the process, and other tests'
    // runs move both.
    crt::srand(1);
    g_starSpin = 0.0f;
    TempFolder dir;
    ASSERT_EQ(test::RunMain({"--headless", "--no-sleep", "--demo", "31", "--capture",
                             dir.path().string(), "--capture-frames", "0"}),
              0);

    // Set-up draws three colours for each of the twenty stars; in frame 0 only star 0 (at dist
    // 0) passes the centre, and takes the next three. No star is reborn twice in a run.
    Lcg lcg;
    Rgb8 first[kTextStarCount];
    for (Rgb8& c : first)
        c = {lcg.Next() % 256, lcg.Next() % 256, lcg.Next() % 256};
    Rgb8 reborn = {lcg.Next() % 256, lcg.Next() % 256, lcg.Next() % 256};
    EXPECT_EQ(g_textStars[0].r, reborn.r);
    EXPECT_EQ(g_textStars[0].g, reborn.g);
    EXPECT_EQ(g_textStars[0].b, reborn.b);
    float dist = 0.0f - 0.01f + 5.0f;
    for (int frame = 1; frame < 301; ++frame)
        dist -= 0.01f;
    EXPECT_EQ(g_textStars[0].dist, dist);
    EXPECT_EQ(g_textStars[0].angle, 0.0f);

    // 301 steps of 0.95 degrees: 285.95 degrees about the centre, and 3.01 units closer.
    EXPECT_NEAR(g_textStars[19].angle, 285.95f, 0.01f);
    EXPECT_NEAR(g_textStars[19].dist, 19 * 0.25f - 3.01f, 0.001f);
    EXPECT_NEAR(g_starSpin, 60.2f, 0.01f);

    // Frame 0: star 0 lies unturned at the centre, 15 units away. Its left eighth (x from -1 to
    // -0.75) is covered by no other star; there the first syllable's left part shows, the top row
    // of the text at the quad's lower edge.
    test::Image image = test::ReadPng(dir.path() / FrameFileName(31, 0));
    ASSERT_FALSE(image.empty());
    TextBitmap bitmap;
    const double halfWidth = 15.0 * std::tan(22.5 * M_PI / 180.0) * (4.0 / 3.0);
    const double halfHeight = 15.0 * std::tan(22.5 * M_PI / 180.0);
    auto texel = [&](int x, int y) { // bilinear, as GL_LINEAR samples
        x = std::clamp(x, 0, 127), y = std::clamp(y, 0, 127);
        Rgb8 c = Expand(bitmap.At(x, y));
        return static_cast<double>(c.g);
    };
    int checked = 0, bright = 0;
    Rgb8 star = first[0];
    // The viewport is 640 x 480 at the lower-left corner.
    for (int py = 0; py < 480; ++py) {
        for (int px = 0; px < 640; ++px) {
            double X = ((px + 0.5) / 320.0 - 1.0) * halfWidth;
            double Y = ((py + 0.5) / 240.0 - 1.0) * halfHeight;
            if (X < -0.97 || X > -0.78 || Y < -0.97 || Y > -0.55)
                continue;
            double u = (X + 1.0) / 2.0 * 128.0 - 0.5, v = (Y + 1.0) / 2.0 * 128.0 - 0.5;
            int u0 = static_cast<int>(std::floor(u)), v0 = static_cast<int>(std::floor(v));
            double fu = u - u0, fv = v - v0;
            double t = (texel(u0, v0) * (1 - fu) * (1 - fv) + texel(u0 + 1, v0) * fu * (1 - fv) +
                        texel(u0, v0 + 1) * (1 - fu) * fv + texel(u0 + 1, v0 + 1) * fu * fv) /
                       255.0;
            const std::uint8_t* p = image.AtGl(px, py);
            // 5-6-5 frame buffer and filtering precision: within 12 of the exact product.
            EXPECT_NEAR(p[0], star.r * t, 12) << px << ", " << py;
            EXPECT_NEAR(p[1], star.g * t, 12) << px << ", " << py;
            EXPECT_NEAR(p[2], star.b * t, 12) << px << ", " << py;
            ++checked;
            bright += t > 0.8;
        }
    }
    EXPECT_GT(checked, 100);
    EXPECT_GT(bright, 5);
}

TEST(TextStars, TheSpinCarriesOverFromOneRunToTheNext) {
    // The spin lives as long as the process: an earlier test's runs have turned it already.
    g_starSpin = 0.0f;
    ASSERT_EQ(test::RunMain({"--headless", "--no-sleep", "--demo", "31", "--demo", "31"}), 0);
    // Twenty stars a frame, 301 frames a run, two runs, one unbroken sum.
    float spin = 0.0f;
    for (int step = 0; step < 2 * 301 * 20; ++step)
        spin += 0.01f;
    EXPECT_EQ(g_starSpin, spin);
    EXPECT_NEAR(g_starSpin, 120.4f, 0.05f);
}

} // namespace
