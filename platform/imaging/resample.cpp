// Scaling to the requested size, one axis at a time. Along an axis that shrinks, each target
// pixel is the average of the source pixels it covers, weighted by how much of each it covers;
// along one that grows (or keeps its size), it is the bilinear blend of the two nearest source
// pixel centres. Source rows are scaled across as they are needed, so memory stays at a few
// target rows whatever the source size.
#include "platform/imaging/picture.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace imaging {
namespace {

// For each target pixel, the source pixels it draws from and their weights (summing to 1).
struct Taps {
    std::vector<std::size_t> start; // target pixel i uses entries start[i] to start[i + 1] - 1
    std::vector<int> source;
    std::vector<float> weight;
};

void BuildTaps(int sourceSize, int targetSize, Taps& taps) {
    taps.start.assign(1, 0);
    if (targetSize < sourceSize) {
        double scale = static_cast<double>(sourceSize) / targetSize;
        for (int i = 0; i < targetSize; ++i) {
            double low = i * scale;
            double high = std::min((i + 1) * scale, static_cast<double>(sourceSize));
            int last = std::min(static_cast<int>(std::ceil(high)), sourceSize);
            for (int j = static_cast<int>(low); j < last; ++j) {
                double covered = std::min(high, j + 1.0) - std::max(low, static_cast<double>(j));
                if (covered > 0) {
                    taps.source.push_back(j);
                    taps.weight.push_back(static_cast<float>(covered / scale));
                }
            }
            taps.start.push_back(taps.source.size());
        }
    } else {
        for (int i = 0; i < targetSize; ++i) {
            // Pixel centres line up, so an unchanged size copies the source exactly.
            double x = (i + 0.5) * sourceSize / targetSize - 0.5;
            x = std::clamp(x, 0.0, static_cast<double>(sourceSize - 1));
            int j = static_cast<int>(x);
            double fraction = x - j;
            taps.source.push_back(j);
            taps.weight.push_back(static_cast<float>(1.0 - fraction));
            if (fraction > 0) {
                taps.source.push_back(j + 1);
                taps.weight.push_back(static_cast<float>(fraction));
            }
            taps.start.push_back(taps.source.size());
        }
    }
}

void ScaleRowAcross(const std::uint8_t* in, const Taps& taps, int width, float* out) {
    for (int x = 0; x < width; ++x, out += 3) {
        float r = 0, g = 0, b = 0;
        for (std::size_t t = taps.start[x]; t < taps.start[x + 1]; ++t) {
            const std::uint8_t* pixel = in + static_cast<std::size_t>(taps.source[t]) * 3;
            float w = taps.weight[t];
            r += pixel[0] * w;
            g += pixel[1] * w;
            b += pixel[2] * w;
        }
        out[0] = r, out[1] = g, out[2] = b;
    }
}

int ToBits(float value, float scale, int most) {
    int v = static_cast<int>(value * scale + 0.5f);
    return std::clamp(v, 0, most);
}

} // namespace

bool ResampleToRgb565(const RgbPicture& picture, int width, int height, std::uint16_t* out,
                      std::ptrdiff_t outStride) {
    if (outStride == 0)
        outStride = width;
    try {
        Taps across, down;
        BuildTaps(picture.width, width, across);
        BuildTaps(picture.height, height, down);
        std::size_t rowFloats = static_cast<std::size_t>(width) * 3;
        // Consecutive target rows share at most one or two source rows, and source rows are
        // asked for in rising order: two cached rows avoid scaling any row across twice.
        std::vector<float> cached[2] = {std::vector<float>(rowFloats),
                                        std::vector<float>(rowFloats)};
        int cachedRow[2] = {-1, -1};
        std::vector<float> sum(rowFloats);
        std::size_t sourceStride = static_cast<std::size_t>(picture.width) * 3;

        for (int y = 0; y < height; ++y) {
            std::fill(sum.begin(), sum.end(), 0.0f);
            for (std::size_t t = down.start[y]; t < down.start[y + 1]; ++t) {
                int row = down.source[t];
                int slot = cachedRow[0] == row ? 0 : cachedRow[1] == row ? 1 : -1;
                if (slot < 0) {
                    slot = cachedRow[0] < cachedRow[1] ? 0 : 1;
                    ScaleRowAcross(picture.rgb.data() + row * sourceStride, across, width,
                                   cached[slot].data());
                    cachedRow[slot] = row;
                }
                float w = down.weight[t];
                const float* in = cached[slot].data();
                for (std::size_t k = 0; k < rowFloats; ++k)
                    sum[k] += in[k] * w;
            }
            std::uint16_t* line = out + y * outStride;
            for (int x = 0; x < width; ++x) {
                const float* c = &sum[static_cast<std::size_t>(x) * 3];
                line[x] = static_cast<std::uint16_t>((ToBits(c[0], 31.0f / 255, 31) << 11) |
                                                     (ToBits(c[1], 63.0f / 255, 63) << 5) |
                                                     ToBits(c[2], 31.0f / 255, 31));
            }
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace imaging
