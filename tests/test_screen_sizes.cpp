// Demos that fix their viewport draw the same picture in the lower-left corner of any screen,
// and leave the rest of a larger surface as cleared; the surface itself follows the screen.
#include "demos/demo_index.h"
#include "demos/frame_name.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FixedViewportDemo {
    int number;
    int frame; // one that shows the demo at work
    int width, height;
};

// clang-format off
const FixedViewportDemo kDemos[] = {
    {9, 0, 640, 480},
    {23, 50, 640, 480},
    {24, 50, 640, 480},
    {25, 50, 640, 480},
    {26, 50, 640, 480},
    {27, 50, 640, 480},
    {28, 60, 640, 480},
    {29, 50, 640, 480},
    {30, 100, 640, 480},
    {31, 150, 640, 480},
    {32, 300, 800, 480},
    {33, 20, 640, 480},
};
// clang-format on

struct Screen {
    int width, height;
};
const Screen kScreens[] = {{800, 480}, {1024, 600}};

TEST(ScreenSizes, FixedViewportsDrawTheSamePictureOnEveryScreen) {
    TempFolder folders[2];
    for (int s = 0; s < 2; ++s) {
        std::vector<std::string> args = {
            "--headless",
            "--no-sleep",
            "--capture",
            folders[s].path().string(),
            "--screen",
            std::to_string(kScreens[s].width) + "x" + std::to_string(kScreens[s].height),
            "--capture-frames"};
        std::string frames;
        for (const FixedViewportDemo& demo : kDemos)
            frames += (frames.empty() ? "" : ",") + std::to_string(demo.frame);
        args.push_back(frames);
        for (const FixedViewportDemo& demo : kDemos)
            if (IsDemoAvailable(demo.number))
                args.insert(args.end(), {"--demo", std::to_string(demo.number)});
        ASSERT_EQ(test::RunQuillory(args).status, 0);
    }

    for (const FixedViewportDemo& demo : kDemos) {
        if (!IsDemoAvailable(demo.number))
            continue;
        SCOPED_TRACE("Demo" + std::to_string(demo.number));
        test::Image small =
            test::ReadPng(folders[0].path() / FrameFileName(demo.number, demo.frame));
        test::Image large =
            test::ReadPng(folders[1].path() / FrameFileName(demo.number, demo.frame));
        ASSERT_EQ(small.width, kScreens[0].width);
        ASSERT_EQ(small.height, kScreens[0].height);
        ASSERT_EQ(large.width, kScreens[1].width);
        ASSERT_EQ(large.height, kScreens[1].height);

        int differing = 0, drawnOutside = 0, drawnInside = 0;
        for (int y = 0; y < large.height; ++y) {
            for (int x = 0; x < large.width; ++x) {
                const std::uint8_t* p = large.AtGl(x, y);
                bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
                bool inside = x < demo.width && y < demo.height;
                if (!inside) {
                    drawnOutside += !black;
                    continue;
                }
                drawnInside += !black;
                const std::uint8_t* q = small.AtGl(x, y);
                differing += p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
            }
        }
        // llvmpipe bins a larger surface differently, which moves a few edge pixels; a
        // viewport that followed the screen would change most of them.
        EXPECT_LT(differing, demo.width * demo.height / 1000);
        EXPECT_EQ(drawnOutside, 0);
        EXPECT_GT(drawnInside, demo.width * demo.height / 100);
    }
}

} // namespace
