#include "launcher/frame_check.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// A factor below 1 gives an empty picture, which also keeps the divisions from dividing by zero. A
// 7 x 5 picture with factor 2 becomes 3 x 2.
Picture ShrinkPicture(const Picture& picture, int factor) {
    Picture small;
    if (factor < 1)
        return small;
    small.width = picture.width / factor;
    small.height = picture.height / factor;
    small.rgb.resize(static_cast<std::size_t>(small.width) * small.height * 3);
    int area = factor * factor;
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < factor; ++dy) {
                    // The row step is the source's full width, not small.width * factor, which is
                    // shorter when a part block is dropped.
                    const std::uint8_t* row =
                        &picture.rgb[(static_cast<std::size_t>(y * factor + dy) * picture.width +
                                      static_cast<std::size_t>(x) * factor) *
                                     3];
                    for (int dx = 0; dx < factor; ++dx)
                        sum += row[dx * 3 + c];
                }
                // Half the area is added to round: with factor 2, a sum of 10 gives 12 / 4 = 3.
                small.rgb[(static_cast<std::size_t>(y) * small.width + x) * 3 + c] =
                    static_cast<std::uint8_t>((sum + area / 2) / area);
            }
    return small;
}

namespace {

const std::uint8_t* At(const Picture& p, int x, int y) {
    return &p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3];
}

// How far pixel (x, y) of `a` is from the colours `b` has within a pixel of it: in each channel,
// from the range its 3 x 3 pixels span there.
int NearestDistance(const Picture& a, const Picture& b, int x, int y) {
    const std::uint8_t* p = At(a, x, y);
    const std::uint8_t* q = At(b, x, y);
    int exact = std::max({std::abs(p[0] - q[0]), std::abs(p[1] - q[1]), std::abs(p[2] - q[2])});
    if (exact <= kColourTolerance)
        return exact;
    int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
    for (int ny = std::max(0, y - 1); ny <= std::min(b.height - 1, y + 1); ++ny)
        for (int nx = std::max(0, x - 1); nx <= std::min(b.width - 1, x + 1); ++nx)
            for (int c = 0; c < 3; ++c) {
                low[c] = std::min<int>(low[c], At(b, nx, ny)[c]);
                high[c] = std::max<int>(high[c], At(b, nx, ny)[c]);
            }
    int d = 0;
    for (int c = 0; c < 3; ++c)
        d = std::max({d, low[c] - p[c], p[c] - high[c]});
    return d;
}

// Whether the picture changes by more than kEdgeContrast within a pixel of (x, y).
bool OnEdge(const Picture& p, int x, int y) {
    int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
    for (int ny = std::max(0, y - 1); ny <= std::min(p.height - 1, y + 1); ++ny)
        for (int nx = std::max(0, x - 1); nx <= std::min(p.width - 1, x + 1); ++nx)
            for (int c = 0; c < 3; ++c) {
                low[c] = std::min<int>(low[c], At(p, nx, ny)[c]);
                high[c] = std::max<int>(high[c], At(p, nx, ny)[c]);
            }
    return high[0] - low[0] > kEdgeContrast || high[1] - low[1] > kEdgeContrast ||
           high[2] - low[2] > kEdgeContrast;
}

struct OffMap {
    std::vector<int> distance; // a pixel's difference left after the allowances
    std::vector<char> visible; // an off pixel in a patch that shows
};

OffMap MapDifferences(const Picture& frame, const Picture& reference, FrameDifference& result) {
    const int w = frame.width, h = frame.height;
    const std::size_t count = static_cast<std::size_t>(w) * h;
    OffMap map{std::vector<int>(count), std::vector<char>(count, 0)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int d = std::max(NearestDistance(frame, reference, x, y),
                             NearestDistance(reference, frame, x, y));
            map.distance[static_cast<std::size_t>(y) * w + x] = d;
            result.maxDifference = std::max(result.maxDifference, d);
        }
    auto off = [&](int x, int y) {
        return x < w && y < h &&
               map.distance[static_cast<std::size_t>(y) * w + x] > kColourTolerance;
    };
    // Patches of off pixels, 8-connected, each filled from its first pixel.
    std::vector<char> seen(count, 0);
    std::vector<std::size_t> stack, members;
    for (std::size_t start = 0; start < count; ++start) {
        if (map.distance[start] <= kColourTolerance || seen[start])
            continue;
        members.clear();
        stack.assign(1, start);
        seen[start] = 1;
        long apart = 0; // pixels off where one of the pictures has no edge
        bool thick = false;
        while (!stack.empty()) {
            std::size_t i = stack.back();
            stack.pop_back();
            members.push_back(i);
            int x = static_cast<int>(i % w), y = static_cast<int>(i / w);
            thick = thick || (off(x + 1, y) && off(x, y + 1) && off(x + 1, y + 1));
            if (!OnEdge(frame, x, y) || !OnEdge(reference, x, y))
                ++apart;
            for (int ny = std::max(0, y - 1); ny <= std::min(h - 1, y + 1); ++ny)
                for (int nx = std::max(0, x - 1); nx <= std::min(w - 1, x + 1); ++nx) {
                    std::size_t j = static_cast<std::size_t>(ny) * w + nx;
                    if (map.distance[j] > kColourTolerance && !seen[j]) {
                        seen[j] = 1;
                        stack.push_back(j);
                    }
                }
        }
        long size = static_cast<long>(members.size());
        result.offPixels += size;
        ++result.patches;
        if (thick || apart > kMaxSpeckPixels) {
            ++result.visiblePatches;
            result.largestPatch = std::max(result.largestPatch, size);
            for (std::size_t i : members)
                map.visible[i] = 1;
        } else if (apart > 0) {
            ++result.specks;
        }
    }
    result.offPercent = 100.0 * static_cast<double>(result.offPixels) / static_cast<double>(count);
    return map;
}

bool SameSize(const Picture& frame, const Picture& reference) {
    return frame.width == reference.width && frame.height == reference.height && frame.width > 0 &&
           frame.height > 0;
}

} // namespace

FrameDifference CompareFrames(const Picture& frame, const Picture& reference) {
    FrameDifference difference;
    if (!SameSize(frame, reference)) {
        difference.sizesDiffer = true;
        difference.offPercent = 100;
        difference.maxDifference = 255;
        return difference;
    }
    MapDifferences(frame, reference, difference);
    return difference;
}

Picture DifferencePicture(const Picture& frame, const Picture& reference) {
    Picture out;
    if (!SameSize(frame, reference))
        return out;
    FrameDifference difference;
    OffMap map = MapDifferences(frame, reference, difference);
    out.width = frame.width;
    out.height = frame.height;
    out.rgb.resize(frame.rgb.size());
    for (std::size_t i = 0; i < map.distance.size(); ++i) {
        int d = map.distance[i];
        const std::uint8_t* r = &reference.rgb[i * 3];
        int grey = (r[0] * 77 + r[1] * 150 + r[2] * 29) / 256 / 4;
        std::uint8_t* o = &out.rgb[i * 3];
        std::uint8_t bright = static_cast<std::uint8_t>(std::min(255, 128 + d / 2));
        if (map.visible[i]) {
            o[0] = bright;
            o[1] = o[2] = 0;
        } else if (d > kColourTolerance) {
            o[0] = o[1] = bright;
            o[2] = 0;
        } else if (d > 0) {
            o[0] = o[1] = static_cast<std::uint8_t>(grey);
            o[2] = static_cast<std::uint8_t>(std::min(255, 64 + grey + d * 8));
        } else {
            o[0] = o[1] = o[2] = static_cast<std::uint8_t>(grey);
        }
    }
    return out;
}

bool FrameMatches(const FrameDifference& difference) {
    return !difference.sizesDiffer && difference.visiblePatches == 0 &&
           difference.specks <= kMaxSpecks;
}
