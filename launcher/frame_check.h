// Pictures of frames made small, and frames compared with reference frames within a tolerance
// that absorbs how two GL drivers round (an edge a pixel over, a shade a step off) but not a
// wrong transform, texture, blend, light or fog.
#pragma once

#include <cstdint>
#include <vector>

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // 3 bytes a pixel, top row first
};

// Each factor x factor block becomes its mean, rounded to nearest; a part block at the right or
// bottom edge is dropped.
Picture ShrinkPicture(const Picture& picture, int factor);

// How far a frame is from its reference, both already shrunk the same way. A pixel counts as off
// when no pixel of the other picture within one pixel of it comes within kPixelTolerance in
// every channel, looked at both ways, so that what one picture lacks counts as much as what it
// has too much of.
struct FrameDifference {
    bool sizesDiffer = false;
    double offPercent = 0; // share of pixels off, in percent
    int maxDifference = 0; // the largest difference left after the one-pixel allowance
};
inline constexpr int kPixelTolerance = 32;
inline constexpr double kMaxOffPercent = 0.5;

FrameDifference CompareFrames(const Picture& frame, const Picture& reference);
// Where and how much they differ, at their size: the reference dimmed to grey, a pixel off
// beyond the tolerance in red growing brighter with the difference, one within it but not exact
// in dark blue. Empty when the sizes differ.
Picture DifferencePicture(const Picture& frame, const Picture& reference);
bool FrameMatches(const FrameDifference& difference);
