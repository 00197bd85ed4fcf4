// A stroke font for the big marks on generated pictures: each glyph is a few polylines in a box
// one unit wide and two high (y down), drawn as round-capped strokes of any weight and size.
#pragma once

#include "canvas.h"

#include <string_view>

namespace gen {

using Strokes = std::vector<std::vector<Point>>;

// Points along an ellipse from angle a0 to a1 in degrees (0 = right, 90 = down).
inline std::vector<Point> Arc(float cx, float cy, float rx, float ry, float a0, float a1,
                              int steps = 28) {
    std::vector<Point> points;
    // The bound is inclusive, giving steps + 1 points so that both end angles are hit exactly.
    // steps must be positive because it is the divisor.
    for (int i = 0; i <= steps; ++i) {
        // Angles are interpolated without wrapping: a1 may pass 360 to carry on through the
        // right-hand side, and a1 below a0 runs the arc backwards.
        float a = (a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(steps)) * PI / 180;
        points.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return points;
}

// Quadratic curve from p0 to p2; p1 only pulls the curve towards itself and is normally not on it.
inline std::vector<Point> Bezier(Point p0, Point p1, Point p2, int steps = 16) {
    std::vector<Point> points;
    for (int i = 0; i <= steps; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(steps), u = 1 - t;
        points.push_back({u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x,
                          u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y});
    }
    return points;
}

// Appends b to a copy of a as one polyline. Any distance between a's last point and b's first
// becomes a straight segment, which many glyphs rely on.
inline std::vector<Point> Join(std::vector<Point> a, const std::vector<Point>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each inner list is a separate pen stroke. Some marks leave the box slightly, such as the tail of
// the comma at y = 2.3.
inline Strokes GlyphStrokes(char c) {
    switch (c) {
    case '0':
    case 'O':
        return {Arc(0.5f, 1, 0.5f, 1, 0, 360, 40)};
    case '1':
        return {{{0.15f, 0.45f}, {0.6f, 0}, {0.6f, 2}}, {{0.2f, 2}, {1, 2}}};
    case '2':
        // Sweeps from the left over the top to 20 degrees past the right, about (0.97, 0.67); Join
        // then supplies the diagonal down to (0, 2).
        return {Join(Arc(0.5f, 0.5f, 0.5f, 0.5f, 180, 380), {{0, 2}, {1, 2}})};
    case '3':
        // 450 is 90 plus a full turn, so the upper arc ends at (0.5, 1), exactly where the lower
        // one starts at 270.
        return {
            Join(Arc(0.5f, 0.5f, 0.45f, 0.5f, 200, 450), Arc(0.5f, 1.5f, 0.5f, 0.5f, 270, 520))};
    case '4':
        return {{{0.75f, 2}, {0.75f, 0}, {0, 1.4f}, {1, 1.4f}}};
    case '5':
        return {Join({{0.95f, 0}, {0.15f, 0}}, Arc(0.47f, 1.37f, 0.53f, 0.63f, 227, 510))};
    case '6':
        // The curve ends at (0, 1.45), the leftmost point of the bowl, so the two strokes meet.
        return {Bezier({0.85f, 0.05f}, {0, 0.35f}, {0, 1.45f}),
                Arc(0.5f, 1.45f, 0.5f, 0.55f, 0, 360, 36)};
    case '7':
        return {{{0, 0}, {1, 0}, {0.35f, 2}}};
    case '8':
        return {Arc(0.5f, 0.5f, 0.42f, 0.5f, 0, 360, 32), Arc(0.5f, 1.5f, 0.5f, 0.5f, 0, 360, 32)};
    case '9':
        return {Arc(0.5f, 0.55f, 0.5f, 0.55f, 0, 360, 36),
                Bezier({1, 0.55f}, {1, 1.65f}, {0.15f, 1.95f})};
    case 'A':
        return {{{0, 2}, {0.5f, 0}, {1, 2}}, {{0.2f, 1.3f}, {0.8f, 1.3f}}};
    case 'B':
        return {
            {{0, 0}, {0, 2}},
            Join(Join({{0, 0}, {0.5f, 0}}, Arc(0.5f, 0.5f, 0.42f, 0.5f, 270, 450)), {{0, 1}}),
            Join(Join({{0, 1}, {0.55f, 1}}, Arc(0.55f, 1.5f, 0.45f, 0.5f, 270, 450)), {{0, 2}})};
    case 'C':
        return {Arc(0.55f, 1, 0.55f, 1, 45, 315)};
    case 'D':
        return {Join(Join({{0, 2}, {0, 0}, {0.4f, 0}}, Arc(0.4f, 1, 0.6f, 1, 270, 450)), {{0, 2}})};
    case 'E':
        return {{{1, 0}, {0, 0}, {0, 2}, {1, 2}}, {{0, 1}, {0.75f, 1}}};
    case 'F':
        return {{{1, 0}, {0, 0}, {0, 2}}, {{0, 1}, {0.75f, 1}}};
    case 'G':
        return {Arc(0.55f, 1, 0.55f, 1, 30, 315), {{0.6f, 1.15f}, {1.02f, 1.15f}, {1.02f, 1.5f}}};
    case 'H':
        return {{{0, 0}, {0, 2}}, {{1, 0}, {1, 2}}, {{0, 1}, {1, 1}}};
    case 'I':
        return {{{0.5f, 0}, {0.5f, 2}}, {{0.2f, 0}, {0.8f, 0}}, {{0.2f, 2}, {0.8f, 2}}};
    case 'J':
        return {Join({{0.2f, 0}, {1, 0}, {1, 1.5f}}, Arc(0.5f, 1.5f, 0.5f, 0.5f, 0, 160))};
    case 'K':
        return {{{0, 0}, {0, 2}}, {{1, 0}, {0, 1.2f}}, {{0.35f, 0.85f}, {1, 2}}};
    case 'L':
        return {{{0, 0}, {0, 2}, {1, 2}}};
    case 'M':
        return {{{0, 2}, {0, 0}, {0.5f, 1.2f}, {1, 0}, {1, 2}}};
    case 'N':
        return {{{0, 2}, {0, 0}, {1, 2}, {1, 0}}};
    case 'P':
        return {Join(Join({{0, 2}, {0, 0}, {0.55f, 0}}, Arc(0.55f, 0.5f, 0.45f, 0.5f, 270, 450)),
                     {{0, 1}})};
    case 'Q':
        return {Arc(0.5f, 1, 0.5f, 1, 0, 360, 40), {{0.6f, 1.5f}, {1.05f, 2.05f}}};
    case 'R':
        return {Join(Join({{0, 2}, {0, 0}, {0.55f, 0}}, Arc(0.55f, 0.5f, 0.45f, 0.5f, 270, 450)),
                     {{0, 1}}),
                {{0.45f, 1}, {1, 2}}};
    case 'S':
        // The upper arc runs backwards from 340 through the top and left to (0.5, 1), where the
        // lower arc takes over.
        return {Join(Arc(0.5f, 0.5f, 0.46f, 0.5f, 340, 90), Arc(0.5f, 1.5f, 0.5f, 0.5f, 270, 520))};
    case 'T':
        return {{{0, 0}, {1, 0}}, {{0.5f, 0}, {0.5f, 2}}};
    case 'U':
        // Going down from 180 to 0 passes through 90, the bottom; 180 to 360 would arch over the
        // top instead.
        return {Join(Join({{0, 0}, {0, 1.5f}}, Arc(0.5f, 1.5f, 0.5f, 0.5f, 180, 0)), {{1, 0}})};
    case 'V':
        return {{{0, 0}, {0.5f, 2}, {1, 0}}};
    case 'W':
        return {{{0, 0}, {0.25f, 2}, {0.5f, 0.8f}, {0.75f, 2}, {1, 0}}};
    case 'X':
        return {{{0, 0}, {1, 2}}, {{1, 0}, {0, 2}}};
    case 'Y':
        return {{{0, 0}, {0.5f, 1}}, {{1, 0}, {0.5f, 1}, {0.5f, 2}}};
    case 'Z':
        return {{{0, 0}, {1, 0}, {0, 2}, {1, 2}}};
    case '+':
        return {{{0.1f, 1}, {0.9f, 1}}, {{0.5f, 0.6f}, {0.5f, 1.4f}}};
    case '-':
        return {{{0.15f, 1}, {0.85f, 1}}};
    case '.':
        // A single point has no length, so the dot relies on StrokeLines drawing round caps for
        // it.
        return {{{0.5f, 2}}};
    case ':':
        return {{{0.5f, 0.8f}}, {{0.5f, 2}}};
    case ',':
        return {{{0.55f, 1.9f}, {0.4f, 2.3f}}};
    case '\'':
        return {{{0.5f, 0}, {0.45f, 0.45f}}};
    default:
        return {};
    }
}

struct TextStyle {
    float height = 0;    // cap height in pixels
    float halfWidth = 0; // half the stroke weight in pixels
    float slant = 0;     // horizontal shift of the top relative to the baseline, in glyph widths
    float gap = -1;      // space between glyphs in pixels; negative: from height and weight
};

// The full stroke weight is added because strokes overhang the box by halfWidth on each side.
// Height 100 and halfWidth 5 give 15 + 10 = 25. An explicit 0 is kept.
inline float GlyphGap(const TextStyle& style) {
    return style.gap >= 0 ? style.gap : style.height / 2 * 0.3f + style.halfWidth * 2;
}

// Counts one box per byte and a gap only between boxes: three characters at height 100 and gap 25
// give 150 + 50 = 200. Stroke overhang and slant are excluded. Empty text needs its own case, or
// the result would be minus one gap.
inline float TextWidth(std::string_view text, const TextStyle& style) {
    auto n = static_cast<float>(text.size());
    return text.empty() ? 0 : n * style.height / 2 + (n - 1) * GlyphGap(style);
}

// Draws `text` centred on (cx, cy).
inline void DrawText(Canvas& canvas, std::string_view text, float cx, float cy,
                     const TextStyle& style, Rgb colour, float alpha = 1.0f) {
    // One glyph unit in pixels, used for both axes since the box is two units high.
    float glyph = style.height / 2;
    float gap = GlyphGap(style);
    float x = cx - TextWidth(text, style) / 2;
    float top = cy - style.height / 2;
    for (char c : text) {
        Strokes strokes = GlyphStrokes(c);
        // Converts box units to pixels in place. The slant factor is 1 at the top and 0 at the
        // baseline, so slant 0.2 at height 100 moves the top 10 pixels right.
        for (auto& line : strokes)
            for (Point& p : line)
                p = {x + (p.x + style.slant * (2 - p.y) / 2) * glyph, top + p.y * glyph};
        if (!strokes.empty())
            StrokeLines(canvas, strokes, style.halfWidth, colour, alpha);
        // Characters without strokes, such as a space or lowercase letter, still advance, which
        // keeps the layout in step with TextWidth.
        x += glyph + gap;
    }
}

} // namespace gen
