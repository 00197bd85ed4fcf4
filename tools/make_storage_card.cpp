// Builds the sample storage card: the bitmap and JPEG pictures the demos texture with, the glow
// sprite, and a music folder of small tagged files with embedded covers. Everything is drawn
// here; the output is the same, byte for byte, on every run.
//
// usage: make_storage_card CARD_FOLDER [EXECUTABLE_FOLDER]
//   The second folder receives the two pictures the start-up demo reads beside the program.
#include "cover_art.h"
#include "id3_writer.h"
#include "image_files.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>

namespace fs = std::filesystem;

using gen::Bytes;
using gen::Canvas;
using gen::Hex;
using gen::Mix;
using gen::PI;
using gen::Rgb;
using gen::Scale;

namespace {

const char* const MUSIC_FOLDER = "[멜론 인기가요] 7월21일짜 - 태그,가사완벽 (192kb)[";

void WriteFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file)
        gen::Fail("cannot write ", path.c_str());
}

// ---------------------------------------------------------------------------------------------
// Pictures at the top of the card

// A round glow: white in the middle, falling smoothly to exact black at the inscribed circle.
Canvas DrawStar(int size) {
    Canvas c = gen::MakeCanvas(size, size);
    float half = static_cast<float>(size) / 2;
    gen::Paint(c, [&](float x, float y) {
        float r = gen::Len(x - half, y - half) / half;
        float falloff = std::max(0.0f, 1 - r * r);
        float halo = falloff * falloff * falloff;
        float core = std::exp(-r * r * 40);
        float v = gen::Clamp01(0.75f * halo + 0.25f * core);
        return Rgb{v, v, v};
    });
    return c;
}

// A wooden crate: planks with grain inside a frame, a diagonal brace and nails.
Canvas DrawCrate(int size) {
    Canvas c = gen::MakeCanvas(size, size);
    auto s = static_cast<float>(size);
    Rgb light = Hex(0xD6A566), dark = Hex(0x8A5A2C);
    auto wood = [&](float u, float v, float along, std::uint32_t seed) {
        // grain runs along `along` (0: horizontal, 1: vertical)
        float a = along > 0.5f ? v : u, b = along > 0.5f ? u : v;
        float f = gen::Fbm(a * 3, b * 40, seed, 4);
        float rings = 0.5f + 0.5f * std::sin((b * 60 + f * 9) * 2);
        return Mix(light, dark, 0.25f + 0.45f * rings * f + 0.3f * f);
    };
    float border = 0.11f;
    gen::Paint(c, [&](float x, float y) {
        float u = x / s, v = y / s;
        bool inFrame = u < border || u > 1 - border || v < border || v > 1 - border;
        if (inFrame) {
            bool vertical = (u < border || u > 1 - border) && v > border && v < 1 - border;
            Rgb base = wood(u, v, vertical ? 1.0f : 0.0f, vertical ? 7u : 9u);
            float edge = std::min({u, v, 1 - u, 1 - v, std::fabs(u - border), std::fabs(v - border),
                                   std::fabs(1 - border - u), std::fabs(1 - border - v)}) *
                         s;
            return Mix(Scale(base, 0.45f), Scale(base, 1.08f), gen::Clamp01(edge / 4));
        }
        // four planks inside the frame, separated by dark gaps
        float inner = (v - border) / (1 - 2 * border) * 4;
        auto plank = static_cast<std::uint32_t>(inner);
        float gap = std::min(inner - std::floor(inner), std::ceil(inner) - inner) *
                    (1 - 2 * border) / 4 * s;
        Rgb base = Scale(wood(u, v + static_cast<float>(plank) * 0.37f, 0, 3 + plank),
                         0.88f + 0.06f * static_cast<float>(plank % 2));
        return Mix(Scale(base, 0.3f), base, gen::Clamp01(gap / 2.5f));
    });
    // the brace, from lower left to upper right, with its shadow, both held inside the frame
    float lo = border * s, hi = (1 - border) * s, mid = s / 2, halfWidth = 0.07f * s;
    float cs = std::cos(PI / 4), sn = -std::sin(PI / 4);
    auto across = [&](float x, float y) { return -(x - mid) * sn + (y - mid) * cs; };
    auto insideFrame = [&](float x, float y) { return std::max({lo - x, x - hi, lo - y, y - hi}); };
    float shadow = 0.015f * s;
    gen::FillShape(
        c, lo, lo, hi, hi,
        [&](float x, float y) {
            return std::max(std::fabs(across(x - shadow, y - shadow)) - halfWidth,
                            insideFrame(x, y));
        },
        Hex(0x000000), 0.35f);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
            float dv = std::fabs(across(fx, fy)) - halfWidth;
            float coverage = gen::Clamp01(0.5f - std::max(dv, insideFrame(fx, fy)));
            if (coverage <= 0)
                continue;
            float along = ((fx - mid) * cs + (fy - mid) * sn) / s;
            Rgb b = wood(along, across(fx, fy) / s, 0, 21);
            b = Mix(Scale(b, 0.5f), Scale(b, 1.05f), gen::Clamp01(-dv / 4));
            gen::Blend(c, x, y, b, coverage);
        }
    // nails in the corners of the frame
    for (float nu : {border / 2, 1 - border / 2})
        for (float nv : {border / 2, 1 - border / 2, 0.5f}) {
            gen::FillCircle(c, nu * s, nv * s, 0.018f * s, Hex(0x3A3A3A));
            gen::FillCircle(c, nu * s - 0.005f * s, nv * s - 0.005f * s, 0.008f * s, Hex(0x9A9A9A));
        }
    return c;
}

// Stone floor tiles: four by four, each its own shade, with veins, bevels and grout.
Canvas DrawFloor(int size) {
    Canvas c = gen::MakeCanvas(size, size);
    auto s = static_cast<float>(size);
    const int tiles = 4;
    gen::Paint(c, [&](float x, float y) {
        float u = x / s * tiles, v = y / s * tiles;
        auto tu = static_cast<std::uint32_t>(u), tv = static_cast<std::uint32_t>(v);
        float fu = u - std::floor(u), fv = v - std::floor(v);
        float shade = gen::HashUnit(tu, tv, 5);
        Rgb stone = (tu + tv) % 2 ? Hex(0xC9BFAE) : Hex(0x8F8778);
        stone = Mix(stone, Scale(stone, 0.8f), shade * 0.6f);
        float f = gen::Fbm(u * 3 + 17, v * 3 + 5, 31 + tu * 4 + tv, 5);
        float vein = std::fabs(std::sin((u * 1.3f + v * 0.7f + f * 3) * 5));
        stone = Mix(stone, Scale(stone, 0.72f), gen::Clamp01(1 - vein * 6) * 0.6f);
        stone = Mix(stone, Scale(stone, 1.12f), (f - 0.5f) * 0.8f);
        // bevel: light from the upper left
        float edge = std::min({fu, fv, 1 - fu, 1 - fv}) / tiles * s;
        float grout = 2.5f;
        if (edge < grout)
            return Hex(0x3C3833);
        float bevel = gen::Clamp01((edge - grout) / 6);
        Rgb lit =
            std::min(fu, fv) < std::min(1 - fu, 1 - fv) ? Scale(stone, 1.25f) : Scale(stone, 0.65f);
        return Mix(lit, stone, bevel);
    });
    return c;
}

// An invented flag: two bands split by a white stripe, a blue hoist triangle and a star. Thin
// stripes run the length of each band, so a wave travelling along the flag bends lines
// everywhere on it, not only at its edges.
Canvas DrawFlag(int width, int height) {
    Canvas c = gen::MakeCanvas(width, height);
    auto w = static_cast<float>(width), h = static_cast<float>(height);
    gen::Paint(c, [&](float, float y) { return y < h / 2 ? Hex(0xD8342C) : Hex(0x00784A); });
    for (float y : {0.13f, 0.27f, 0.73f, 0.87f})
        gen::FillBox(c, w / 2, h * y, w, h * 0.022f, 0, Hex(0xF4EFE2));
    gen::FillBox(c, w / 2, h / 2, w, h * 0.11f, 0, Hex(0xF2C230));
    gen::FillBox(c, w / 2, h / 2, w, h * 0.08f, 0, Hex(0xFFFFFF));
    gen::FillPolygon(c, {{-2, -2}, {w * 0.42f, h / 2}, {-2, h + 2}}, Hex(0xF2C230));
    gen::FillPolygon(c, {{-2, -2 + h * 0.06f}, {w * 0.38f, h / 2}, {-2, h + 2 - h * 0.06f}},
                     Hex(0x1B3A8C));
    gen::FillPolygon(c, gen::StarPolygon(w * 0.13f, h / 2, h * 0.2f, h * 0.085f, 7), Hex(0xFFFFFF));
    return c;
}

// A marble bust before a night-blue sky: ellipsoids lit from the upper left.
Canvas DrawBust(int size) {
    struct Ellipsoid {
        float x, y, rx, ry, rz, z; // centre, radii, depth of the centre
    };
    std::vector<Ellipsoid> parts = {
        {0, 0.5f, 0.46f, 0.22f, 0.2f, 0},              // shoulders
        {0, 0.16f, 0.085f, 0.16f, 0.08f, 0.08f},       // neck
        {0, -0.13f, 0.165f, 0.21f, 0.15f, 0.1f},       // head
        {0, 0.04f, 0.13f, 0.14f, 0.09f, 0.14f},        // beard
        {0, -0.1f, 0.028f, 0.075f, 0.05f, 0.23f},      // nose
        {-0.065f, -0.17f, 0.05f, 0.02f, 0.03f, 0.22f}, // brows
        {0.065f, -0.17f, 0.05f, 0.02f, 0.03f, 0.22f},
    };
    // curls of hair and beard
    for (int i = 0; i < 9; ++i) {
        float a = gen::PI * (1.05f + 0.9f * static_cast<float>(i) / 8);
        parts.push_back(
            {0.17f * std::cos(a), -0.15f + 0.2f * std::sin(a), 0.05f, 0.05f, 0.04f, 0.14f});
    }
    for (int i = 0; i < 7; ++i) {
        float a = gen::PI * (0.15f + 0.7f * static_cast<float>(i) / 6);
        parts.push_back(
            {0.11f * std::cos(a), 0.06f + 0.12f * std::sin(a), 0.04f, 0.045f, 0.035f, 0.17f});
    }
    const float lx = -0.5f, ly = -0.6f, lz = 0.62f;
    float ll = std::sqrt(lx * lx + ly * ly + lz * lz);
    Canvas c = gen::MakeCanvas(size, size);
    auto s = static_cast<float>(size);
    auto shadeAt = [&](float u, float v) {
        Rgb sky = Mix(Hex(0x0E1A33), Hex(0x3F5A82), gen::Clamp01(v + 0.5f));
        sky = Mix(sky, Hex(0x8FA8C8), 0.45f * gen::Clamp01(1 - gen::Len(u, v + 0.13f) * 2.6f));
        float bestZ = -1;
        float nx = 0, ny = 0, nz = 1;
        for (const Ellipsoid& e : parts) {
            float dx = (u - e.x) / e.rx, dy = (v - e.y) / e.ry;
            float q = 1 - dx * dx - dy * dy;
            if (q <= 0)
                continue;
            float dz = std::sqrt(q);
            float z = e.z + e.rz * dz;
            if (z > bestZ) {
                bestZ = z;
                nx = dx / e.rx;
                ny = dy / e.ry;
                nz = dz / e.rz;
            }
        }
        // the plinth
        if (v > 0.4f && std::fabs(u) < 0.2f && bestZ < 0) {
            bestZ = 0;
            nx = 0;
            ny = 0;
            nz = 1;
        }
        if (bestZ < 0)
            return sky;
        float nl = std::sqrt(nx * nx + ny * ny + nz * nz);
        float diffuse = std::max(0.0f, (nx * lx + ny * ly + nz * lz) / (nl * ll));
        float rim = 1 - nz / nl;
        float f = gen::Fbm(u * 6 + 3, v * 6 + 9, 77, 4);
        float vein = gen::Clamp01(1 - std::fabs(std::sin((u * 4 + v * 7 + f * 5) * 3)) * 9);
        Rgb marble = Mix(Hex(0xECE6DA), Hex(0x9AA3AE), vein * 0.5f);
        float light = 0.28f + 0.8f * diffuse - 0.15f * rim;
        return Scale(marble, light);
    };
    // 3 x 3 samples per pixel smooth the silhouette
    gen::Paint(c, [&](float x, float y) {
        Rgb sum;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                Rgb p = shadeAt((x - 0.5f + (static_cast<float>(i) + 0.5f) / 3) / s - 0.5f,
                                (y - 0.5f + (static_cast<float>(j) + 0.5f) / 3) / s - 0.5f);
                sum = {sum.r + p.r, sum.g + p.g, sum.b + p.b};
            }
        return Scale(sum, 1.0f / 9);
    });
    // eyes and mouth: soft shadows carved into the stone
    for (float side : {-1.0f, 1.0f}) {
        float ex = s * (0.5f + side * 0.065f), ey = s * (0.5f - 0.135f);
        gen::FillShape(
            c, ex - s * 0.04f, ey - s * 0.02f, ex + s * 0.04f, ey + s * 0.02f,
            [&](float x, float y) {
                float dx = (x - ex) / (s * 0.032f), dy = (y - ey) / (s * 0.014f);
                return (gen::Len(dx, dy) - 1) * s * 0.014f;
            },
            Hex(0x55555C), 0.5f);
    }
    gen::FillBox(c, s * 0.5f, s * 0.505f, s * 0.032f, s * 0.006f, 0, Hex(0x3A3A40), 0.5f);
    return c;
}

// White and mid-grey squares: multiplied onto a picture, the picture still shows through the
// grey ones, and the squares' edges show the filtering as they slide.
Canvas DrawChecker(int size, int squares) {
    Canvas c = gen::MakeCanvas(size, size);
    int cell = size / squares;
    gen::Paint(c, [&](float x, float y) {
        int i = static_cast<int>(x) / cell, j = static_cast<int>(y) / cell;
        return (i + j) % 2 ? Hex(0x8C8C8C) : Hex(0xFFFFFF);
    });
    return c;
}

// A checkerboard of rough stone, kept dark enough to be added onto another picture without
// washing it out.
Canvas DrawRockChecker(int size, int squares) {
    Canvas c = gen::MakeCanvas(size, size);
    auto s = static_cast<float>(size);
    int cell = size / squares;
    gen::Paint(c, [&](float x, float y) {
        int i = static_cast<int>(x) / cell, j = static_cast<int>(y) / cell;
        float u = x / s * 8, v = y / s * 8;
        float f = gen::Fbm(u, v, 55, 6);
        float crack =
            gen::Clamp01(1 - std::fabs(gen::Fbm(u * 0.7f + 4, v * 0.7f, 66, 4) - 0.5f) * 40);
        Rgb rock = Mix(Hex(0x2A2520), Hex(0x8A7A66), f);
        rock = Mix(rock, Hex(0x0A0806), crack * 0.8f);
        return (i + j) % 2 ? Scale(rock, 0.12f) : Scale(rock, 0.45f);
    });
    return c;
}

// ---------------------------------------------------------------------------------------------
// The music folder

using gen::Ornament;
using gen::Pattern;

struct Style {
    Pattern pattern;
    std::uint32_t base, second, accent, ink, outline;
    Ornament ornament;
    const char* mark;
    float markHeight;
    float markX, markY;
    const char* caption;
};

// One look per artist, plus a few for pictures that are not front covers.
// clang-format off
const Style STYLES[] = {
    // pattern           base      second    accent    ink       outline   ornament
    //     mark    height x      y       caption
    {Pattern::Sunset,    0xFF7B54, 0x2B1055, 0xFFC94A, 0xFFFFFF, 0x2B1055, Ornament::None,
         "SUN",  0.16f, 0,     -0.36f, ""},                                          // 0
    {Pattern::Mountains, 0xFFC8A2, 0x355C7D, 0x6C5B7B, 0xFFFFFF, 0x1E3A5F, Ornament::None,
         "HIGH", 0.14f, 0,     -0.38f, ""},                                          // 1
    {Pattern::Skyline,   0x0B0D2A, 0x6B2A86, 0xFFD166, 0xFFD166, 0x0B0D2A, Ornament::None,
         "CITY", 0.15f, 0,     -0.34f, ""},                                          // 2
    {Pattern::Record,    0xE63946, 0xF1FAEE, 0xFFB703, 0xFFFFFF, 0x1D1D1D, Ornament::None,
         "33",   0.13f, 0.38f, -0.38f, ""},                                          // 3
    {Pattern::Rings,     0x03045E, 0x00B4D8, 0x90E0EF, 0xFFFFFF, 0x03045E, Ornament::None,
         "M",    0.6f,  0,     0.02f,  ""},                                          // 4
    {Pattern::Sunburst,  0x3A86FF, 0x8338EC, 0xFF006E, 0xFFBE0B, 0x000000, Ornament::Disc,
         "Z",    0.58f, 0,     0.02f,  "SUMMER"},                                    // 5
    {Pattern::Stripes,   0x06D6A0, 0x118AB2, 0xFFD166, 0x073B4C, 0xFFFFFF, Ornament::Triangle,
         "W",    0.5f,  0,     0.06f,  ""},                                          // 6
    {Pattern::Clouds,    0x03071E, 0x6A00F4, 0xF72585, 0xFFFFFF, 0x6A00F4, Ornament::Sparkles,
         "XO",   0.5f,  0,     0.02f,  ""},                                          // 7
    {Pattern::Dots,      0xFFFFFF, 0xFF006E, 0xFF006E, 0x000000, 0xFFFFFF, Ornament::None,
         "HA",   0.5f,  0,     0,      ""},                                          // 8
    {Pattern::Mosaic,    0x2A9D8F, 0xE9C46A, 0xF4A261, 0xFFFFFF, 0x264653, Ornament::Frame,
         "R",    0.55f, 0,     0.02f,  ""},                                          // 9
    {Pattern::Gradient,  0xFFE5EC, 0xFB6F92, 0xFFFFFF, 0xFFFFFF, 0xC9184A, Ornament::Ring,
         "FUN",  0.34f, 0,     0.02f,  "VOL 2"},                                     // 10
    {Pattern::Waves,     0x001219, 0x005F73, 0x94D2BD, 0xE9D8A6, 0x001219, Ornament::Bars,
         "SEA",  0.3f,  0,     -0.08f, ""},                                          // 11
    {Pattern::Diamonds,  0x111111, 0x333333, 0xFFD700, 0xFFD700, 0x000000, Ornament::None,
         "K",    0.6f,  0,     0.02f,  ""},                                          // 12
    {Pattern::Tartan,    0x7B2CBF, 0x9D4EDD, 0xFFFFFF, 0xFFFFFF, 0x3C096C, Ornament::Star,
         "Q",    0.5f,  0,     0.02f,  ""},                                          // 13
};
// clang-format on
constexpr int STYLE_COUNT = static_cast<int>(sizeof STYLES / sizeof STYLES[0]);

Canvas DrawStyle(int style, int width, int height) {
    const Style& s = STYLES[style];
    gen::CoverStyle cover;
    cover.pattern = s.pattern;
    cover.base = Hex(s.base);
    cover.second = Hex(s.second);
    cover.accent = Hex(s.accent);
    cover.ink = Hex(s.ink);
    cover.outline = Hex(s.outline);
    cover.ornament = s.ornament;
    cover.mark = s.mark;
    cover.markHeight = s.markHeight;
    cover.markCentre = {s.markX, s.markY};
    cover.caption = s.caption;
    cover.seed = 500u + static_cast<std::uint32_t>(style);
    Canvas c = gen::MakeCanvas(width, height);
    gen::DrawCover(c, cover);
    return c;
}

enum class Format { Jpeg, ProgressiveJpeg, Png, RgbaPng, OversizedPng };

struct Picture {
    int style = -1;
    int width = 0, height = 0;
    Format format = Format::Jpeg;
};

// Encoded pictures by (style, size, format): albums reuse one picture across their tracks.
Bytes Encode(const Picture& p) {
    static std::map<std::tuple<int, int, int, int>, Bytes> cache;
    auto key = std::make_tuple(p.style, p.width, p.height, static_cast<int>(p.format));
    auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    Canvas canvas = DrawStyle(p.style, p.width, p.height);
    Bytes bytes;
    switch (p.format) {
    case Format::Jpeg:
        bytes = gen::EncodeJpeg(canvas);
        break;
    case Format::ProgressiveJpeg:
        bytes = gen::EncodeJpeg(canvas, {85, true});
        break;
    case Format::Png:
        bytes = gen::EncodePng(canvas);
        break;
    case Format::RgbaPng: {
        // opaque in the middle, fading out towards the corners
        Bytes alpha(static_cast<std::size_t>(p.width) * p.height);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                float r = gen::Len(static_cast<float>(x - p.width / 2),
                                   static_cast<float>(y - p.height / 2)) /
                          static_cast<float>(p.width);
                alpha[static_cast<std::size_t>(y) * p.width + x] =
                    gen::ToByte(1 - gen::SmoothStep(0.5f, 0.7f, r));
            }
        bytes = gen::EncodePng(canvas, &alpha);
        break;
    }
    case Format::OversizedPng:
        // grain on every pixel defeats compression: the frame ends up above the 200 KB some tag
        // readers stop at, so this track shows that a cover of a real size is taken
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                float grain = gen::HashUnit(static_cast<std::uint32_t>(x),
                                            static_cast<std::uint32_t>(y), 99) -
                              0.5f;
                Rgb& px = canvas.At(x, y);
                px = {px.r + grain * 0.5f, px.g + grain * 0.45f, px.b + grain * 0.4f};
            }
        bytes = gen::EncodePng(canvas);
        if (bytes.size() < 204800)
            gen::Fail("the oversized cover came out too small");
        break;
    }
    cache.emplace(key, bytes);
    return bytes;
}

enum class Tag {
    V22,
    V23,
    V24,
    V1Only,
    None,
    FrameRunsPastEnd, // a picture frame claims more bytes than the file holds
    Truncated,        // the file ends inside the tag header
    LyingFrameSize,   // a frame claims a size near 4 GB
};

enum class Art {
    Front,         // one front cover
    FrontJpgMime,  // front cover declared as "image/jpg"
    OtherOnly,     // picture type 0 only, taken as a fallback
    TwoOthers,     // two type-0 pictures: the second one counts
    BackThenFront, // a back cover, then the front cover
    BackOnly,      // a back cover alone: no picture for the reader
};

struct Track {
    int folder; // 0: the music folder, 1 and 2: its sub-folders
    int number; // the track number, which also leads the file name
    const char* title;
    const char* artist;
    const char* album;
    const char* extension; // as written in the file name
    Tag tag;
    id3::Encoding text;
    Picture picture; // style -1: no picture
    Art art = Art::Front;
    bool extendedHeader = false;
    bool withV1 = false; // an ID3v1 block at the end as well
    std::uint8_t genre = 255;
};

// "NN artist - title.ext", as ripped.
std::string FileName(const Track& t) {
    char number[8];
    std::snprintf(number, sizeof number, "%02d", t.number);
    return std::string(number) + " " + t.artist + " - " + t.title + "." + t.extension;
}

using id3::Encoding;
constexpr Encoding U16 = Encoding::Utf16;
constexpr Encoding ANSI = Encoding::Cp949;
constexpr Format JPEG = Format::Jpeg;
constexpr Format PNG = Format::Png;

const char* const SUB_FOLDERS[] = {"", "CD1 발라드 & 알앤비", "CD2 댄스 & 힙합"};

// Artists, titles and albums are invented; each artist has one look (its style index).
// clang-format off
const Track TRACKS[] = {
    // folder, number, title, artist, album, extension
    //     tag, text, picture {style, width, height, format}, pictures, extended header, v1, genre
    {0, 1, "은하수 정류장", "별무리", "은하수 정류장", "mp3",
        Tag::V23, U16, {7, 600, 600, JPEG}},
    {0, 2, "레몬빛 오후", "오렌지 라디오", "레몬빛 오후", "mp3",
        Tag::V24, U16, {5, 500, 500, JPEG}, Art::Front, true},
    {0, 3, "유리 정원의 오후", "달토끼", "노을빛 계단", "MP3",
        Tag::V23, ANSI, {0, 1200, 1200, JPEG}},
    {0, 4, "새벽 세 시 편의점", "구름다리", "창문 너머 별", "wma",
        Tag::V22, U16, {2, 800, 800, JPEG}},
    {0, 5, "소나기 뒤에", "파도소리 악단", "소나기 뒤에", "ogg",
        Tag::V24, ANSI, {11, 480, 480, PNG}},
    {0, 6, "종이비행기 편지", "서리별", "기억의 서랍", "flac",
        Tag::V23, U16, {8, 360, 360, PNG}},
    {0, 7, "고양이와 라디오", "윤하람", "편지 한 통", "wav",
        Tag::V23, ANSI, {3, 512, 512, PNG}},
    {0, 8, "달빛 수영장", "은하철도 소년", "시간을 걷는 밤", "mp3",
        Tag::V24, U16, {1, 1000, 1000, Format::ProgressiveJpeg}},
    {0, 9, "무지개 우산", "민트캔디", "무지개 우산", "mp3",
        Tag::V23, U16, {6, 400, 400, JPEG}, Art::OtherOnly},
    {0, 10, "우리들의 여름방학", "여름방학 밴드", "우리들의 여름방학", "Mp3",
        Tag::V23, ANSI, {10, 700, 700, JPEG}, Art::BackThenFront},
    {0, 11, "시월의 엽서", "라온", "시월의 엽서", "mp3",
        Tag::V1Only, ANSI, {}, Art::Front, false, false, 13},
    {0, 12, "두 번째 봄", "하늘정원", "두 번째 봄", "wma",
        Tag::V22, ANSI, {9, 300, 300, PNG}},
    {0, 13, "밤하늘 산책", "별무리", "은하수 정류장", "mp3",
        Tag::V23, ANSI, {7, 600, 600, JPEG}, Art::Front, false, true, 52},
    {0, 14, "구름 위의 피아노", "오렌지 라디오", "레몬빛 오후", "OGG",
        Tag::V24, U16, {}},
    {0, 15, "노을빛 계단", "달토끼", "노을빛 계단", "mp3",
        Tag::V23, U16, {0, 240, 240, JPEG}, Art::FrontJpgMime},
    {0, 16, "창문 너머 별", "구름다리", "창문 너머 별", "flac",
        Tag::V23, ANSI, {13, 640, 480, JPEG}, Art::Front, true},

    {1, 1, "기억의 서랍", "서리별", "기억의 서랍", "mp3",
        Tag::V23, U16, {8, 600, 600, JPEG}},
    {1, 2, "첫 편지", "윤하람", "편지 한 통", "mp3",
        Tag::V24, ANSI, {3, 700, 700, JPEG}, Art::Front, true},
    {1, 3, "등대지기의 노래", "파도소리 악단", "소나기 뒤에", "wma",
        Tag::V22, U16, {11, 256, 256, PNG}},
    {1, 4, "마지막 기차", "은하철도 소년", "시간을 걷는 밤", "mp3",
        Tag::V23, ANSI, {1, 900, 900, JPEG}},
    {1, 5, "겨울 정류장", "라온", "시월의 엽서", "WAV",
        Tag::V1Only, ANSI, {}, Art::Front, false, false, 116},
    {1, 6, "작은 등불", "하늘정원", "두 번째 봄", "ogg",
        Tag::V23, U16, {9, 200, 200, PNG}},
    {1, 7, "모래시계", "달토끼", "노을빛 계단", "flac",
        Tag::V24, U16, {0, 320, 320, JPEG}},
    {1, 8, "흩날리는 꽃잎", "민트캔디", "무지개 우산", "mp3",
        Tag::V23, ANSI, {}},
    {1, 9, "안녕, 나의 여름", "구름다리", "창문 너머 별", "mp3",
        Tag::V23, U16, {2, 450, 450, JPEG}},
    {1, 10, "파란 자전거", "서리별", "기억의 서랍", "mp3",
        Tag::V23, U16, {8, 400, 400, Format::RgbaPng}},
    {1, 11, "오래된 필름", "별무리", "은하수 정류장", "Wma",
        Tag::V24, ANSI, {7, 800, 800, JPEG}},
    {1, 12, "빗소리 일기", "오렌지 라디오", "레몬빛 오후", "mp3",
        Tag::V23, U16, {5, 300, 300, Format::OversizedPng}},
    {1, 13, "편지 한 통", "윤하람", "편지 한 통", "mp3",
        Tag::None, ANSI, {}},
    {1, 14, "시간을 걷는 밤", "은하철도 소년", "시간을 걷는 밤", "mp3",
        Tag::V23, U16, {1, 500, 500, JPEG}, Art::Front, false, true, 147},

    {2, 1, "반짝반짝 토요일", "민트캔디", "무지개 우산", "mp3",
        Tag::V24, U16, {6, 1200, 1200, JPEG}},
    {2, 2, "점프 점프", "여름방학 밴드", "우리들의 여름방학", "mp3",
        Tag::V23, ANSI, {10, 600, 600, PNG}},
    {2, 3, "네온 거리", "라온", "네온 거리", "ogg",
        Tag::V24, ANSI, {4, 1100, 1100, JPEG}, Art::Front, true},
    {2, 4, "불꽃놀이", "하늘정원", "두 번째 봄", "Flac",
        Tag::V22, U16, {9, 500, 500, JPEG}},
    {2, 5, "춤추는 고래", "달토끼", "노을빛 계단", "mp3",
        Tag::V23, U16, {0, 640, 640, JPEG}},
    {2, 6, "롤러코스터", "오렌지 라디오", "레몬빛 오후", "wma",
        Tag::V1Only, ANSI, {}},
    {2, 7, "한여름 파티", "파도소리 악단", "소나기 뒤에", "mp3",
        Tag::V23, ANSI, {11, 520, 520, JPEG}, Art::TwoOthers},
    {2, 8, "밤의 리듬", "서리별", "기억의 서랍", "wav",
        Tag::V24, U16, {8, 280, 280, JPEG}},
    {2, 9, "비트 위의 산책", "구름다리", "창문 너머 별", "mp3",
        Tag::V23, U16, {3, 380, 380, JPEG}},
    {2, 10, "우주 정거장", "은하철도 소년", "시간을 걷는 밤", "mp3",
        Tag::V23, ANSI, {7, 420, 420, JPEG}},
    {2, 11, "마지막 춤", "윤하람", "편지 한 통", "OGG",
        Tag::V22, ANSI, {12, 300, 300, JPEG}, Art::BackOnly},
    {2, 12, "깨진 테이프", "별무리", "은하수 정류장", "mp3",
        Tag::FrameRunsPastEnd, ANSI, {7, 400, 400, JPEG}},
    {2, 13, "빈 카세트", "민트캔디", "무지개 우산", "mp3",
        Tag::Truncated, ANSI, {}},
    {2, 14, "거짓말 태그", "여름방학 밴드", "우리들의 여름방학", "mp3",
        Tag::LyingFrameSize, ANSI, {}},
};
// clang-format on

const char* const LYRICS = "창문을 열면 바람이 불어와\n너의 이름을 부르네\n"
                           "오늘 밤 별빛 아래 우리 다시 만나";

// A few bytes that look like the start of the audio stream of each container.
Bytes AudioFiller(std::string_view extension, std::uint32_t seed) {
    std::string ext(extension);
    for (char& ch : ext)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    Bytes out;
    if (ext == "mp3")
        out = {0xFF, 0xFB, 0x90, 0x64};
    else if (ext == "wma")
        out = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
               0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    else if (ext == "ogg")
        id3::Append(out, std::string_view("OggS\0\2", 6));
    else if (ext == "flac")
        id3::Append(out, "fLaC");
    else
        id3::Append(out, std::string_view("RIFF\x24\x08\0\0WAVEfmt ", 16));
    for (std::uint32_t i = 0; i < 480; ++i)
        out.push_back(static_cast<std::uint8_t>(gen::Hash(i, 0, seed)));
    return out;
}

std::vector<id3::Frame> PictureFrames(const Track& t, int version) {
    std::vector<id3::Frame> frames;
    if (t.picture.style < 0)
        return frames;
    Bytes picture = Encode(t.picture);
    bool png = t.picture.format == Format::Png || t.picture.format == Format::RgbaPng ||
               t.picture.format == Format::OversizedPng;
    auto frame = [&](std::uint8_t type, const Bytes& bytes, bool isPng,
                     std::string_view description) {
        if (version == 2)
            return id3::Frame{
                "PIC", id3::PicData(t.text, isPng ? "PNG" : "JPG", type, description, bytes)};
        std::string_view mime = isPng ? "image/png" : "image/jpeg";
        if (t.art == Art::FrontJpgMime)
            mime = "image/jpg";
        return id3::Frame{"APIC", id3::ApicData(t.text, mime, type, description, bytes)};
    };
    // an extra picture in a style the track's artist does not use
    Picture other = t.picture;
    other.style = (t.picture.style + 5) % STYLE_COUNT;
    other.format = Format::Png;
    other.width = other.height = 256;
    switch (t.art) {
    case Art::Front:
    case Art::FrontJpgMime:
        frames.push_back(frame(3, picture, png, ""));
        break;
    case Art::OtherOnly:
        frames.push_back(frame(0, picture, png, "표지"));
        break;
    case Art::TwoOthers:
        frames.push_back(frame(0, Encode(other), true, "스캔 1"));
        frames.push_back(frame(0, picture, png, "스캔 2"));
        break;
    case Art::BackThenFront:
        frames.push_back(frame(4, Encode(other), true, "뒷면"));
        frames.push_back(frame(3, picture, png, "앞면"));
        break;
    case Art::BackOnly:
        frames.push_back(frame(4, picture, png, ""));
        break;
    }
    return frames;
}

Bytes TrackFile(const Track& t, std::uint32_t index) {
    const int version = t.tag == Tag::V22 ? 2 : t.tag == Tag::V24 ? 4 : 3;
    auto id = [&](const char* v2, const char* v34) { return std::string(version == 2 ? v2 : v34); };
    Bytes file;
    std::vector<id3::Frame> frames;
    if (t.tag != Tag::V1Only && t.tag != Tag::None && t.tag != Tag::Truncated) {
        bool terminated = index % 3 == 0; // some taggers end texts with a terminator
        frames.push_back({id("TT2", "TIT2"), id3::TextData(t.text, t.title, terminated)});
        frames.push_back({id("TP1", "TPE1"), id3::TextData(t.text, t.artist, terminated)});
        frames.push_back({id("TAL", "TALB"), id3::TextData(t.text, t.album, terminated)});
        frames.push_back({id("TRK", "TRCK"), id3::TextData(ANSI, std::to_string(t.number))});
        frames.push_back({id("TYE", version == 4 ? "TDRC" : "TYER"), id3::TextData(ANSI, "2009")});
        frames.push_back({id("TCO", "TCON"), id3::TextData(ANSI, "가요")});
        frames.push_back({id("COM", "COMM"), id3::CommentData(ANSI, "", "가사,태그 완벽 192kb")});
        if (index % 4 == 1)
            frames.push_back({id("ULT", "USLT"), id3::CommentData(t.text, "", LYRICS)});
    }

    switch (t.tag) {
    case Tag::V22:
    case Tag::V23:
    case Tag::V24: {
        for (auto& f : PictureFrames(t, version))
            frames.push_back(std::move(f));
        id3::TagLayout layout;
        layout.version = version;
        layout.extendedHeader = t.extendedHeader;
        layout.padding = t.extendedHeader || index % 2 ? 256 : 0;
        id3::Append(file, id3::BuildTag(layout, frames));
        break;
    }
    case Tag::FrameRunsPastEnd: {
        // The picture frame claims 150000 bytes; the file ends 4000 bytes into them.
        Bytes picture = Encode(t.picture);
        picture.resize(4000);
        id3::Frame apic{"APIC", id3::ApicData(ANSI, "image/jpeg", 3, "", picture), 150000};
        frames.push_back(apic);
        id3::TagLayout layout;
        layout.claimedSize = 150000 + 2000;
        id3::Append(file, id3::BuildTag(layout, frames));
        return file; // no audio: the file ends inside the frame
    }
    case Tag::Truncated:
        id3::Append(file, std::string_view("ID3\3\0\0\0", 7));
        return file;
    case Tag::LyingFrameSize: {
        // An album frame that claims nearly 4 GB, inside a tag that claims 2 KB.
        frames[2].claimedSize = 0xFFFFFFF0u;
        id3::TagLayout layout;
        layout.claimedSize = 2048;
        id3::Append(file, id3::BuildTag(layout, frames));
        break;
    }
    case Tag::V1Only:
    case Tag::None:
        break;
    }

    id3::Append(file, AudioFiller(t.extension, index));

    if (t.tag == Tag::V1Only || t.withV1) {
        id3::Id3v1 v1;
        v1.title = t.title;
        v1.artist = t.artist;
        v1.album = t.album;
        v1.year = "2009";
        v1.comment = "가사 포함";
        v1.track = static_cast<std::uint8_t>(index % 3 == 0 ? 0 : t.number);
        v1.genre = t.genre;
        id3::Append(file, id3::BuildId3v1(v1, index % 2 == 0));
    }
    return file;
}

void WriteMusicFolder(const fs::path& card) {
    fs::path music = card / MUSIC_FOLDER;
    // stale files from an earlier layout would otherwise stay on the card
    fs::remove_all(music);
    for (const char* sub : SUB_FOLDERS)
        fs::create_directories(music / sub);
    std::uint32_t index = 0;
    for (const Track& t : TRACKS)
        WriteFile(music / SUB_FOLDERS[t.folder] / FileName(t), TrackFile(t, index++));
    // files the scan must pass over
    WriteFile(music / "가사 모음.txt", id3::Cp949("가사는 각 파일의 태그에 들어 있습니다.\r\n"));
    WriteFile(music / SUB_FOLDERS[1] / "folder.jpg", Encode({4, 200, 200, Format::Jpeg}));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: make_storage_card CARD_FOLDER [EXECUTABLE_FOLDER]\n");
        return 2;
    }
    fs::path card = argv[1];
    std::error_code error;
    fs::create_directories(card, error);
    if (error)
        gen::Fail("cannot create ", card.c_str());

    WriteFile(card / "star.bmp", gen::EncodeBmp24(DrawStar(128)));
    WriteFile(card / "001.jpg", gen::EncodeJpeg(DrawCrate(512), {90}));
    Bytes floor = gen::EncodeJpeg(DrawFloor(512), {90});
    WriteFile(card / "002.jpg", floor);
    WriteFile(card / "saflag.bmp", gen::EncodeBmp24(DrawFlag(256, 128)));
    WriteFile(card / "zeus.bmp", gen::EncodeBmp24(DrawBust(256)));
    WriteFile(card / "checker.bmp", gen::EncodeBmp24(DrawChecker(256, 4)));
    WriteFile(card / "rockchecker.bmp", gen::EncodeBmp24(DrawRockChecker(256, 4)));
    WriteMusicFolder(card);

    if (argc == 3) {
        fs::path beside = argv[2];
        fs::create_directories(beside, error);
        if (error)
            gen::Fail("cannot create ", beside.c_str());
        WriteFile(beside / "star.bmp", gen::EncodeBmp24(DrawStar(256)));
        WriteFile(beside / "002.jpg", floor);
    }
    return 0;
}
