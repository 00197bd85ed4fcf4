/*
 * Averages pictures down and measures how far two of equal size differ. CompareFrames and
 * DifferencePicture take each pixel's distance in the same way, through NearestDistance in both
 * directions, so the red pixels of the one are exactly those the other counts as off; a change to
 * the measure must be made in both. FrameMatches then judges the counted share.
 */
#include "launcher/frame_check.h"

#include <algorithm>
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

// The largest channel difference counts, not the sum, so the result stays within 0 to 255.
int PixelDistance(const std::uint8_t* a, const std::uint8_t* b) {
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

// How far pixel (x, y) of `a` is from the nearest match among the 3 x 3 pixels of `b` around it.
int NearestDistance(const Picture& a, const Picture& b, int x, int y) {
    const std::uint8_t* p = &a.rgb[(static_cast<std::size_t>(y) * a.width + x) * 3];
    int best = 255;
    // The window is cut at the borders, so a corner pixel has four candidates.
    for (int ny = std::max(0, y - 1); ny <= std::min(b.height - 1, y + 1); ++ny)
        for (int nx = std::max(0, x - 1); nx <= std::min(b.width - 1, x + 1); ++nx)
            best = std::min(
                best, PixelDistance(p, &b.rgb[(static_cast<std::size_t>(ny) * b.width + nx) * 3]));
    return best;
}

} // namespace

FrameDifference CompareFrames(const Picture& frame, const Picture& reference) {
    FrameDifference difference;
    if (frame.width != reference.width || frame.height != reference.height || frame.width <= 0 ||
        frame.height <= 0) {
        difference.sizesDiffer = true;
        difference.offPercent = 100;
        difference.maxDifference = 255;
        return difference;
    }
    long off = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            // If the frame lacks a lone white dot, its black pixel still finds black beside the
            // dot; only the search from the reference sees the loss.
            int d = std::max(NearestDistance(frame, reference, x, y),
                             NearestDistance(reference, frame, x, y));
            difference.maxDifference = std::max(difference.maxDifference, d);
            if (d > kPixelTolerance)
                ++off;
        }
    difference.offPercent =
        100.0 * static_cast<double>(off) / (static_cast<double>(frame.width) * frame.height);
    return difference;
}

Picture DifferencePicture(const Picture& frame, const Picture& reference) {
    Picture out;
    if (frame.width != reference.width || frame.height != reference.height || frame.width <= 0 ||
        frame.height <= 0)
        return out;
    out.width = frame.width;
    out.height = frame.height;
    out.rgb.resize(frame.rgb.size());
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            std::size_t at = (static_cast<std::size_t>(y) * frame.width + x) * 3;
            int d = std::max(NearestDistance(frame, reference, x, y),
                             NearestDistance(reference, frame, x, y));
            const std::uint8_t* r = &reference.rgb[at];
            // The weights add up to 256, so white becomes 255 / 4 = 63, dark enough for the marks
            // to stand out.
            int grey = (r[0] * 77 + r[1] * 150 + r[2] * 29) / 256 / 4;
            std::uint8_t* o = &out.rgb[at];
            if (d > kPixelTolerance) {
                // Red runs from 144 at a distance of 33 to 255 at 255.
                o[0] = static_cast<std::uint8_t>(std::min(255, 128 + d / 2));
                o[1] = o[2] = 0;
            } else if (d > 0) {
                o[0] = o[1] = static_cast<std::uint8_t>(grey);
                o[2] = static_cast<std::uint8_t>(std::min(255, 64 + grey + d * 2));
            } else {
                o[0] = o[1] = o[2] = static_cast<std::uint8_t>(grey);
            }
        }
    return out;
}

// Only the share decides, not maxDifference: at 400 x 240, up to 480 of the 96000 pixels may be
// off.
bool FrameMatches(const FrameDifference& difference) {
    return !difference.sizesDiffer && difference.offPercent <= kMaxOffPercent;
}
