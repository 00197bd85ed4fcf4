// Scaling to the requested size, one axis at a time. Along an axis that shrinks, each target
// pixel is the average of the source pixels it covers, weighted by how much of each it covers;
// along one that grows (or keeps its size), it is the bilinear blend of the two nearest source
// pixel centres.
//
// Source rows are normally scaled across first, as they are needed, and then blended down.
// A picture narrower than its target and taller than it goes the other way round, rows blended
// down at the source's width and then scaled across, or every one of its many rows would be
// widened before most of them are averaged away. Either way the time is linear in the source's
// and the target's pixels, and memory holds a few rows of the narrower side.
#include "platform/imaging/picture.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace imaging {
namespace {

// The source pixels one target pixel draws from, first to last, and their weights (summing to
// 1): an edge pixel weighs what of it is covered, a pixel between them weighs `middle`.
struct Tap {
    int first = 0;
    int last = 0;
    float firstWeight = 0;
    float lastWeight = 0;
    float middle = 0;

    float Weight(int j) const { return j == first ? firstWeight : j == last ? lastWeight : middle; }
};

Tap TapOf(int i, int sourceSize, int targetSize) {
    Tap tap;
    if (targetSize < sourceSize) {
        double scale = static_cast<double>(sourceSize) / targetSize;
        double low = i * scale;
        double high = std::min((i + 1) * scale, static_cast<double>(sourceSize));
        auto covered = [&](int j) {
            return static_cast<float>((std::min(high, j + 1.0) - std::max(low, double(j))) / scale);
        };
        tap.first = static_cast<int>(low);
        tap.last = std::min(static_cast<int>(std::ceil(high)), sourceSize) - 1;
        tap.firstWeight = covered(tap.first);
        tap.lastWeight = covered(tap.last);
        tap.middle = static_cast<float>(1.0 / scale);
    } else {
        // Pixel centres line up, so an unchanged size copies the source exactly.
        double x = (i + 0.5) * sourceSize / targetSize - 0.5;
        x = std::clamp(x, 0.0, static_cast<double>(sourceSize - 1));
        int j = static_cast<int>(x);
        double fraction = x - j;
        tap.first = j;
        tap.firstWeight = static_cast<float>(1.0 - fraction);
        tap.last = fraction > 0 ? j + 1 : j;
        tap.lastWeight = static_cast<float>(fraction);
    }
    return tap;
}

std::vector<Tap> TapsOf(int sourceSize, int targetSize) {
    std::vector<Tap> taps(static_cast<std::size_t>(targetSize));
    for (int i = 0; i < targetSize; ++i)
        taps[static_cast<std::size_t>(i)] = TapOf(i, sourceSize, targetSize);
    return taps;
}

template <typename Sample>
void ScaleRowAcross(const Sample* in, const std::vector<Tap>& taps, float* out) {
    for (const Tap& tap : taps) {
        float r = 0, g = 0, b = 0;
        for (int j = tap.first; j <= tap.last; ++j) {
            const Sample* pixel = in + static_cast<std::size_t>(j) * 3;
            float w = tap.Weight(j);
            r += pixel[0] * w;
            g += pixel[1] * w;
            b += pixel[2] * w;
        }
        out[0] = r, out[1] = g, out[2] = b;
        out += 3;
    }
}

int ToBits(float value, float scale, int most) {
    int v = static_cast<int>(value * scale + 0.5f);
    return std::clamp(v, 0, most);
}

void PackRow(const float* rgb, int width, std::uint16_t* line) {
    for (int x = 0; x < width; ++x) {
        const float* c = rgb + static_cast<std::size_t>(x) * 3;
        line[x] = static_cast<std::uint16_t>((ToBits(c[0], 31.0f / 255, 31) << 11) |
                                             (ToBits(c[1], 63.0f / 255, 63) << 5) |
                                             ToBits(c[2], 31.0f / 255, 31));
    }
}

// Each target row: its source rows scaled across (each at most once, kept while the next
// target row may need it), then blended down.
void AcrossThenDown(const RgbPicture& picture, int width, int height, std::uint16_t* out,
                    std::ptrdiff_t outStride) {
    std::vector<Tap> across = TapsOf(picture.width, width);
    std::size_t rowFloats = static_cast<std::size_t>(width) * 3;
    // Consecutive target rows share at most one or two source rows, and source rows are asked
    // for in rising order: two cached rows avoid scaling any row across twice.
    std::vector<float> cached[2] = {std::vector<float>(rowFloats), std::vector<float>(rowFloats)};
    int cachedRow[2] = {-1, -1};
    std::vector<float> sum(rowFloats);
    std::size_t sourceStride = static_cast<std::size_t>(picture.width) * 3;
    for (int y = 0; y < height; ++y) {
        Tap down = TapOf(y, picture.height, height);
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (int row = down.first; row <= down.last; ++row) {
            int slot = cachedRow[0] == row ? 0 : cachedRow[1] == row ? 1 : -1;
            if (slot < 0) {
                slot = cachedRow[0] < cachedRow[1] ? 0 : 1;
                ScaleRowAcross(picture.rgb.data() + row * sourceStride, across,
                               cached[slot].data());
                cachedRow[slot] = row;
            }
            float w = down.Weight(row);
            const float* in = cached[slot].data();
            for (std::size_t k = 0; k < rowFloats; ++k)
                sum[k] += in[k] * w;
        }
        PackRow(sum.data(), width, out + y * outStride);
    }
}

// Each target row: its source rows blended down at the source's width, then scaled across.
void DownThenAcross(const RgbPicture& picture, int width, int height, std::uint16_t* out,
                    std::ptrdiff_t outStride) {
    std::vector<Tap> across = TapsOf(picture.width, width);
    std::size_t sourceFloats = static_cast<std::size_t>(picture.width) * 3;
    std::vector<float> sum(sourceFloats);
    std::vector<float> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        Tap down = TapOf(y, picture.height, height);
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (int j = down.first; j <= down.last; ++j) {
            const std::uint8_t* in =
                picture.rgb.data() + static_cast<std::size_t>(j) * sourceFloats;
            float w = down.Weight(j);
            for (std::size_t k = 0; k < sourceFloats; ++k)
                sum[k] += in[k] * w;
        }
        ScaleRowAcross(sum.data(), across, row.data());
        PackRow(row.data(), width, out + y * outStride);
    }
}

} // namespace

bool ResampleToRgb565(const RgbPicture& picture, int width, int height, std::uint16_t* out,
                      std::ptrdiff_t outStride) {
    if (outStride == 0)
        outStride = width;
    try {
        if (picture.width < width && picture.height > height)
            DownThenAcross(picture, width, height, out, outStride);
        else
            AcrossThenDown(picture, width, height, out, outStride);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace imaging
