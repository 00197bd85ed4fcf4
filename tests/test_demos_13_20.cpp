// Demos 15, 18 and 20 run off screen through the launcher; pixels are checked where the geometry
// decides their colour: the blended bars, the fog's density with the distance, the reflection
// inside the floor and nothing of it outside. And the reflection in a real window (under Xvfb)
// is the one drawn off screen.
#include "demos/frame_name.h"
#include "support/bitmap_file.h"
#include "support/pixels.h"
#include "support/test_support.h"
#include "support/virtual_display.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using test::Image;

struct Rgb {
    double r, g, b; // 0 to 1
};

::testing::AssertionResult Near(const Image& image, int x, int y, Rgb want, int tolerance = 2) {
    auto channel = [](double v) { return static_cast<double>(std::lround(v * 255)); };
    return test::PixelNear(image, x, y, {channel(want.r), channel(want.g), channel(want.b)},
                           tolerance);
}

// Runs one demo off screen and reads the frames asked for.
std::vector<Image> RunDemo(int demo, const std::vector<int>& frames, const TempFolder& dir,
                           std::vector<std::string> extra = {}) {
    std::string list;
    for (int f : frames)
        list += (list.empty() ? "" : ",") + std::to_string(f);
    std::vector<std::string> args = {"--headless",         "--no-sleep", "--demo",
                                     std::to_string(demo), "--capture",  dir.path().string(),
                                     "--capture-frames",   list};
    args.insert(args.end(), extra.begin(), extra.end());
    auto result = test::RunQuillory(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    std::vector<Image> images;
    for (int f : frames)
        images.push_back(test::ReadPng(dir.path() / FrameFileName(demo, f)));
    return images;
}

// ---- the view of the 640 x 480 demos ----------------------------------------------------------

// A point in eye coordinates; the view is the frustum of a 45-degree field at aspect 4/3 with the
// near plane at 1 (its 16.16 edges: right 36193, top 27145).
constexpr double kRight = 36193 / 65536.0, kTop = 27145 / 65536.0;

struct Pixel {
    int x, y;
};

Pixel ProjectEye(double x, double y, double z) {
    double ndcX = x / -z / kRight, ndcY = y / -z / kTop;
    return {static_cast<int>(std::floor((ndcX + 1) * 320)),
            static_cast<int>(std::floor((ndcY + 1) * 240))};
}

// Seen from (0, 3, 7) towards the origin, with y up.
Pixel ProjectFromCamera(double x, double y, double z) {
    double fy = -3, fz = -7, length = std::sqrt(fy * fy + fz * fz);
    fy /= length;
    fz /= length;
    // side = (1, 0, 0); up = side x forward = (0, -fz, fy)
    double dy = y - 3, dz = z - 7;
    return ProjectEye(x, -fz * dy + fy * dz, -(fy * dy + fz * dz));
}

// ---- Demo15 ---------------------------------------------------------------------------------

// Each bar is blended over what was there with its own alpha, in drawing order red, green, blue,
// yellow, over the grey of the clear: (0.25, 0.25, 0.25).
TEST(BlendedBars, EachCrossingBlendsTheLaterBarOverTheEarlier) {
    TempFolder dir;
    Image image = RunDemo(15, {0}, dir)[0];
    ASSERT_FALSE(image.empty());
    auto over = [](Rgb top, double alpha, Rgb below) {
        return Rgb{top.r * alpha + below.r * (1 - alpha), top.g * alpha + below.g * (1 - alpha),
                   top.b * alpha + below.b * (1 - alpha)};
    };
    Rgb grey{0.25, 0.25, 0.25}, red{1, 0, 0}, green{0, 1, 0}, blue{0, 0, 1}, yellow{1, 1, 0};
    Rgb redOnGrey = over(red, 0.5, grey), greenOnGrey = over(green, 0.5, grey);
    Rgb blueOnGrey = over(blue, 0.25, grey);
    // The view is 3 x 3 units on 640 x 480 pixels.
    auto at = [&](double x, double y) {
        return std::pair{static_cast<int>(x / 3 * 640), static_cast<int>(y / 3 * 480)};
    };
    struct Case {
        double x, y;
        Rgb want;
        const char* what;
    };
    for (const Case& c : {
             Case{0.2, 0.2, grey, "the background"},
             Case{2.2, 2.0, redOnGrey, "red alone"},
             Case{0.7, 2.3, greenOnGrey, "green alone"},
             Case{1.7, 0.6, blueOnGrey, "blue alone"},
             Case{2.2, 1.0, over(yellow, 0.75, grey), "yellow alone"},
             Case{0.7, 2.0, over(green, 0.5, redOnGrey), "green over red"},
             Case{1.7, 2.0, over(blue, 0.25, redOnGrey), "blue over red"},
             Case{0.7, 1.0, over(yellow, 0.75, greenOnGrey), "yellow over green"},
             Case{1.7, 1.0, over(yellow, 0.75, blueOnGrey), "yellow over blue"},
             Case{1.2, 1.5, grey, "between the bars"},
         }) {
        auto [x, y] = at(c.x, c.y);
        EXPECT_TRUE(Near(image, x, y, c.want)) << c.what;
    }
    // The viewport is fixed at 640 x 480; the clear covers the whole surface.
    EXPECT_TRUE(Near(image, image.width - 10, image.height / 2, grey));
}

// ---- Demo18 ---------------------------------------------------------------------------------

// With a plain black flag the textured cube is black whatever its lighting, so what a pixel
// shows of it is the fog alone: (1 - f) 0.5 with f = exp(-0.35 d), d the eye depth of the face the
// pixel shows, which comes from casting the pixel's ray at the turned cube. (A lit colour is not
// clamped before it is textured and fogged on this GL, so a white flag would not do.)
TEST(FogCube, FogThickensWithTheDepthAtTheDensityOfTheFog) {
    TempFolder card, dir;
    test::WriteBytes(card.path() / "saflag.bmp", test::BitmapFile::Plain(8, 8, 0, 0, 0).Bytes());
    const int frame = 20;
    Image image = RunDemo(18, {frame}, dir, {"--storage-card", card.path().string()})[0];
    ASSERT_FALSE(image.empty());

    // The cube: turned ax about x and then ay about y, scaled by 2, 5 units in front of the eye.
    double ax = 2.0 * frame * M_PI / 180, ay = 3.0 * frame * M_PI / 180;
    auto toCube = [&](std::array<double, 3> v) {
        // The inverse turn: -ax about x, then -ay about y; then the inverse scale.
        double y1 = std::cos(ax) * v[1] + std::sin(ax) * v[2];
        double z1 = -std::sin(ax) * v[1] + std::cos(ax) * v[2];
        double x2 = std::cos(ay) * v[0] - std::sin(ay) * z1;
        double z2 = std::sin(ay) * v[0] + std::cos(ay) * z1;
        return std::array<double, 3>{x2 / 2, y1 / 2, z2 / 2};
    };
    // The eye depth where the ray through pixel (x, y) centre enters the cube; < 0 for a miss.
    auto depthAt = [&](double x, double y) {
        std::array<double, 3> ray = {(x / 320 - 1) * kRight, (y / 240 - 1) * kTop, -1};
        std::array<double, 3> o = toCube({0, 0, 5}), d = toCube(ray);
        double enter = -1e9, leave = 1e9;
        for (int i = 0; i < 3; ++i) {
            double t0 = (-0.5 - o[i]) / d[i], t1 = (0.5 - o[i]) / d[i];
            enter = std::max(enter, std::min(t0, t1));
            leave = std::min(leave, std::max(t0, t1));
        }
        return enter < leave ? enter : -1.0; // the ray's z step is -1: t is the depth
    };

    int inside = 0;
    double nearest = 1e9, farthest = 0;
    for (int y = 8; y < 480; y += 16) {
        for (int x = 8; x < 640; x += 16) {
            double centre = depthAt(x + 0.5, y + 0.5);
            // Away from the cube's outline and from its edges, where two depths meet.
            bool clear = true;
            for (auto [dx, dy] : {std::pair{-3, 0}, {3, 0}, {0, -3}, {0, 3}}) {
                double around = depthAt(x + 0.5 + dx, y + 0.5 + dy);
                clear = clear && (around < 0) == (centre < 0) &&
                        (centre < 0 || std::fabs(around - centre) < 0.05);
            }
            if (!clear)
                continue;
            double f = centre < 0 ? 0 : std::exp(-0.35 * centre);
            double v = (1 - f) * 0.5;
            ASSERT_TRUE(Near(image, x, y, {v, v, v})) << "depth " << centre;
            if (centre > 0) {
                ++inside;
                nearest = std::min(nearest, centre);
                farthest = std::max(farthest, centre);
            }
        }
    }
    EXPECT_GT(inside, 50);
    EXPECT_GT(farthest - nearest, 1.0) << "the faces seen recede";
}

// ---- Demo20 ---------------------------------------------------------------------------------

// Frame 50 draws the cube at height 2.0: its mirror image is centred 2.0 below the floor, and
// every point within 0.5 of a cube's centre is inside the cube however it is turned. The floor's
// near edge (z = 3) crosses the mirror image, so part of it lies outside the floor's outline.
TEST(StencilReflection, TheMirrorImageShowsOnlyInsideTheFloor) {
    TempFolder dir;
    Image image = RunDemo(20, {50}, dir)[0];
    ASSERT_FALSE(image.empty());
    const double h = 2.0;
    // Cube colours blend red and blue only: r + b = 1, g = 0.
    auto cubeBlend = [&](Pixel p, double floorAlpha) {
        const std::uint8_t* c = image.AtGl(p.x, p.y);
        double want = 255 * (floorAlpha * 2 + (1 - floorAlpha));
        return std::abs(c[1] - 255 * floorAlpha) <= 3 && std::abs(c[0] + c[2] - want) <= 5;
    };

    Pixel edge = ProjectFromCamera(0, 0, 3);
    Pixel below = ProjectFromCamera(0, -h - 0.45, 0);
    ASSERT_LT(below.y, edge.y - 5) << "the test's point lies beyond the floor's near edge";
    EXPECT_TRUE(Near(image, below.x, below.y, {0, 0, 0})) << "nothing outside the stencil";

    Pixel reflected = ProjectFromCamera(0, -h + 0.3, 0);
    ASSERT_GT(reflected.y, edge.y + 5);
    EXPECT_TRUE(cubeBlend(reflected, 0.4)) << "the mirror image under the translucent floor";

    Pixel floorOnly = ProjectFromCamera(2.5, 0, 2.5);
    EXPECT_TRUE(Near(image, floorOnly.x, floorOnly.y, {0.4, 0.4, 0.4}));
    Pixel beside = ProjectFromCamera(4, 0, 0);
    EXPECT_TRUE(Near(image, beside.x, beside.y, {0, 0, 0}));

    Pixel cube = ProjectFromCamera(0, h, 0);
    EXPECT_TRUE(cubeBlend(cube, 0)) << "the real cube";
}

// ---- the window -------------------------------------------------------------------------------

// Starts the program with DISPLAY set and stops it once `file` exists: the window presents at
// the screen's pace, and the frames after the ones compared need not be drawn.
bool RunInWindowUntil(std::vector<std::string> args, const std::string& display,
                      const fs::path& file) {
    args.insert(args.begin(), QUILLORY_BINARY);
    Process program(args, {.environment = {"DISPLAY=" + display}, .output = "/dev/null"});
    if (!program.started())
        return false;
    for (int waited = 0; waited < 60000; waited += 20) {
        if (fs::exists(file))
            return true;
        if (program.Wait(0))
            return false; // ended before drawing it
        usleep(20000);
    }
    return false;
}

// The window's configuration keeps a stencil buffer too: the reflection, clipped to the floor,
// is the same bit for bit as off screen.
TEST(StencilReflection, TheWindowShowsTheFramesDrawnOffScreen) {
    if (!test::VirtualDisplay::Installed())
        GTEST_SKIP() << "Xvfb is not installed";
    test::VirtualDisplay screen;
    ASSERT_FALSE(screen.display().empty());
    TempFolder windowed, offScreen;
    // A capture appears under its name only once it is written in full.
    ASSERT_TRUE(RunInWindowUntil({"--screen", "640x480", "--no-sleep", "--demo", "20", "--capture",
                                  windowed.path().string(), "--capture-frames", "0,50"},
                                 screen.display(), windowed.path() / FrameFileName(20, 50)));
    auto headless =
        test::RunQuillory({"--headless", "--screen", "640x480", "--no-sleep", "--demo", "20",
                           "--capture", offScreen.path().string(), "--capture-frames", "0,50"});
    ASSERT_EQ(headless.status, 0) << headless.err;
    for (const std::string& name : {FrameFileName(20, 0), FrameFileName(20, 50)}) {
        Image inWindow = test::ReadPng(windowed.path() / name);
        Image offscreen = test::ReadPng(offScreen.path() / name);
        ASSERT_FALSE(inWindow.empty()) << name;
        EXPECT_EQ(inWindow.width, offscreen.width) << name;
        EXPECT_TRUE(inWindow.rgb == offscreen.rgb) << name;
    }
}

} // namespace
