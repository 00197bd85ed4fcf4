// Album-cover pictures for the generators: a background pattern, an ornament and a big mark of
// letters or digits, all in proportion to the picture so one description draws at any size.
#pragma once

#include "canvas.h"
#include "stroke_font.h"

#include <string_view>

namespace gen {

// Each value selects one case in detail::Background, so a new pattern needs a case there.
enum class Pattern {
    Gradient,
    Sunburst,
    Rings,
    Stripes,
    Dots,
    Diamonds,
    Waves,
    Clouds,
    Mosaic,
    Tartan,
    Sunset,
    Mountains,
    Skyline,
    Record,
};

enum class Ornament { None, Disc, Ring, Star, Frame, Triangle, Bars, Sparkles };

// Everything DrawCover needs for one picture. Sizes and offsets are fractions of the shorter side,
// which keeps the layout the same at any resolution.
struct CoverStyle {
    Pattern pattern = Pattern::Gradient;
    // The background is mixed mainly from base and second; accent gives highlights and colours the
    // ornament. Colours left unset are black.
    Rgb base, second, accent;
    Ornament ornament = Ornament::None;
    // A view, not a copy: the characters must stay alive until DrawCover returns.
    std::string_view mark;    // big letters or digits
    Rgb ink, outline;         // the mark's fill and its outline
    float markHeight = 0.55f; // in picture heights (of the shorter side)
    // Offset from the picture's centre, y downwards: 0.02 puts the mark 10 pixels below the middle
    // when the shorter side is 500.
    Point markCentre = {0, 0.02f};
    float slant = 0;
    std::string_view caption; // a small line along the bottom, may be empty
    // Drives the hashed parts: Clouds, Mosaic, Mountains, Skyline, Bars and Sparkles. The other
    // patterns and ornaments ignore it.
    std::uint32_t seed = 1;
};

namespace detail {

// Mix factor for a band edge: `w` crosses zero at the edge and changes by `slope` per pixel.
inline float Edge(float w, float slope) {
    // With slope 0.5, w of -0.25, 0 and 0.25 gives 0, 0.5 and 1, so the blend is one pixel wide.
    return Clamp01(0.5f + w / slope);
}

// Stays in 0..1 for negative input as well: -0.25 gives 0.75, so cells repeat evenly across zero.
inline float Frac(float v) {
    return v - std::floor(v);
}

// Mountain ridge heights, which depend on the column only: four layers per pixel column.
inline float Ridge(const CoverStyle& st, int layer, float u) {
    // v grows downwards, so higher layers sit lower in the picture: the mean height goes from
    // -0.12 for layer 0 to 0.24 for layer 3. The noise moves a ridge by at most 0.16 either way,
    // and each layer has its own seed and a finer scale than the one behind it.
    auto fl = static_cast<float>(layer);
    return -0.12f + fl * 0.12f +
           0.32f * (Fbm(u * (1.6f + fl * 0.5f) + fl * 3.7f, fl * 1.3f,
                        st.seed + static_cast<std::uint32_t>(layer), 4) -
                    0.5f);
}

// Gives the colour of one point from its arguments alone. Distances are divided by px where an
// edge should blend over about a pixel at any picture size. In a picture taller than wide, v goes
// past -0.5 and 0.5, and the clamps hold the end colours there.
inline Rgb Background(const CoverStyle& st, float u, float v, float px, float aspect,
                      const float* ridges) {
    // u, v: centred coordinates in units of the shorter side; px: one pixel in those units;
    // ridges: this column's four ridge heights.
    float r = Len(u, v);
    switch (st.pattern) {
    case Pattern::Gradient: {
        float t = Clamp01(v + 0.5f);
        Rgb c = Mix(st.base, st.second, t * t * (3 - 2 * t));
        // A highlight to the upper left, 35% accent at its centre and gone at a distance of 1 /
        // 2.2, about 0.45.
        return Mix(c, st.accent, 0.35f * Clamp01(1 - Len(u + 0.25f, v + 0.3f) * 2.2f));
    }
    case Pattern::Sunburst: {
        float a = std::atan2(v - 0.1f, u + 0.05f);
        float rr = Len(u + 0.05f, v - 0.1f);
        float rays = 18;
        float w = std::sin(a * rays / 2);
        // sin(9a) makes 9 light and 9 dark sectors, a whole number of periods, so no seam shows
        // where atan2 jumps. A pixel covers an angle of px / rr, which sets the slope; max(rr, px)
        // keeps that finite at the centre.
        Rgb c = Mix(st.second, st.base, Edge(w, rays / 2 * px / std::max(rr, px)));
        return Mix(c, Scale(c, 0.55f), Clamp01(rr * 1.3f));
    }
    case Pattern::Rings: {
        float freq = 7;
        float w = std::sin(r * freq * 2 * PI);
        Rgb c = Mix(st.base, st.second, Edge(w, freq * 2 * PI * px));
        return Mix(c, st.accent, Clamp01(0.35f - r) * 1.6f);
    }
    case Pattern::Stripes: {
        float freq = 6;
        float w = std::sin((u + v) * freq * 2 * PI);
        // u + v changes fastest along the diagonal, by the square root of 2 per unit, hence the
        // 1.4142.
        Rgb c = Mix(st.base, st.second, Edge(w, freq * 2 * PI * px * 1.4142f));
        return Mix(c, Scale(c, 0.7f), Clamp01(v + 0.5f));
    }
    case Pattern::Dots: {
        float cells = 11;
        // Adding aspect / 2 makes the left border column 0 of the grid.
        float cu = (u + aspect / 2) * cells, cv = (v + 0.5f) * cells;
        float du = Frac(cu) - 0.5f, dv = Frac(cv) - 0.5f;
        // Grows from 0.08 to 0.44 of a cell towards the lower right; below 0.5, neighbouring dots
        // never touch.
        float radius = 0.08f + 0.36f * Clamp01((u + v) / 1.4f + 0.5f);
        float dist = (Len(du, dv) - radius) / cells / px;
        return Mix(st.base, st.second, Clamp01(0.5f - dist));
    }
    case Pattern::Diamonds: {
        float n = 4.5f;
        float a = (u + v) * n, b = (u - v) * n;
        // The parity of the two lattice indices gives a checkerboard. The low bit of a negative
        // int also alternates, so the pattern runs on across the centre.
        bool odd = (static_cast<int>(std::floor(a)) + static_cast<int>(std::floor(b))) & 1;
        float da = std::min(Frac(a), 1 - Frac(a)), db = std::min(Frac(b), 1 - Frac(b));
        float d = std::min(da, db) / n / 1.4142f / px;
        // The distance counts as positive on odd tiles and negative on even ones, so both sides
        // meet at an even mix on the shared edge.
        Rgb c = Mix(st.base, st.second, Clamp01(0.5f + (odd ? d : -d)));
        return Mix(c, st.accent, 0.25f * Clamp01(1 - r * 2));
    }
    case Pattern::Waves: {
        float freq = 5;
        float phase = (v + 0.06f * std::sin(u * 9 + 1)) * freq * 2 * PI;
        float w = std::sin(phase);
        Rgb c = Mix(st.base, st.second, Edge(w, freq * 2 * PI * px));
        // Half the phase reaches zero once per full wave, which gives one accent line for each
        // pair of bands.
        float line = std::fabs(std::sin(phase / 2 + 0.8f));
        return Mix(c, st.accent, 0.8f * Clamp01(1.2f - line * 12));
    }
    case Pattern::Clouds: {
        float f = Fbm(u * 3.5f + 10, v * 3.5f + 10, st.seed, 5);
        Rgb c = Mix(st.base, st.second, SmoothStep(0.3f, 0.72f, f));
        // Starts at 0.62, before the blend above ends at 0.72, so the accent grows out of the
        // cloud colour without a visible step.
        return Mix(c, st.accent, 0.6f * SmoothStep(0.62f, 0.8f, f));
    }
    case Pattern::Mosaic: {
        float cells = 6;
        float cu = (u + aspect / 2) * cells, cv = (v + 0.5f) * cells;
        // The 64 keeps the indices positive when a tall picture makes cv negative. At twice the
        // width, cv starts at -3 and the index at 61.
        auto iu = static_cast<std::uint32_t>(static_cast<int>(std::floor(cu)) + 64);
        auto iv = static_cast<std::uint32_t>(static_cast<int>(std::floor(cv)) + 64);
        std::uint32_t h = Hash(iu, iv, st.seed) % 5;
        // Of the five remainders, 0 gives accent, 1 and 2 give base, 3 and 4 give second.
        Rgb tile = h == 0 ? st.accent : h < 3 ? st.base : st.second;
        tile = Mix(tile, Scale(tile, 0.75f), HashUnit(iu, iv, st.seed + 7) * 0.6f);
        float du = std::min(Frac(cu), 1 - Frac(cu)), dv = std::min(Frac(cv), 1 - Frac(cv));
        // Each tile gives up 0.008 at its border, so the line between two tiles is 0.016 wide, or
        // 8 pixels at a side of 500.
        float grout = (std::min(du, dv) / cells - 0.008f) / px;
        return Mix(Scale(st.base, 0.25f), tile, Clamp01(0.5f + grout));
    }
    case Pattern::Tartan: {
        auto band = [&](float t) { return Edge(std::sin(t * 6 * PI) - 0.3f, 6 * PI * px); };
        Rgb c = Mix(st.base, st.second, 0.55f * band(u));
        // Mixed onto the first result, so crossings are stronger: 1 - 0.45 * 0.45, about 80%
        // second, against 55% in a single band.
        c = Mix(c, st.second, 0.55f * band(v));
        // The 0.083 is a quarter of the 1/3 period, which puts the vertical threads in the middle
        // of the bands and of the gaps.
        float thread =
            std::min(std::fabs(std::sin((u + 0.083f) * 6 * PI)), std::fabs(std::sin(v * 6 * PI)));
        return Mix(c, st.accent, 0.9f * Clamp01(1 - thread * 18));
    }
    case Pattern::Sunset: {
        float horizon = 0.14f;
        if (v < horizon) {
            float t = Clamp01((v + 0.5f) / (horizon + 0.5f));
            Rgb sky = Mix(st.second, st.base, t);
            float sun = Len(u, v - 0.02f) - 0.26f;
            // Positive values cut the sun. The subtracted term reaches 0.96 at the horizon, so the
            // cuts get thinner on the way down; the -1 leaves the upper part whole.
            float slits = v > -0.02f ? std::sin(v * 70) - (v + 0.02f) * 6 : -1;
            float inside = Clamp01(0.5f - sun / px) * Clamp01(0.5f - slits * 4);
            Rgb sunColour = Mix(st.accent, Hex(0xFFF6C0), Clamp01(-(v - 0.02f) * 2.5f));
            return Mix(sky, sunColour, inside);
        }
        float t = Clamp01((v - horizon) / (0.5f - horizon));
        Rgb sea = Mix(Scale(st.second, 0.6f), Scale(st.second, 0.25f), t);
        float shimmer = std::sin(v * 140 + std::sin(u * 23) * 2);
        // The reflection's half width shrinks from 0.26 at the horizon to 0.16 at t = 1, so the
        // divisor stays positive.
        float reflect = Clamp01(1 - std::fabs(u) / (0.26f - t * 0.1f));
        return Mix(sea, st.accent, reflect * Clamp01(shimmer * 2) * 0.8f);
    }
    case Pattern::Mountains: {
        Rgb sky = Mix(st.second, st.base, Clamp01((v + 0.5f) / 0.6f));
        Rgb c = Mix(sky, Hex(0xFFFFFF), 0.5f * Clamp01(1 - Len(u - 0.22f, v + 0.2f) * 6));
        // Back to front: each layer covers the ones before it below its own ridge, so the order
        // matters. Layer 0 is 55% sky colour for haze and layer 3 is the darkest.
        for (int layer = 0; layer < 4; ++layer) {
            float depth = static_cast<float>(layer) / 3;
            Rgb rock = Mix(Mix(st.accent, sky, 0.55f), Scale(st.accent, 0.25f), depth);
            c = Mix(c, rock, Clamp01(0.5f + (v - ridges[layer]) / px));
        }
        return c;
    }
    case Pattern::Skyline: {
        Rgb c = Mix(st.base, st.second, Clamp01(v + 0.5f));
        // Stars are blocks of two by two pixels. The hash passes the threshold for about one block
        // in 400.
        auto sx = static_cast<std::uint32_t>(static_cast<int>((u + 2) / px / 2));
        auto sy = static_cast<std::uint32_t>(static_cast<int>((v + 2) / px / 2));
        if (v < 0.1f && HashUnit(sx, sy, st.seed) > 0.9975f)
            c = Mix(c, Hex(0xFFFFFF), 0.9f);
        float columns = 14;
        float cu = (u + aspect / 2) * columns;
        auto col = static_cast<std::uint32_t>(static_cast<int>(std::floor(cu)) + 64);
        // A smaller top means a taller building. The range is -0.2 to 0.35, and multiplying two
        // hashes makes low buildings more common than tall ones.
        float top = 0.45f - 0.55f * HashUnit(col, 3, st.seed) * HashUnit(col, 5, st.seed) - 0.1f;
        float fu = Frac(cu);
        float wall = std::min(fu, 1 - fu) / columns;
        if (v > top && wall > 0.004f) {
            Rgb building = Mix(Scale(st.base, 0.35f), Hex(0x000000), HashUnit(col, 9, st.seed));
            float wu = Frac(cu * 4), wv = Frac((v - top) * 48);
            auto wx = static_cast<std::uint32_t>(static_cast<int>(cu * 4));
            // Rows count from the roof, so windows line up with each building's top. All pixels of
            // a window share wx and wy and therefore one lit state.
            auto wy = static_cast<std::uint32_t>(static_cast<int>((v - top) * 48));
            bool lit = HashUnit(wx, wy, st.seed + 11) > 0.55f;
            if (wu > 0.3f && wu < 0.75f && wv > 0.3f && wv < 0.75f && fu > 0.12f && fu < 0.88f)
                return lit ? st.accent : Scale(building, 1.4f);
            return building;
        }
        return c;
    }
    case Pattern::Record: {
        Rgb c = Mix(st.base, st.second, Clamp01(u + v + 0.5f));
        float disc = 0.44f;
        // The extra pixel lets the blend at the rim fade out fully before the disc is skipped.
        if (r < disc + px) {
            float grooves = 0.5f + 0.5f * std::sin(r * 600);
            // Doubling the angle gives two opposite bright sectors, and squaring the sheen below
            // narrows them.
            float sheen = 0.5f + 0.5f * std::cos(2 * std::atan2(v, u) + 0.6f);
            Rgb vinyl = Hex(0x101014);
            vinyl = Mix(vinyl, Hex(0x3A3A44), 0.25f * grooves + 0.35f * sheen * sheen);
            if (r < 0.16f)
                vinyl = r < 0.018f ? st.base : st.accent;
            c = Mix(c, vinyl, Clamp01(0.5f + (disc - r) / px));
        }
        return c;
    }
    }
    // Every case above returns, so only a value outside the enumerators gets here.
    return st.base;
}

// Works in canvas pixels, unlike Background: s is the shorter side and (cx, cy) the centre.
inline void DrawOrnament(Canvas& canvas, const CoverStyle& st, float s, float cx, float cy) {
    switch (st.ornament) {
    case Ornament::None:
        break;
    case Ornament::Disc:
        FillCircle(canvas, cx + 0.08f * s, cy - 0.05f * s, 0.3f * s, st.accent, 0.9f);
        break;
    case Ornament::Ring:
        FillRing(canvas, cx, cy, 0.36f * s, 0.03f * s, st.accent);
        FillRing(canvas, cx, cy, 0.29f * s, 0.008f * s, st.accent, 0.8f);
        break;
    case Ornament::Star:
        FillPolygon(canvas, StarPolygon(cx, cy, 0.42f * s, 0.18f * s, 5), st.accent, 0.85f);
        break;
    case Ornament::Frame: {
        float hw = static_cast<float>(canvas.width) / 2, hh = static_cast<float>(canvas.height) / 2;
        float inset = 0.05f * s, weight = 0.012f * s;
        FillShape(
            canvas, 0, 0, 2 * hw, 2 * hh,
            [=](float x, float y) {
                float dx = std::fabs(x - hw) - (hw - inset), dy = std::fabs(y - hh) - (hh - inset);
                // Taking the absolute value turns the box into a band around its edge. With s =
                // 500 it covers 19 to 31 pixels from the border.
                return std::fabs(std::max(dx, dy)) - weight;
            },
            st.accent);
        break;
    }
    case Ornament::Triangle:
        FillPolygon(canvas,
                    {{cx, cy - 0.4f * s},
                     {cx + 0.38f * s, cy + 0.28f * s},
                     {cx - 0.38f * s, cy + 0.28f * s}},
                    st.accent, 0.85f);
        break;
    case Ornament::Bars:
        for (int i = 0; i < 9; ++i) {
            float fi = static_cast<float>(i);
            float h = (0.06f + 0.22f * HashUnit(static_cast<std::uint32_t>(i), 1, st.seed)) * s;
            float x = cx + (fi - 4) * 0.09f * s;
            float bottom = static_cast<float>(canvas.height) - 0.06f * s;
            // FillBox takes a centre and half sizes, so a centre h / 2 above bottom stands all
            // bars on one line. A spacing of 0.09 and a width of 0.06 leave gaps of 0.03.
            FillBox(canvas, x, bottom - h / 2, 0.03f * s, h / 2, 0, st.accent, 0.9f);
        }
        break;
    case Ornament::Sparkles:
        for (std::uint32_t i = 0; i < 14; ++i) {
            // The second hash argument separates x, y and size, so one index gives three unrelated
            // values and a seed repeats its layout.
            float x = HashUnit(i, 1, st.seed) * static_cast<float>(canvas.width);
            float y = HashUnit(i, 2, st.seed) * static_cast<float>(canvas.height);
            float size = (0.02f + 0.04f * HashUnit(i, 3, st.seed)) * s;
            FillPolygon(canvas, StarPolygon(x, y, size, size * 0.3f, 4), st.accent, 0.9f);
        }
        break;
    }
}

} // namespace detail

// Draws back to front: background, ornament, mark, caption. The background overwrites every pixel,
// so earlier canvas contents are lost. Both sides must be positive, because s is a divisor.
inline void DrawCover(Canvas& canvas, const CoverStyle& st) {
    auto w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
    float s = std::min(w, h);
    float px = 1 / s;
    float aspect = w / s;
    // Ridges are worked out once per column: 2,000 evaluations for 500 by 500 pixels instead of a
    // million. The table is sized for every pattern because the lambda below takes an address in
    // it each time.
    std::vector<float> ridges(static_cast<std::size_t>(canvas.width) * 4);
    if (st.pattern == Pattern::Mountains)
        for (int x = 0; x < canvas.width; ++x)
            for (int layer = 0; layer < 4; ++layer)
                ridges[static_cast<std::size_t>(x) * 4 + layer] =
                    detail::Ridge(st, layer, (static_cast<float>(x) + 0.5f - w / 2) / s);
    Paint(canvas, [&](float x, float y) {
        // x is a pixel centre, and the cast recovers the column: 12.5 gives column 12 and entry
        // 48.
        return detail::Background(st, (x - w / 2) / s, (y - h / 2) / s, px, aspect,
                                  &ridges[static_cast<std::size_t>(x) * 4]);
    });
    detail::DrawOrnament(canvas, st, s, w / 2, h / 2);

    if (!st.mark.empty()) {
        TextStyle text;
        text.height = st.markHeight * s;
        text.halfWidth = std::max(1.5f, 0.055f * s * st.markHeight / 0.55f);
        text.slant = st.slant;
        float haloWeight = std::max(1.5f, 0.025f * s);
        // Long marks shrink so that the outlined mark keeps a margin on both sides.
        float fit = (w * 0.88f) /
                    std::max(1.0f, TextWidth(st.mark, text) + 2 * (text.halfWidth + haloWeight));
        // Only ever shrinks. At a width of 500 the room is 440, so an outlined mark of 880 gets
        // fit 0.5.
        if (fit < 1) {
            text.height *= fit;
            text.halfWidth *= fit;
        }
        // Set once height and stroke are final, and before halo is copied, so the shadow, outline
        // and fill share one gap and their letters line up.
        text.gap = GlyphGap(text);
        float cx = w / 2 + st.markCentre.x * s, cy = h / 2 + st.markCentre.y * s;
        float shadow = 0.02f * s;
        TextStyle halo = text;
        halo.halfWidth = text.halfWidth + haloWeight;
        // Order matters: the shadow lies under the outline, and the thinner fill goes last so the
        // halo shows only around it.
        DrawText(canvas, st.mark, cx + shadow, cy + shadow, halo, Hex(0x000000), 0.35f);
        DrawText(canvas, st.mark, cx, cy, halo, st.outline);
        DrawText(canvas, st.mark, cx, cy, text, st.ink);
    }
    if (!st.caption.empty()) {
        TextStyle small;
        small.height = 0.07f * s;
        small.halfWidth = std::max(1.0f, 0.008f * s);
        DrawText(canvas, st.caption, w / 2, h - 0.085f * s, small, st.ink, 0.9f);
    }
}

} // namespace gen
