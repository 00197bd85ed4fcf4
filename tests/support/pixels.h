// Pixel checks shared by the suites that read captured frames.
#pragma once

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace test {

// 0 to 255 a channel; a colour worked out by a formula may fall between whole values.
struct Rgb {
    double r, g, b;
};

// Whether the pixel at (x, y) from the lower-left corner is within `tolerance` of `want` in every
// channel; the failure names the pixel, what it is and what was wanted.
inline ::testing::AssertionResult PixelNear(const Image& image, int x, int y, Rgb want,
                                            double tolerance = 0) {
    const std::uint8_t* p = image.AtGl(x, y);
    if (std::abs(p[0] - want.r) <= tolerance && std::abs(p[1] - want.g) <= tolerance &&
        std::abs(p[2] - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << x << ", " << y << ") from the bottom left is " << int(p[0]) << ","
           << int(p[1]) << "," << int(p[2]) << ", want " << want.r << "," << want.g << ","
           << want.b;
}

} // namespace test
