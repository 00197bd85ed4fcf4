// Demos 05-12 run off screen through the launcher; pixels are checked where the geometry
// decides their colour: the model-view transforms, which copy or face the depth test keeps,
// what culling removes, and what the lights make of the material colours.
#include "demos/frame_name.h"
#include "support/pixels.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using test::Image;

namespace {

// ---- geometry of the test's own: column vectors, 4 x 4 matrices in double ---------------

struct Vec3 {
    double x, y, z;
};

struct Mat {
    std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // column-major

    Mat operator*(const Mat& b) const {
        Mat r;
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row) {
                double sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += m[k * 4 + row] * b.m[c * 4 + k];
                r.m[c * 4 + row] = sum;
            }
        return r;
    }
    Vec3 Point(Vec3 p) const {
        return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
    }
    Vec3 Direction(Vec3 p) const {
        return {m[0] * p.x + m[4] * p.y + m[8] * p.z, m[1] * p.x + m[5] * p.y + m[9] * p.z,
                m[2] * p.x + m[6] * p.y + m[10] * p.z};
    }
};

Mat Translate(double x, double y, double z) {
    Mat t;
    t.m[12] = x, t.m[13] = y, t.m[14] = z;
    return t;
}

Mat Scale(double s) {
    Mat t;
    t.m[0] = t.m[5] = t.m[10] = s;
    return t;
}

// About one of the axes, counter-clockwise looking down the axis, as glRotatef turns.
Mat Rotate(double degrees, int axis) {
    const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    Mat r;
    r.m[i * 4 + i] = c, r.m[j * 4 + i] = -s;
    r.m[i * 4 + j] = s, r.m[j * 4 + j] = c;
    return r;
}
constexpr int X = 0, Y = 1, Z = 2;

double Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 Normalised(Vec3 v) {
    double k = 1 / std::sqrt(Dot(v, v));
    return {v.x * k, v.y * k, v.z * k};
}

// ---- running and reading ------------------------------------------------------------------

using test::Files;
using test::Rgb;
constexpr Rgb kBlack{0, 0, 0}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};

Rgb Scaled(double r, double g, double b) {
    auto channel = [](double v) {
        return static_cast<double>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    return {channel(r), channel(g), channel(b)};
}

// The pixel under a point in normalised device coordinates of a viewport at the origin, of the
// image's size unless given.
::testing::AssertionResult At(const Image& image, double ndcX, double ndcY, Rgb want,
                              int tolerance = 8, int viewportW = 0, int viewportH = 0) {
    const int w = viewportW ? viewportW : image.width, h = viewportH ? viewportH : image.height;
    const int x = static_cast<int>(std::floor((ndcX + 1) / 2 * w));
    const int y = static_cast<int>(std::floor((ndcY + 1) / 2 * h));
    if (x < 0 || y < 0 || x >= image.width || y >= image.height)
        return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is off the image";
    return test::PixelNear(image, x, y, want, tolerance);
}

// Runs the demos in one process off screen on the virtual clock, capturing every frame.
void RunDemos(const std::vector<int>& demos, const TempFolder& dir) {
    std::vector<std::string> args = {"--headless", "--no-sleep", "--capture", dir.path().string()};
    for (int demo : demos)
        args.insert(args.end(), {"--demo", std::to_string(demo)});
    auto result = test::RunQuillory(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
}

Image RunDemo(int demo, const TempFolder& dir) {
    RunDemos({demo}, dir);
    // A single frame, presented once.
    EXPECT_EQ(Files(dir.path()), std::vector<std::string>{FrameFileName(demo, 0)});
    return test::ReadPng(dir.path() / FrameFileName(demo, 0));
}

// ---- Demo05 -------------------------------------------------------------------------------

// The triangle and the square land where their transforms put them under the identity
// projection; the turns shrink the triangle's height and the square's width.
TEST(Demos05To12, Demo05TipsTheTriangleAboutXAndTurnsTheSquareAboutY) {
    TempFolder dir;
    Image image = RunDemo(5, dir);
    ASSERT_FALSE(image.empty());

    const Mat triangle = Translate(0.25, 0.5, 0) * Scale(0.5) * Rotate(30, X);
    const Vec3 corners[3] = {triangle.Point({-0.25, -0.25, 0}), triangle.Point({0.25, -0.25, 0}),
                             triangle.Point({-0.25, 0.25, 0})};
    // Inside, the colour is the corners' red, green and blue weighted by position.
    for (auto [a, b, c] :
         {std::array{0.8, 0.1, 0.1}, {0.1, 0.8, 0.1}, {0.1, 0.1, 0.8}, {0.34, 0.33, 0.33}}) {
        double x = a * corners[0].x + b * corners[1].x + c * corners[2].x;
        double y = a * corners[0].y + b * corners[1].y + c * corners[2].y;
        EXPECT_TRUE(At(image, x, y, Scaled(a, b, c), 12)) << a << " " << b << " " << c;
    }
    // Tipped by 30 degrees its legs are cos 30 as tall: just below and above them, black where
    // the untipped triangle would still be.
    const double halfHeight = 0.125 * std::cos(M_PI / 6);
    EXPECT_TRUE(At(image, 0.15, 0.5 - halfHeight - 0.01, kBlack, 0));
    EXPECT_TRUE(At(image, 0.13, 0.5 + halfHeight + 0.01, kBlack, 0));
    EXPECT_TRUE(At(image, 0.15, 0.5 - halfHeight + 0.01, Scaled(0.9, 0, 0.1), 40));

    // The square: one flat colour, 0.125 * cos 45 to either side of x = 0.75.
    const Rgb squareColour = Scaled(0.25, 0.25, 0.75);
    const double halfWidth = 0.125 * std::cos(M_PI / 4);
    for (auto [x, y] :
         {std::pair{0.75, 0.5}, {0.75 - halfWidth + 0.01, 0.38}, {0.75 + halfWidth - 0.01, 0.62}})
        EXPECT_TRUE(At(image, x, y, squareColour, 6)) << x << ", " << y;
    EXPECT_TRUE(At(image, 0.75 - halfWidth - 0.01, 0.5, kBlack, 0));
    EXPECT_TRUE(At(image, 0.75 + halfWidth + 0.01, 0.5, kBlack, 0));
    EXPECT_TRUE(At(image, 0.75, 0.5 + 0.135, kBlack, 0));
    EXPECT_TRUE(At(image, -0.5, -0.5, kBlack, 0));
}

// ---- Demo06 -------------------------------------------------------------------------------

// Over a grid of points, the pixel shows the copy the depth test keeps: copies 2 and 3, moved
// to z = -1, over copies 1 and 4; among equal depths the later copy (GL_LEQUAL).
TEST(Demos05To12, Demo06KeepsTheNearerCopiesAndTheLaterOfEqualDepths) {
    TempFolder dir;
    Image image = RunDemo(6, dir);
    ASSERT_FALSE(image.empty());

    // Each copy as the map from the screen back to the triangle's own coordinates, with its
    // window depth, in drawing order.
    struct Copy {
        Mat toLocal;
        double depth;
    };
    const Copy copies[4] = {
        {Mat{}, 0.5},
        {Translate(0.2, 0, 0), 0.0},
        {Rotate(-45, Z) * Translate(0.2, 0, 0), 0.0},
        {Scale(2) * Translate(-0.5, 0, 0), 0.5},
    };
    // Barycentric weights of the red (0.5, -0.5), green (0, 0.5) and blue (-0.5, -0.5) corners.
    auto weights = [](Vec3 p) {
        double green = p.y + 0.5;
        double red = (p.x + 0.5 - green / 2);
        double blue = 1 - red - green;
        return std::array{red, green, blue};
    };

    int covered[4][4] = {}; // covered[winner][beneath]: points where one copy hides another
    int onlyBackground = 0;
    for (double y = -0.95; y < 0.95; y += 0.0125) {
        for (double x = -0.95; x < 0.95; x += 0.0125) {
            int winner = -1, beneath = -1;
            std::array<double, 3> w{};
            bool nearEdge = false;
            for (int k = 0; k < 4; ++k) {
                auto b = weights(copies[k].toLocal.Point({x, y, 0}));
                double least = std::min({b[0], b[1], b[2]});
                nearEdge |= std::abs(least) < 0.02;
                if (least <= 0)
                    continue;
                if (winner < 0 || copies[k].depth <= copies[winner].depth)
                    beneath = winner, winner = k, w = b;
                else
                    beneath = k;
            }
            if (nearEdge)
                continue;
            if (winner < 0) {
                ++onlyBackground;
                ASSERT_TRUE(At(image, x, y, kBlack, 0)) << x << ", " << y;
                continue;
            }
            if (beneath >= 0)
                ++covered[winner][beneath];
            ASSERT_TRUE(At(image, x, y, Scaled(w[0], w[1], w[2]), 14))
                << "copy " << winner + 1 << " at " << x << ", " << y;
        }
    }
    EXPECT_GT(onlyBackground, 100);
    // The nearer second copy over the first, the later third over the second and the first,
    // and the later fourth over the first at equal depth.
    EXPECT_GT(covered[1][0], 5);
    EXPECT_GT(covered[2][1] + covered[2][0], 5);
    EXPECT_GE(covered[3][0], 3) << "too few points where the fourth copy covers the first";
}

// ---- Demo07 -------------------------------------------------------------------------------

TEST(Demos05To12, Demo07PresentsOneUniformlyBlackFrame) {
    TempFolder dir;
    Image image = RunDemo(7, dir);
    ASSERT_FALSE(image.empty());
    EXPECT_TRUE(std::all_of(image.rgb.begin(), image.rgb.end(), [](auto v) { return v == 0; }));
}

// ---- the cube demos: 08, 10 and 11 ------------------------------------------------------

// A face of the cube of edge 1: its outward normal and its colour in face colours.
struct Face {
    const char* name;
    Vec3 normal;
    Rgb colour;
};
constexpr Face kFaces[6] = {
    {"front", {0, 0, 1}, kRed},   {"back", {0, 0, -1}, kRed}, {"left", {-1, 0, 0}, kGreen},
    {"right", {1, 0, 0}, kGreen}, {"top", {0, 1, 0}, kBlue},  {"bottom", {0, -1, 0}, kBlue},
};

// Where a face's centre lands under the identity projection.
Vec3 FaceCentre(const Mat& modelView, const Face& face) {
    return modelView.Point({face.normal.x / 2, face.normal.y / 2, face.normal.z / 2});
}

// With the identity projection and GL_LEQUAL the smaller z wins: the faces turned away from a
// viewer on +z show, each at its own centre, where a correct view would show the front faces.
TEST(Demos05To12, Demo08ShowsTheFacesTurnedAwayFromTheViewer) {
    TempFolder dir;
    Image image = RunDemo(8, dir);
    ASSERT_FALSE(image.empty());
    const Mat modelView = Rotate(10.5, X) * Rotate(20.5, Y);
    int away = 0;
    for (const Face& face : kFaces) {
        if (modelView.Direction(face.normal).z >= 0)
            continue;
        ++away;
        Vec3 c = FaceCentre(modelView, face);
        EXPECT_TRUE(At(image, c.x, c.y, face.colour, 0)) << face.name;
    }
    EXPECT_EQ(away, 3);
    EXPECT_TRUE(At(image, -0.9, 0.9, kBlack, 0));
    EXPECT_TRUE(At(image, 0.9, -0.9, kBlack, 0));
}

// Culling keeps the faces turned towards the viewer; the box has no lid, so where the lid would
// be the background shows through.
TEST(Demos05To12, Demo10ShowsTheBackgroundThroughTheOpenTop) {
    TempFolder dir;
    Image image = RunDemo(10, dir);
    ASSERT_FALSE(image.empty());
    const Mat modelView = Rotate(30, X) * Rotate(10, Y);
    int towards = 0;
    for (const Face& face : kFaces) {
        if (modelView.Direction(face.normal).z <= 0)
            continue;
        ++towards;
        Vec3 c = FaceCentre(modelView, face);
        bool lid = std::string(face.name) == "top";
        EXPECT_TRUE(At(image, c.x, c.y, lid ? kBlack : face.colour, 0)) << face.name;
    }
    EXPECT_EQ(towards, 3);
}

// Each visible face is lit by light 0 from the viewer's side: colour times the sum of the
// model's ambient 0.2, the light's ambient and the light's diffuse part by the facing.
TEST(Demos05To12, Demo11LightsEachFaceByHowSquarelyItFacesTheLight) {
    TempFolder dir;
    Image image = RunDemo(11, dir);
    ASSERT_FALSE(image.empty());
    const Mat modelView = Rotate(20, X) * Rotate(35, Y);
    const double light[3] = {0.2, 0.3, 0.6};
    int visible = 0;
    for (const Face& face : kFaces) {
        Vec3 c = FaceCentre(modelView, face);
        double facing = modelView.Direction(face.normal).z;
        if (facing <= 0)
            continue;
        ++visible;
        double k[3];
        for (int i = 0; i < 3; ++i)
            k[i] = 0.2 + light[i] + light[i] * facing;
        Rgb want = Scaled(face.colour.r / 255.0 * k[0], face.colour.g / 255.0 * k[1],
                          face.colour.b / 255.0 * k[2]);
        EXPECT_TRUE(At(image, c.x, c.y, want, 6)) << face.name;
    }
    EXPECT_EQ(visible, 3);
    EXPECT_TRUE(At(image, 0.95, 0.95, kBlack, 0));
}

// ---- Demo09 -------------------------------------------------------------------------------

// The cube 30 units away seen face-on through a 45-degree frustum in a 640 x 480 viewport. With
// no depth test the last-drawn faces win: the front (green) over the back (red), and the four
// sides as bands around it, in their own colours, drawn after both.
TEST(Demos05To12, Demo09DrawsTheSidesOverTheFrontInA640By480Viewport) {
    TempFolder dir;
    Image image = RunDemo(9, dir);
    ASSERT_FALSE(image.empty());
    ASSERT_EQ(image.width, 800);
    const double right = 36193 / 65536.0, top = 27145 / 65536.0;
    auto at = [&](Vec3 eye, Rgb want) {
        eye.z -= 30;
        return At(image, eye.x / -eye.z / right, eye.y / -eye.z / top, want, 0, 640, 480);
    };
    EXPECT_TRUE(at({0, 0, 0}, kGreen));
    EXPECT_TRUE(at({2, -3, -5}, kGreen)); // the back face's place
    EXPECT_TRUE(at({0, 5, 0}, kBlue));
    EXPECT_TRUE(at({0, -5, 0}, {255, 255, 0}));
    EXPECT_TRUE(at({-5, 0, 0}, {0, 255, 255}));
    EXPECT_TRUE(at({5, 0, 0}, {255, 0, 255}));
    EXPECT_TRUE(at({0, 5.5, 5}, kBlack));
    // Beyond the viewport's right edge: the clear colour only.
    EXPECT_TRUE(At(image, 0.99, 0, kBlack, 0));
    EXPECT_TRUE(At(image, 0.85, 0.5, kBlack, 0));
}

// ---- Demo12 -------------------------------------------------------------------------------

// The sphere of radius 0.5 under the identity projection. Where a normal n shows, the colour is
// the model's ambient 0.2 grey, plus the light's red ambient 0.2 and red diffuse 0.5 by n.L,
// plus the white specular (n.H)^20; the spot settings do not act on a directional light.
TEST(Demos05To12, Demo12ShowsARedLitSphereWithAWhiteHighlight) {
    TempFolder dir;
    Image image = RunDemo(12, dir);
    ASSERT_FALSE(image.empty());
    const Vec3 l = Normalised({2, 2, 3});
    const Vec3 h = Normalised({l.x, l.y, l.z + 1});
    auto shade = [&](Vec3 n) {
        double diffuse = std::max(0.0, Dot(n, l));
        double specular = diffuse > 0 ? std::pow(std::max(0.0, Dot(n, h)), 20) : 0;
        return Scaled(0.4 + 0.5 * diffuse + specular, 0.2 + specular, 0.2 + specular);
    };
    // The highlight, where the normal is the half-way vector: white.
    EXPECT_TRUE(At(image, h.x / 2, h.y / 2, {255, 255, 255}, 16));
    for (Vec3 n : {Normalised({-0.6, -0.6, 0.53}), Normalised({0.6, -0.5, 0.62}),
                   Normalised({0, 0, 1}), Normalised({-0.3, 0.5, 0.8})}) {
        EXPECT_TRUE(At(image, n.x / 2, n.y / 2, shade(n), 8))
            << "normal " << n.x << ", " << n.y << ", " << n.z;
    }
    // The unlit side keeps only the ambient light: dark red, not black and not white.
    EXPECT_TRUE(At(image, -0.3, -0.3, Scaled(0.4, 0.2, 0.2), 8));
    // Round, radius 0.5.
    for (double a = 0; a < 2 * M_PI; a += M_PI / 4) {
        EXPECT_TRUE(At(image, 0.53 * std::cos(a), 0.53 * std::sin(a), kBlack, 0)) << a;
        EXPECT_FALSE(At(image, 0.47 * std::cos(a), 0.47 * std::sin(a), kBlack, 0)) << a;
    }
}

// ---- the runs -----------------------------------------------------------------------------

// Two processes running the eight demos give the same frames, one frame a demo; a second run of
// Demo12 in the same process draws the kept sphere and shows the same picture.
TEST(Demos05To12, RunsRepeatFrameForFrame) {
    TempFolder first, second;
    const std::vector<int> demos = {5, 6, 7, 8, 9, 10, 11, 12, 12};
    RunDemos(demos, first);
    RunDemos(demos, second);
    std::vector<std::string> want;
    for (int demo = 5; demo <= 12; ++demo)
        want.push_back(FrameFileName(demo, 0));
    want.push_back(FrameFileName(12, 0, 2));
    std::sort(want.begin(), want.end());
    ASSERT_EQ(Files(first.path()), want);
    ASSERT_EQ(Files(second.path()), want);
    for (const std::string& name : want) {
        Image a = test::ReadPng(first.path() / name), b = test::ReadPng(second.path() / name);
        ASSERT_FALSE(a.empty()) << name;
        EXPECT_EQ(a.rgb, b.rgb) << name;
    }
    EXPECT_EQ(test::ReadPng(first.path() / FrameFileName(12, 0)).rgb,
              test::ReadPng(first.path() / FrameFileName(12, 0, 2)).rgb);
}

} // namespace
