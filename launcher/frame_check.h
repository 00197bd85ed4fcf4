// Pictures of frames made small, and frames compared with reference frames at full size within
// what GL leaves to a conformant driver: where an edge falls (a pixel either way) and how the
// last bits of a colour round. Anything else that shows fails, however few pixels it takes.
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

// A pixel matches when it is within kColourTolerance of the pixel at its place in the other
// picture, in every channel, or within it of the range the other picture's 3 x 3 pixels around
// it span: a sample a pixel or less over, as another rasteriser's rounding of an edge or of an
// interpolated colour gives. Where the other picture is flat the range is one colour, so the
// allowance lives at edges and gradients only. Both pictures are looked at both ways, so that
// what one lacks counts as much as what it has too much of. Off pixels that touch (8-connected)
// form a patch; a patch shows when it holds a 2 x 2 block of off pixels or more than
// kMaxSpeckPixels off pixels where one picture has no edge. A frame fails on a patch that shows
// or on more than kMaxSpecks specks, the small patches not all on edges; a line one pixel thick
// along an edge of both pictures passes, as the outermost samples of a textured triangle a pixel
// over take another part of the texture.
struct FrameDifference {
    bool sizesDiffer = false;
    long offPixels = 0;
    double offPercent = 0;   // share of pixels off, in percent
    int maxDifference = 0;   // the largest difference left after the allowances
    long patches = 0;        // patches of off pixels, 8-connected
    long visiblePatches = 0; // those that show (see FrameMatches)
    long largestPatch = 0;   // pixels in the largest of those
    long specks = 0;         // patches of a few pixels, not all on edges
};
// 8-bit channels: each of a few steps (a texel widened from 5 or 6 bits by rounding or by bit
// replication, the texture environment, fog, a blend) may round by a level.
inline constexpr int kColourTolerance = 4;
// A rasteriser may light or miss a lone pixel where a sliver or a vertex is thinner than a
// pixel; a few of them, each a pixel or a short run, are no picture of their own.
inline constexpr int kMaxSpeckPixels = 3;
inline constexpr int kMaxSpecks = 24;
// A pixel is on an edge when its 3 x 3 pixels span more than this in a channel.
inline constexpr int kEdgeContrast = 32;

FrameDifference CompareFrames(const Picture& frame, const Picture& reference);
// Where and how much they differ, at their size: the reference dimmed to grey, a patch that
// shows in red growing brighter with the difference, any other off pixel in yellow, one within
// the allowances but not exact in dark blue. Empty when the sizes differ.
Picture DifferencePicture(const Picture& frame, const Picture& reference);
bool FrameMatches(const FrameDifference& difference);
