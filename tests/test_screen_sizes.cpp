// Demos that fix their viewport draw the same picture in the lower-left corner of any screen,
// and leave the rest of a larger surface as cleared; the surface itself follows the screen.
#include "demos/demo_index.h"
#include "demos/frame_name.h"
#include "platform/temp_folder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Screen {
    int width, height;
};
const Screen kScreens[] = {{800, 480}, {1024, 600}};

// The demos whose record fixes the viewport, shown at the first frame they are checked at. Left
// out: Demo07 draws nothing, and Demos 15 and 18 clear to grey, which fills the whole surface
// whatever the viewport.
std::vector<const Demo*> FixedViewportDemos() {
    std::vector<const Demo*> demos;
    for (const Demo* demo : g_demos)
        if (demo->viewport.width != 0 && demo->number != 7 && demo->number != 15 &&
            demo->number != 18)
            demos.push_back(demo);
    return demos;
}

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
        for (const Demo* demo : FixedViewportDemos())
            frames += (frames.empty() ? "" : ",") + std::to_string(demo->checkedFrames[0]);
        args.push_back(frames);
        for (const Demo* demo : FixedViewportDemos())
            args.insert(args.end(), {"--demo", std::to_string(demo->number)});
        ASSERT_EQ(test::RunQuillory(args).status, 0);
    }

    for (const Demo* demo : FixedViewportDemos()) {
        SCOPED_TRACE("Demo" + std::to_string(demo->number));
        const int width = demo->viewport.width, height = demo->viewport.height;
        std::string name = FrameFileName(demo->number, demo->checkedFrames[0]);
        test::Image small = test::ReadPng(folders[0].path() / name);
        test::Image large = test::ReadPng(folders[1].path() / name);
        ASSERT_EQ(small.width, kScreens[0].width);
        ASSERT_EQ(small.height, kScreens[0].height);
        ASSERT_EQ(large.width, kScreens[1].width);
        ASSERT_EQ(large.height, kScreens[1].height);

        int differing = 0, drawnOutside = 0, drawnInside = 0;
        for (int y = 0; y < large.height; ++y) {
            for (int x = 0; x < large.width; ++x) {
                const std::uint8_t* p = large.AtGl(x, y);
                bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
                bool inside = x < width && y < height;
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
        EXPECT_LT(differing, width * height / 1000);
        EXPECT_EQ(drawnOutside, 0);
        EXPECT_GT(drawnInside, width * height / 100);
    }
}

} // namespace
