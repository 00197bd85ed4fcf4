// Demos 21 to 27 off screen, on a storage card of the test's own whose pictures are four flat
// quadrants. Every checked pixel's colour follows from the geometry: a ray through the pixel finds
// the cube face in front, the texture coordinates there pick a quadrant of each picture, and the
// demo's lighting and texture combination give the colour. Near edges of faces, of quadrants and
// of the texture, where filtering blends, nothing is checked.
#include "demos/cube_tables.h"
#include "demos/frame_name.h"
#include "platform/ddraw.h"
#include "platform/imaging.h"
#include "support/encode_image.h"
#include "support/pixels.h"
#include "support/run_main.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using test::Image;

namespace {

// ---- the pictures ---------------------------------------------------------------------------

using test::Rgb;

// Quadrants: top-left, top-right, bottom-left, bottom-right.
const test::Colour kFirstColours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
const test::Colour kSecondColours[4] = {{128, 128, 0}, {0, 128, 128}, {128, 0, 128}, {64, 64, 64}};

// 256 x 128: not the texture's size, and its quadrant edges fall on whole JPEG blocks.
void WriteFirstPicture(const fs::path& card) {
    test::WriteFile(card / "001.jpg",
                    test::EncodeJpeg(test::Quadrants(256, 128, kFirstColours), {.quality = 95}));
}
void WriteSecondPicture(const fs::path& card) {
    test::WriteFile(card / "002.jpg",
                    test::EncodeJpeg(test::Quadrants(64, 64, kSecondColours), {.quality = 95}));
}

// The texel at (s, t), 0 to 1 with t = 0 the picture's top row (the first row uploaded).
Rgb Texel(const test::Colour (&colours)[4], double s, double t) {
    const test::Colour& c = colours[(t >= 0.5 ? 2 : 0) + (s >= 0.5 ? 1 : 0)];
    return {double(c.r), double(c.g), double(c.b)};
}

// Away from the quadrant edges and from the texture's edges, where GL_REPEAT blends in the
// opposite side: two texels of margin.
bool ClearOfTexelSeams(double s, double t) {
    const double margin = 2.0 / 64;
    for (double v : {s, t})
        if (v < margin || v > 1 - margin || std::abs(v - 0.5) < margin)
            return false;
    return true;
}

// ---- the geometry ---------------------------------------------------------------------------

struct Vec3 {
    double x, y, z;
};
Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A rotation and a translation: eye = rotation * object + translation.
struct Pose {
    std::array<double, 9> m = {1, 0, 0, 0, 1, 0, 0, 0, 1}; // row-major
    Vec3 translation = {0, 0, 0};

    Vec3 Rotate(Vec3 v) const {
        return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
                m[6] * v.x + m[7] * v.y + m[8] * v.z};
    }
    Vec3 Unrotate(Vec3 v) const {
        return {m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
                m[2] * v.x + m[5] * v.y + m[8] * v.z};
    }
};

// The pose after glRotate(degrees, axis) on top of `pose`, for a unit axis x or y.
Pose Rotated(const Pose& pose, double degrees, char axis) {
    double a = degrees * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
    std::array<double, 9> r = axis == 'x' ? std::array<double, 9>{1, 0, 0, 0, c, -s, 0, s, c}
                                          : std::array<double, 9>{c, 0, s, 0, 1, 0, -s, 0, c};
    Pose out = pose;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.m[i * 3 + j] =
                pose.m[i * 3] * r[j] + pose.m[i * 3 + 1] * r[3 + j] + pose.m[i * 3 + 2] * r[6 + j];
    return out;
}

// One corner of a face: position and texture coordinates.
struct Corner {
    Vec3 p;
    double s, t;
};
// Four corners of a triangle strip: triangles (0, 1, 2) and (2, 1, 3).
struct Face {
    std::array<Corner, 4> corners;
};

// The float cube of edge 1 (Demos 21 and 22).
std::vector<Face> FloatCube() {
    std::vector<Face> faces(6);
    for (int f = 0; f < 6; ++f)
        for (int k = 0; k < 4; ++k) {
            const GLfloat* v = &g_cubeVertices[(f * 4 + k) * 3];
            const GLfloat* t = &g_cubeTexCoords[(f * 4 + k) * 2];
            faces[f].corners[k] = {{v[0], v[1], v[2]}, t[0], t[1]};
        }
    return faces;
}

// The indexed cube of edge 10 with one texture coordinate pair a corner (Demos 24 to 27), as
// documented: face colours are those of Demos 24 and 25.
const Vec3 kShortCorners[8] = {{-5, -5, -5}, {5, -5, -5}, {5, 5, -5}, {-5, 5, -5},
                               {-5, -5, 5},  {5, -5, 5},  {5, 5, 5},  {-5, 5, 5}};
const double kShortTexCoords[8][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1},
                                      {1, 1}, {0, 1}, {0, 0}, {1, 0}};
const int kShortStrips[6][4] = {{2, 1, 3, 0}, {5, 6, 4, 7}, {6, 2, 7, 3},
                                {1, 5, 0, 4}, {3, 0, 7, 4}, {6, 5, 2, 1}};
const Rgb kStripColours[6] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                              {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};

std::vector<Face> ShortCube() {
    std::vector<Face> faces(6);
    for (int f = 0; f < 6; ++f)
        for (int k = 0; k < 4; ++k) {
            int i = kShortStrips[f][k];
            faces[f].corners[k] = {kShortCorners[i], kShortTexCoords[i][0], kShortTexCoords[i][1]};
        }
    return faces;
}

enum class Projection {
    Identity,    // the frustum refused: device coordinates are eye coordinates
    Ortho20,     // glOrthox of +-20
    Perspective, // SetPerspective(45, 4/3, 1, 100): glFrustumx(-36194, 36193, -27145, 27145, ...)
};

struct View {
    Projection projection;
    int viewportWidth, viewportHeight;
};

struct Hit {
    int face;
    double s, t;
    double edge; // the smallest barycentric coordinate: how far inside the triangle
};

// The face seen at window pixel (x, y) from the bottom left, if any.
std::optional<Hit> Cast(const std::vector<Face>& faces, const Pose& pose, const View& view,
                        double x, double y) {
    double nx = (x + 0.5) / view.viewportWidth * 2 - 1;
    double ny = (y + 0.5) / view.viewportHeight * 2 - 1;
    Vec3 origin = {0, 0, 0}, direction = {0, 0, 1};
    switch (view.projection) {
    case Projection::Identity:
        // Smaller z is nearer with the identity projection.
        origin = {nx, ny, -100}, direction = {0, 0, 1};
        break;
    case Projection::Ortho20:
        origin = {nx * 20, ny * 20, 100}, direction = {0, 0, -1};
        break;
    case Projection::Perspective: {
        const double l = -36194 / 65536.0, r = 36193 / 65536.0, t = 27145 / 65536.0;
        origin = {0, 0, 0};
        direction = {l + (nx + 1) / 2 * (r - l), ny * t, -1};
        break;
    }
    }
    Vec3 o = pose.Unrotate(origin - pose.translation), d = pose.Unrotate(direction);
    std::optional<Hit> best;
    double bestDistance = 1e30;
    for (int f = 0; f < static_cast<int>(faces.size()); ++f) {
        const auto& c = faces[f].corners;
        const int triangles[2][3] = {{0, 1, 2}, {2, 1, 3}};
        for (const auto& tri : triangles) {
            const Corner &a = c[tri[0]], &b = c[tri[1]], &e = c[tri[2]];
            Vec3 e1 = b.p - a.p, e2 = e.p - a.p, p = Cross(d, e2);
            double det = Dot(e1, p);
            if (std::abs(det) < 1e-12)
                continue;
            Vec3 q = o - a.p;
            double u = Dot(q, p) / det;
            Vec3 qq = Cross(q, e1);
            double v = Dot(d, qq) / det, distance = Dot(e2, qq) / det;
            double w = 1 - u - v;
            if (u < 0 || v < 0 || w < 0 || distance <= 0 || distance >= bestDistance)
                continue;
            bestDistance = distance;
            best = Hit{f, w * a.s + u * b.s + v * e.s, w * a.t + u * b.t + v * e.t,
                       std::min({u, v, w})};
        }
    }
    return best;
}

// ---- comparing a frame with the geometry ----------------------------------------------------

struct Expectation {
    std::vector<Face> faces;
    View view;
    // The colour of a face at texture coordinates (s, t); nullopt where it is not predictable.
    std::optional<Rgb> (*colour)(int face, double s, double t);
};

// Compares a grid of pixels with what the geometry predicts; returns the number of pixels
// checked on the cube, and fails for every mismatch (up to a few reported).
int CompareWithGeometry(const Image& image, const Expectation& e, const Pose& pose,
                        const std::string& what) {
    // The frame buffer is 5-6-5 and dithered: a few steps of 8 either way.
    const double tolerance = 20;
    int onCube = 0, mismatches = 0;
    for (int y = 2; y < image.height - 2; y += 5) {
        for (int x = 2; x < image.width - 2; x += 5) {
            std::optional<Rgb> want;
            if (x >= e.view.viewportWidth) {
                want = Rgb{0, 0, 0};
            } else if (auto hit = Cast(e.faces, pose, e.view, x, y)) {
                if (hit->edge < 0.04 || !ClearOfTexelSeams(hit->s, hit->t))
                    continue;
                want = e.colour(hit->face, hit->s, hit->t);
                if (!want)
                    continue;
                ++onCube;
            } else {
                // Background only well clear of the cube's outline.
                bool clear = true;
                for (int dy = -3; dy <= 3 && clear; dy += 3)
                    for (int dx = -3; dx <= 3 && clear; dx += 3)
                        clear = !Cast(e.faces, pose, e.view, x + dx, y + dy);
                if (!clear)
                    continue;
                want = Rgb{0, 0, 0};
            }
            ::testing::AssertionResult near = test::PixelNear(image, x, y, *want, tolerance);
            if (!near && ++mismatches <= 5)
                ADD_FAILURE() << what << ": " << near.message();
        }
    }
    EXPECT_EQ(mismatches, 0) << what;
    return onCube;
}

// Lit only by ambient light (the visible faces turn away from the light): 0.8 of the picture.
std::optional<Rgb> LitPicture(int, double s, double t) {
    Rgb c = Texel(kFirstColours, s, t);
    return Rgb{c.r * 0.8, c.g * 0.8, c.b * 0.8};
}
std::optional<Rgb> FlatColour(int face, double, double) {
    return kStripColours[face];
}
std::optional<Rgb> Picture(int, double s, double t) {
    return Texel(kFirstColours, s, t);
}
std::optional<Rgb> PictureSum(int, double s, double t) {
    Rgb a = Texel(kFirstColours, s, t), b = Texel(kSecondColours, s, t);
    return Rgb{std::min(a.r + b.r, 255.0), std::min(a.g + b.g, 255.0), std::min(a.b + b.b, 255.0)};
}

// ---- running the demos ----------------------------------------------------------------------

class DemosOnTheirCard : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFirstPicture(card_.path());
        WriteSecondPicture(card_.path());
    }

    // Runs the demos in one process; captures only `frames`.
    void Run(const std::vector<int>& demos, const std::string& frames) {
        std::vector<std::string> args = {"--headless",       "--no-sleep", "--storage-card",
                                         card_.path(),       "--capture",  captures_.path(),
                                         "--capture-frames", frames};
        for (int demo : demos)
            args.insert(args.end(), {"--demo", std::to_string(demo)});
        test::RunResult result = test::RunQuillory(args);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "");
    }

    Image Frame(const std::string& name) {
        Image image = test::ReadPng(captures_.path() / name);
        EXPECT_FALSE(image.empty()) << name;
        return image;
    }

    TempFolder card_, captures_;
};

// Demo21 turns from (0, 0) and Demo22 from (30, 60), by 10 degrees about X and 20 about Y a
// frame, about the origin in parallel projection over the whole 800 x 480 surface. Both show the
// same picture: the texture of one is the texture of the other.
TEST_F(DemosOnTheirCard, Demos21And22ShowThePictureOnTheTurningCube) {
    Run({21, 22}, "0,7,last");
    const Expectation lit{FloatCube(), {Projection::Identity, 800, 480}, LitPicture};
    struct Case {
        int demo, frame;
        double ax, ay;
    };
    for (Case c : {Case{21, 0, 0, 0}, Case{21, 7, 70, 140}, Case{21, 99, 990, 1980},
                   Case{22, 0, 30, 60}, Case{22, 7, 100, 200}, Case{22, 99, 1020, 2040}}) {
        std::string name = FrameFileName(c.demo, c.frame);
        Image image = Frame(name);
        ASSERT_FALSE(image.empty());
        Pose pose = Rotated(Rotated(Pose{}, c.ax, 'x'), c.ay, 'y');
        EXPECT_GT(CompareWithGeometry(image, lit, pose, name), 300) << name;
    }
}

// Demo23: the triangle spins about Y in a box of +-50 on a 640 x 480 viewport, its corners red,
// green and blue, smoothly blended; seen from behind it stays visible, mirrored.
TEST_F(DemosOnTheirCard, Demo23SpinsTheColouredTriangle) {
    Run({23}, "0,10,last");
    for (int frame : {0, 10, 99}) {
        Image image = Frame(FrameFileName(23, frame));
        ASSERT_FALSE(image.empty());
        double c = std::cos(11.0 * frame * std::numbers::pi / 180);
        const double corners[3][2] = {{-25 * c, -25}, {25 * c, -25}, {0, 25}};
        const double weights[][3] = {
            {0.8, 0.1, 0.1}, {0.1, 0.8, 0.1}, {0.1, 0.1, 0.8}, {0.34, 0.33, 0.33}};
        for (const auto& w : weights) {
            double ox = w[0] * corners[0][0] + w[1] * corners[1][0] + w[2] * corners[2][0];
            double oy = w[0] * corners[0][1] + w[1] * corners[1][1] + w[2] * corners[2][1];
            int x = static_cast<int>((ox + 50) / 100 * 640),
                y = static_cast<int>((oy + 50) / 100 * 480);
            const std::uint8_t* p = image.AtGl(x, y);
            EXPECT_NEAR(p[0], 255 * w[0], 20) << "frame " << frame << " at " << x << "," << y;
            EXPECT_NEAR(p[1], 255 * w[1], 20) << "frame " << frame << " at " << x << "," << y;
            EXPECT_NEAR(p[2], 255 * w[2], 20) << "frame " << frame << " at " << x << "," << y;
        }
        // Beside the tip, and beyond the viewport: black.
        EXPECT_EQ(image.AtGl(320 + 40, 330)[2], 0) << frame;
        EXPECT_EQ(image.AtGl(700, 240)[0] + image.AtGl(700, 240)[1], 0) << frame;
    }
}

// Demo24 tilts the cube 45 degrees toward the viewer in an orthographic box; Demo25 sets it 50
// units away in perspective. Each frame turns it 11 degrees further about Y.
TEST_F(DemosOnTheirCard, Demos24And25ShowTheFlatCubeInTheirProjections) {
    Run({24, 25}, "0,4,last");
    const Expectation ortho{ShortCube(), {Projection::Ortho20, 640, 480}, FlatColour};
    const Expectation perspective{ShortCube(), {Projection::Perspective, 640, 480}, FlatColour};
    for (int frame : {0, 4, 99}) {
        Pose tilted = Rotated(Rotated(Pose{}, 45, 'x'), 11.0 * frame, 'y');
        std::string name = FrameFileName(24, frame);
        EXPECT_GT(CompareWithGeometry(Frame(name), ortho, tilted, name), 300) << name;
        Pose away;
        away.translation = {0, 0, -50};
        away = Rotated(away, 11.0 * frame, 'y');
        name = FrameFileName(25, frame);
        EXPECT_GT(CompareWithGeometry(Frame(name), perspective, away, name), 100) << name;
    }
    // Face on, Demo25 shows only the front face, its edge 10 at 45 units: 2 x 5 / 45 of the
    // frustum's half-width of 0.55226 at unit distance, across 640 pixels.
    Image front = Frame(FrameFileName(25, 0));
    ASSERT_FALSE(front.empty());
    int green = 0;
    for (int x = 0; x < 640; ++x)
        green += front.AtGl(x, 240)[1] > 200 && front.AtGl(x, 240)[0] < 50;
    EXPECT_NEAR(green, 10.0 / 45 / 0.55226 * 320, 2);
}

// Demo26 puts 001.jpg on the cube with one texture coordinate pair a corner, so several faces
// show it skewed; Demo27 adds 002.jpg on a second unit, the sum clamped.
TEST_F(DemosOnTheirCard, Demos26And27ShowTheSkewedPicturesAndTheirSum) {
    Run({26, 27}, "0,last");
    const Expectation one{ShortCube(), {Projection::Ortho20, 640, 480}, Picture};
    const Expectation sum{ShortCube(), {Projection::Ortho20, 640, 480}, PictureSum};
    for (int frame : {0, 99}) {
        Pose tilted = Rotated(Rotated(Pose{}, 45, 'x'), 11.0 * frame, 'y');
        std::string name = FrameFileName(26, frame);
        EXPECT_GT(CompareWithGeometry(Frame(name), one, tilted, name), 300) << name;
        name = FrameFileName(27, frame);
        EXPECT_GT(CompareWithGeometry(Frame(name), sum, tilted, name), 300) << name;
    }
}

// Two runs of Demo24 in one process: the second carries on from 1100 degrees, where the first
// stopped, so its first frame is the first run's frame 0 turned 20 degrees further.
TEST_F(DemosOnTheirCard, ASecondRunOfDemo24CarriesOnTheTurn) {
    Run({24, 24}, "0");
    const Expectation ortho{ShortCube(), {Projection::Ortho20, 640, 480}, FlatColour};
    std::string name = FrameFileName(24, 0, 2);
    Pose carried = Rotated(Rotated(Pose{}, 45, 'x'), 1100, 'y');
    EXPECT_GT(CompareWithGeometry(Frame(name), ortho, carried, name), 300);
}

// ---- missing and damaged pictures ----------------------------------------------------------

struct CardCase {
    const char* name;
    void (*write)(const fs::path& card);
    std::vector<int> silentDemos; // end before drawing anything
    std::vector<int> drawingDemos;
};

void EmptyCard(const fs::path&) {}
void FirstOnly(const fs::path& card) {
    WriteFirstPicture(card);
}
void FirstIsText(const fs::path& card) {
    test::WriteFile(card / "001.jpg", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'});
    WriteSecondPicture(card);
}
// A whole JPEG header and then nothing: the image opens, decoding it fails.
void FirstIsCutShort(const fs::path& card) {
    test::ByteVector jpeg = test::EncodeJpeg(test::Quadrants(256, 128, kFirstColours));
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) {
            jpeg.resize(i + 24); // the scan header and a few bytes of the scan
            break;
        }
    test::WriteFile(card / "001.jpg", jpeg);
    WriteSecondPicture(card);
}

void PrintTo(const CardCase& c, std::ostream* out) {
    *out << c.name;
}

class PicturesThatFail : public ::testing::TestWithParam<CardCase> {};

// Each demo ends as its documentation says, saying nothing on standard output, and whatever it
// obtained before the end is released: no imaging or DirectDraw object outlives the run.
TEST_P(PicturesThatFail, DemosEndWithoutDrawingAndLeaveNothingBehind) {
    const CardCase& c = GetParam();
    TempFolder card, captures;
    c.write(card.path());
    std::vector<std::string> args = {"--headless", "--no-sleep",    "--storage-card",   card.path(),
                                     "--capture",  captures.path(), "--capture-frames", "0"};
    for (int demo : c.silentDemos)
        args.insert(args.end(), {"--demo", std::to_string(demo)});
    for (int demo : c.drawingDemos)
        args.insert(args.end(), {"--demo", std::to_string(demo)});
    // Objects another test's demos keep for the life of the process are not this run's.
    int imagingBefore = ImagingLiveObjectCount();
    int directDrawBefore = DirectDrawLiveObjectCount();
    testing::internal::CaptureStdout();
    ASSERT_EQ(test::RunMain(args), 0);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    std::vector<std::string> drawn;
    for (const auto& entry : fs::directory_iterator(captures.path()))
        drawn.push_back(entry.path().filename().string());
    std::sort(drawn.begin(), drawn.end());
    std::vector<std::string> want;
    for (int demo : c.drawingDemos)
        want.push_back(FrameFileName(demo, 0));
    EXPECT_EQ(drawn, want);
    EXPECT_EQ(ImagingLiveObjectCount(), imagingBefore);
    EXPECT_EQ(DirectDrawLiveObjectCount(), directDrawBefore);

    // A canvas whose picture could not be drawn still gives the cube its texture: a black one.
    for (const std::string& name : want) {
        Image image = test::ReadPng(captures.path() / name);
        ASSERT_FALSE(image.empty());
        EXPECT_TRUE(std::all_of(image.rgb.begin(), image.rgb.end(), [](auto v) { return v == 0; }))
            << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cards, PicturesThatFail,
    ::testing::Values(CardCase{"Empty", EmptyCard, {21, 22, 26, 27}, {}},
                      CardCase{"WithoutSecond", FirstOnly, {27}, {}},
                      CardCase{"FirstNotAPicture", FirstIsText, {21, 22, 26, 27}, {}},
                      // Demo21 draws through a device context: a failed draw leaves the canvas
                      // black and the demo goes on. The others have no pixels and stop.
                      CardCase{"FirstCutShort", FirstIsCutShort, {22, 26, 27}, {21}}),
    [](const ::testing::TestParamInfo<CardCase>& p) { return std::string(p.param.name); });

} // namespace
