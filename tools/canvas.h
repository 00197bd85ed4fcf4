// A small software rasteriser for the build-time picture generators. Colours are floats in 0..1,
// shapes are signed-distance functions (pixels, negative inside) filled with one pixel of
// antialiasing, so every picture can be drawn at any size from the same description. Everything
// is integer-hashed or plain float arithmetic: the same build gives the same bytes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace gen {

struct Rgb {
    float r = 0, g = 0, b = 0;
};

struct Point {
    float x = 0, y = 0;
};

constexpr float PI = 3.14159265f;

inline Rgb Hex(std::uint32_t v) {
    return {static_cast<float>((v >> 16) & 255) / 255.0f,
            static_cast<float>((v >> 8) & 255) / 255.0f, static_cast<float>(v & 255) / 255.0f};
}

inline Rgb Mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

inline Rgb Scale(Rgb c, float k) {
    return {c.r * k, c.g * k, c.b * k};
}

inline float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

inline float SmoothStep(float edge0, float edge1, float x) {
    float t = Clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

inline std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>(Clamp01(v) * 255.0f + 0.5f);
}

// Faster than std::hypot, and the range of picture coordinates needs none of its care.
inline float Len(float x, float y) {
    return std::sqrt(x * x + y * y);
}

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels; // top row first

    Rgb& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    const Rgb& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline Canvas MakeCanvas(int width, int height, Rgb fill = {}) {
    Canvas canvas;
    canvas.width = width;
    canvas.height = height;
    canvas.pixels.assign(static_cast<std::size_t>(width) * height, fill);
    return canvas;
}

// Sets every pixel from a function of its centre.
template <class F> void Paint(Canvas& canvas, F colourAt) {
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x)
            canvas.At(x, y) = colourAt(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
}

inline void Blend(Canvas& canvas, int x, int y, Rgb colour, float alpha) {
    Rgb& p = canvas.At(x, y);
    p = Mix(p, colour, alpha);
}

// Fills the shape whose signed distance `distance(x, y)` gives, looking only inside the box
// (x0, y0)-(x1, y1) that must enclose it.
template <class F>
void FillShape(Canvas& canvas, float x0, float y0, float x1, float y1, F distance, Rgb colour,
               float alpha = 1.0f) {
    int left = std::max(0, static_cast<int>(std::floor(x0)) - 1);
    int top = std::max(0, static_cast<int>(std::floor(y0)) - 1);
    int right = std::min(canvas.width, static_cast<int>(std::ceil(x1)) + 1);
    int bottom = std::min(canvas.height, static_cast<int>(std::ceil(y1)) + 1);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            float coverage = Clamp01(
                0.5f - distance(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
            if (coverage > 0.0f)
                Blend(canvas, x, y, colour, coverage * alpha);
        }
}

inline float DistSegment(float px, float py, Point a, Point b) {
    float dx = b.x - a.x, dy = b.y - a.y;
    float len2 = dx * dx + dy * dy;
    float t = len2 > 0.0f ? Clamp01(((px - a.x) * dx + (py - a.y) * dy) / len2) : 0.0f;
    return Len(px - (a.x + dx * t), py - (a.y + dy * t));
}

// Signed distance to a closed polygon (any winding, may be concave).
inline float DistPolygon(float px, float py, const std::vector<Point>& poly) {
    float best = 1e30f;
    bool inside = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        best = std::min(best, DistSegment(px, py, poly[j], poly[i]));
        const Point& a = poly[i];
        const Point& b = poly[j];
        if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside ? -best : best;
}

inline void FillCircle(Canvas& c, float cx, float cy, float r, Rgb colour, float alpha = 1.0f) {
    FillShape(
        c, cx - r, cy - r, cx + r, cy + r,
        [=](float x, float y) { return Len(x - cx, y - cy) - r; }, colour, alpha);
}

inline void FillRing(Canvas& c, float cx, float cy, float r, float halfWidth, Rgb colour,
                     float alpha = 1.0f) {
    float outer = r + halfWidth;
    FillShape(
        c, cx - outer, cy - outer, cx + outer, cy + outer,
        [=](float x, float y) { return std::fabs(Len(x - cx, y - cy) - r) - halfWidth; }, colour,
        alpha);
}

// A rectangle of half sizes hw, hh turned by `angle` radians about its centre.
inline void FillBox(Canvas& c, float cx, float cy, float hw, float hh, float angle, Rgb colour,
                    float alpha = 1.0f) {
    float cs = std::cos(angle), sn = std::sin(angle);
    float reach = Len(hw, hh);
    FillShape(
        c, cx - reach, cy - reach, cx + reach, cy + reach,
        [=](float x, float y) {
            float u = std::fabs((x - cx) * cs + (y - cy) * sn) - hw;
            float v = std::fabs(-(x - cx) * sn + (y - cy) * cs) - hh;
            float outside = Len(std::max(u, 0.0f), std::max(v, 0.0f));
            return outside + std::min(std::max(u, v), 0.0f);
        },
        colour, alpha);
}

inline void FillPolygon(Canvas& c, const std::vector<Point>& poly, Rgb colour, float alpha = 1.0f) {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const Point& p : poly) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    FillShape(
        c, x0, y0, x1, y1, [&](float x, float y) { return DistPolygon(x, y, poly); }, colour,
        alpha);
}

// Round-capped strokes along several polylines, drawn as one shape so joints do not darken.
// Each segment only updates the distances near itself, which keeps long strokes cheap.
inline void StrokeLines(Canvas& c, const std::vector<std::vector<Point>>& lines, float halfWidth,
                        Rgb colour, float alpha = 1.0f) {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const auto& line : lines)
        for (const Point& p : line) {
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
    float reach = halfWidth + 1.5f;
    int left = std::max(0, static_cast<int>(std::floor(x0 - reach)));
    int top = std::max(0, static_cast<int>(std::floor(y0 - reach)));
    int right = std::min(c.width, static_cast<int>(std::ceil(x1 + reach)));
    int bottom = std::min(c.height, static_cast<int>(std::ceil(y1 + reach)));
    if (left >= right || top >= bottom)
        return;
    int w = right - left;
    std::vector<float> nearest(static_cast<std::size_t>(w) * (bottom - top), 1e30f);
    auto segment = [&](Point a, Point b) {
        int sx0 = std::max(left, static_cast<int>(std::floor(std::min(a.x, b.x) - reach)));
        int sy0 = std::max(top, static_cast<int>(std::floor(std::min(a.y, b.y) - reach)));
        int sx1 = std::min(right, static_cast<int>(std::ceil(std::max(a.x, b.x) + reach)));
        int sy1 = std::min(bottom, static_cast<int>(std::ceil(std::max(a.y, b.y) + reach)));
        for (int y = sy0; y < sy1; ++y)
            for (int x = sx0; x < sx1; ++x) {
                float& d = nearest[static_cast<std::size_t>(y - top) * w + (x - left)];
                d = std::min(d, DistSegment(static_cast<float>(x) + 0.5f,
                                            static_cast<float>(y) + 0.5f, a, b));
            }
    };
    for (const auto& line : lines) {
        if (line.size() == 1)
            segment(line[0], line[0]);
        for (std::size_t i = 1; i < line.size(); ++i)
            segment(line[i - 1], line[i]);
    }
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            float d = nearest[static_cast<std::size_t>(y - top) * w + (x - left)];
            float coverage = Clamp01(0.5f - (d - halfWidth));
            if (coverage > 0.0f)
                Blend(c, x, y, colour, coverage * alpha);
        }
}

// A star of `points` tips between radii outer and inner, first tip straight up.
inline std::vector<Point> StarPolygon(float cx, float cy, float outer, float inner, int points,
                                      float turn = 0.0f) {
    std::vector<Point> poly;
    for (int i = 0; i < points * 2; ++i) {
        float a = turn - PI / 2 + PI * static_cast<float>(i) / static_cast<float>(points);
        float r = (i % 2) ? inner : outer;
        poly.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return poly;
}

inline std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = seed * 0x9E3779B9u ^ x * 0x85EBCA6Bu ^ y * 0xC2B2AE35u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

inline float HashUnit(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    return static_cast<float>(Hash(x, y, seed) & 0xFFFFFF) / 16777215.0f;
}

// Smooth value noise in 0..1 with a lattice spacing of one unit.
inline float ValueNoise(float x, float y, std::uint32_t seed) {
    float fx = std::floor(x), fy = std::floor(y);
    auto ix = static_cast<std::uint32_t>(static_cast<std::int32_t>(fx));
    auto iy = static_cast<std::uint32_t>(static_cast<std::int32_t>(fy));
    float tx = x - fx, ty = y - fy;
    tx = tx * tx * (3.0f - 2.0f * tx);
    ty = ty * ty * (3.0f - 2.0f * ty);
    float a = HashUnit(ix, iy, seed), b = HashUnit(ix + 1, iy, seed);
    float c = HashUnit(ix, iy + 1, seed), d = HashUnit(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Fractal sum of value noise, still in 0..1.
inline float Fbm(float x, float y, std::uint32_t seed, int octaves) {
    float sum = 0.0f, amplitude = 0.5f, total = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        sum += ValueNoise(x, y, seed + static_cast<std::uint32_t>(i) * 101u) * amplitude;
        total += amplitude;
        x *= 2.03f;
        y *= 2.03f;
        amplitude *= 0.5f;
    }
    return sum / total;
}

// Packs to 8-bit RGB, top row first.
inline std::vector<std::uint8_t> ToRgb8(const Canvas& canvas) {
    std::vector<std::uint8_t> out;
    out.reserve(canvas.pixels.size() * 3);
    for (const Rgb& p : canvas.pixels) {
        out.push_back(ToByte(p.r));
        out.push_back(ToByte(p.g));
        out.push_back(ToByte(p.b));
    }
    return out;
}

} // namespace gen
