// Demos 01-04 run off screen through the launcher; pixels are checked where the geometry
// decides their colour.
#include "demos/frame_name.h"
#include "support/pixels.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>

using test::Image;

namespace {

using test::Rgb;

// The pixel at a fraction of the image's width and height.
::testing::AssertionResult Near(const Image& image, double fx, double fy, Rgb want,
                                int tolerance = 0) {
    return test::PixelNear(image, static_cast<int>(fx * image.width),
                           static_cast<int>(fy * image.height), want, tolerance);
}

Image RunDemo(int demo, const std::string& screen, const TempFolder& dir) {
    auto result = test::RunQuillory({"--headless", "--no-sleep", "--screen", screen, "--demo",
                                     std::to_string(demo), "--capture", dir.path().string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    return test::ReadPng(dir.path() / FrameFileName(demo, 0));
}

class FirstDemos : public ::testing::TestWithParam<std::string> {};

constexpr Rgb kRed{255, 0, 0}, kWhite{255, 255, 255}, kBlack{0, 0, 0};

// Demo01's triangle (0,0)-(0.5,0)-(0,0.5) sits at x offsets -1, 0, 1 and depths 1, 2, 3 in the
// frustum (-2, 2, -1, 1, 1, 7): its right-angle corner maps to x = 0.5 + offset / (4 z) and
// y = 0.5 of the viewport, its legs to 0.5 / (4 z) across and 0.5 / (2 z) up.
TEST_P(FirstDemos, Demo01ShowsThreeWhiteTrianglesShrinkingToTheRight) {
    TempFolder dir;
    Image image = RunDemo(1, GetParam(), dir);
    ASSERT_FALSE(image.empty());
    for (auto [fx, fy] : {std::pair{0.01, 0.01}, {0.99, 0.01}, {0.01, 0.99}, {0.99, 0.99}})
        EXPECT_TRUE(Near(image, fx, fy, kRed));
    double previousWidth = 1.0;
    for (int z = 1; z <= 3; ++z) {
        double cornerX = 0.5 + (z - 2) / (4.0 * z);
        double legX = 0.5 / (4.0 * z), legY = 0.5 / (2.0 * z);
        // A point well inside, a third of the way along each leg.
        EXPECT_TRUE(Near(image, cornerX + legX / 4, 0.5 + legY / 4, kWhite)) << "z = " << z;
        // Beyond the hypotenuse, and left of the corner, it is red again.
        EXPECT_TRUE(Near(image, cornerX + legX * 0.8, 0.5 + legY * 0.8, kRed)) << "z = " << z;
        EXPECT_TRUE(Near(image, cornerX - 0.01, 0.5 + legY / 4, kRed)) << "z = " << z;
        // Measure the base of each triangle along a row just above it.
        int row = static_cast<int>((0.5 + legY / 8) * image.height);
        int first = -1, last = -1;
        for (int x = static_cast<int>((cornerX - 0.02) * image.width);
             x < static_cast<int>((cornerX + legX + 0.02) * image.width); ++x) {
            if (image.AtGl(x, row)[1] == 255) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        double width = static_cast<double>(last - first) / image.width;
        EXPECT_LT(width, previousWidth) << "z = " << z;
        previousWidth = width;
    }
}

TEST_P(FirstDemos, Demo02ShowsAWhiteSquareInTheMiddleHalf) {
    TempFolder dir;
    Image image = RunDemo(2, GetParam(), dir);
    ASSERT_FALSE(image.empty());
    EXPECT_TRUE(Near(image, 0.5, 0.5, kWhite));
    EXPECT_TRUE(Near(image, 0.26, 0.26, kWhite));
    EXPECT_TRUE(Near(image, 0.74, 0.74, kWhite));
    EXPECT_TRUE(Near(image, 0.24, 0.5, kBlack));
    EXPECT_TRUE(Near(image, 0.76, 0.5, kBlack));
    EXPECT_TRUE(Near(image, 0.5, 0.24, kBlack));
    EXPECT_TRUE(Near(image, 0.5, 0.76, kBlack));
}

// Demo03 maps (0.25..0.75) of the unit square to the same fractions of the viewport; Demo04
// takes the same numbers as device coordinates, so 0.25..0.75 lands at 62.5 %..87.5 %.
TEST_P(FirstDemos, Demo03And04ShowTheShadedTriangleWhereTheirProjectionsPutIt) {
    struct Case {
        int demo;
        double low, high;
    };
    for (Case c : {Case{3, 0.25, 0.75}, Case{4, 0.625, 0.875}}) {
        SCOPED_TRACE("demo " + std::to_string(c.demo));
        TempFolder dir;
        Image image = RunDemo(c.demo, GetParam(), dir);
        ASSERT_FALSE(image.empty());
        double span = c.high - c.low, inset = 0.03 * span;
        // Each corner is nearly its vertex's pure colour.
        EXPECT_TRUE(Near(image, c.low + inset, c.low + inset, {255, 0, 0}, 40));
        EXPECT_TRUE(Near(image, c.high - 2 * inset, c.low + inset, {0, 255, 0}, 40));
        EXPECT_TRUE(Near(image, c.low + inset, c.high - 2 * inset, {0, 0, 255}, 40));
        // Outside the triangle: the black clear colour.
        EXPECT_TRUE(Near(image, c.low - inset, c.low + inset, kBlack));
        EXPECT_TRUE(Near(image, c.high - inset, c.high - inset, kBlack));
        EXPECT_TRUE(Near(image, 0.01, 0.01, kBlack));
        EXPECT_TRUE(Near(image, 0.99, 0.99, kBlack));
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, FirstDemos, ::testing::Values("800x480", "640x480", "480x800"),
                         [](const ::testing::TestParamInfo<std::string>& p) {
                             return "screen_" + p.param;
                         });

} // namespace
