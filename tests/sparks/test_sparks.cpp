// Demo33, the spark fountain: every spark's colour and quad in every frame against the sparks'
// rules worked out here, twice in one process with another demo between, and the release of EGL
// that the demo makes itself.
#include "demos/frame_name.h"
#include "support/pixels.h"
#include "support/run_main.h"
#include "support/test_support.h"

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// One spark as drawn: its colour and the first corner of its quad (x + 0.5, y + 0.5, z - 30).
struct Draw {
    std::array<GLfloat, 4> colour;
    std::array<GLfloat, 3> corner;
    bool operator==(const Draw&) const = default;
};

std::vector<std::vector<Draw>> g_frames(1);
std::array<GLfloat, 4> g_colour = {1, 1, 1, 1};
const GLfloat* g_vertices = nullptr;
std::vector<std::string> g_eglCalls;

} // namespace

extern "C" {
void __real_glColor4f(GLfloat, GLfloat, GLfloat, GLfloat);
void __real_glVertexPointer(GLint, GLenum, GLsizei, const void*);
void __real_glDrawArrays(GLenum, GLint, GLsizei);
EGLBoolean __real_eglSwapBuffers(EGLDisplay, EGLSurface);
EGLBoolean __real_eglTerminate(EGLDisplay);

void __wrap_glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    g_colour = {r, g, b, a};
    __real_glColor4f(r, g, b, a);
}
void __wrap_glVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    g_vertices = size == 3 && type == GL_FLOAT ? static_cast<const GLfloat*>(pointer) : nullptr;
    __real_glVertexPointer(size, type, stride, pointer);
}
void __wrap_glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    if (mode == GL_TRIANGLE_STRIP && count == 4 && g_vertices)
        g_frames.back().push_back({g_colour, {g_vertices[0], g_vertices[1], g_vertices[2]}});
    __real_glDrawArrays(mode, first, count);
}
EGLBoolean __wrap_eglSwapBuffers(EGLDisplay display, EGLSurface surface) {
    g_frames.emplace_back();
    g_eglCalls.push_back("eglSwapBuffers");
    return __real_eglSwapBuffers(display, surface);
}
EGLBoolean __wrap_eglTerminate(EGLDisplay display) {
    g_eglCalls.push_back("eglTerminate");
    return __real_eglTerminate(display);
}
}

namespace {

// The handset's run-time generator, from its definition.
struct Lcg {
    std::uint32_t seed;
    int Next() {
        seed = seed * 214013u + 2531011u;
        return static_cast<int>((seed >> 16) & 0x7FFF);
    }
};

// clang-format off
const float kColours[12][3] = {
    {1.0f, 0.5f, 0.5f}, {1.0f, 0.75f, 0.5f}, {1.0f, 1.0f, 0.5f}, {0.75f, 1.0f, 0.5f},
    {0.5f, 1.0f, 0.5f}, {0.5f, 1.0f, 0.75f}, {0.5f, 1.0f, 1.0f}, {0.5f, 0.75f, 1.0f},
    {0.5f, 0.5f, 1.0f}, {0.75f, 0.5f, 1.0f}, {1.0f, 0.5f, 1.0f}, {1.0f, 0.5f, 0.75f},
};
// clang-format on

struct ModelSpark {
    float life, fade, r, g, b, x, y, z, xi, yi, zi;
};

void Start(ModelSpark& s, Lcg& lcg, int colour, float xi, float yi, float zi) {
    s = {1.0f,
         static_cast<float>(lcg.Next() % 100) * 0.001f + 0.003f,
         kColours[colour][0],
         kColours[colour][1],
         kColours[colour][2],
         0.0f,
         0.0f,
         0.0f,
         xi,
         yi,
         zi};
}

struct ModelRun {
    std::vector<std::vector<Draw>> frames;
    int fastest = -1;        // the spark with the largest fade
    int fastestRestart = -1; // the frame at whose end it first restarts
};

// 200 frames of the sparks from a seed, as their rules give them.
ModelRun Model(std::uint32_t seed) {
    Lcg lcg{seed};
    ModelSpark sparks[100];
    for (int i = 0; i < 100; ++i) {
        int a = lcg.Next();
        int b = lcg.Next();
        float spread = (static_cast<float>(b % 50) - 25.0f) * 10.0f;
        // Sparks 95 to 99 would ask for colour 12: they take colour 0.
        int colour = (i + 1) / 8 < 12 ? (i + 1) / 8 : 0;
        Start(sparks[i], lcg, colour, (static_cast<float>(a % 50) - 26.0f) * 10.0f, spread, spread);
    }
    ModelRun run;
    run.fastest = static_cast<int>(
        std::max_element(sparks, sparks + 100,
                         [](const ModelSpark& p, const ModelSpark& q) { return p.fade < q.fade; }) -
        sparks);
    for (int frame = 0; frame < 200; ++frame) {
        std::vector<Draw>& draws = run.frames.emplace_back();
        for (int i = 0; i < 100; ++i) {
            ModelSpark& s = sparks[i];
            draws.push_back({{s.r, s.g, s.b, s.life}, {s.x + 0.5f, s.y + 0.5f, s.z - 30.0f}});
            s.x += s.xi * 0.002f;
            s.y += s.yi * 0.002f;
            s.z += s.zi * 0.002f;
            s.yi += -0.5f;
            s.life -= s.fade;
            if (s.life < 0.0f) {
                int d1 = lcg.Next(), d2 = lcg.Next(), d3 = lcg.Next();
                if (i == run.fastest && run.fastestRestart < 0)
                    run.fastestRestart = frame;
                Start(s, lcg, 0, (static_cast<float>(d1 % 60) - 32.0f) + 1.0f,
                      (static_cast<float>(d2 % 60) - 30.0f) + 3.0f,
                      static_cast<float>(d3 % 60) - 30.0f);
            }
        }
    }
    return run;
}

TEST(Sparks, TwoRunsFollowTheirRulesAndEglIsSetUpAgainAfterEach) {
    TempFolder dir;
    ASSERT_EQ(test::RunMain({"--headless", "--no-sleep", "--demo", "33", "--demo", "1", "--demo",
                             "33", "--capture", dir.path().string(), "--capture-frames", "0"}),
              0);
    g_frames.pop_back(); // opened by the last swap
    ASSERT_EQ(g_frames.size(), 401u);

    // The virtual clock seeds the first run with 0 and the second with 200 sleeps of 30 ms later.
    const std::vector<std::vector<Draw>> first(g_frames.begin(), g_frames.begin() + 200);
    const std::vector<std::vector<Draw>> second(g_frames.begin() + 201, g_frames.end());
    ModelRun modelFirst = Model(0), modelSecond = Model(6000);
    for (int f = 0; f < 200; ++f) {
        ASSERT_EQ(first[f], modelFirst.frames[f]) << "first run, frame " << f;
        ASSERT_EQ(second[f], modelSecond.frames[f]) << "second run, frame " << f;
    }

    // Frame 0: every spark at the origin at full life; 94 has the wheel's last colour, and 95 to
    // 99, past the end of the wheel, its first.
    for (int i = 0; i < 100; ++i) {
        std::array<GLfloat, 3> origin = {0.5f, 0.5f, -30.0f};
        EXPECT_EQ(first[0][i].corner, origin) << i;
        EXPECT_EQ(first[0][i].colour[3], 1.0f) << i;
    }
    EXPECT_EQ(first[0][94].colour, (std::array<GLfloat, 4>{1.0f, 0.5f, 0.75f, 1.0f}));
    for (int i = 95; i < 100; ++i)
        EXPECT_EQ(first[0][i].colour, (std::array<GLfloat, 4>{1.0f, 0.5f, 0.5f, 1.0f})) << i;

    // The fastest-fading spark restarts from the origin at full life in colour 0, then moves
    // off with a slow restart speed.
    int i = modelFirst.fastest, k = modelFirst.fastestRestart;
    ASSERT_GE(k, 8) << "a fade of at most 0.102 lasts 9 frames";
    ASSERT_LT(k + 2, 200);
    EXPECT_LT(first[k][i].colour[3], first[k - 1][i].colour[3]);
    EXPECT_EQ(first[k + 1][i].corner, (std::array<GLfloat, 3>{0.5f, 0.5f, -30.0f}));
    EXPECT_EQ(first[k + 1][i].colour, (std::array<GLfloat, 4>{1.0f, 0.5f, 0.5f, 1.0f}));
    // Speeds within -31 to +32 move it at most 0.064 a frame.
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_LE(std::abs(first[k + 2][i].corner[axis] - first[k + 1][i].corner[axis]), 0.0641f);

    // Each run lets go of EGL at its end; the launcher's own release then finds nothing to do.
    EXPECT_EQ(std::count(g_eglCalls.begin(), g_eglCalls.end(), "eglTerminate"), 2);
    EXPECT_EQ(g_eglCalls.back(), "eglTerminate");
    EXPECT_EQ(g_eglCalls[200], "eglTerminate");

    // Demo01, between the two, on a context set up afresh: red, with its nearest white triangle
    // just right of and above the centre.
    test::Image demo01 = test::ReadPng(dir.path() / FrameFileName(1, 0));
    ASSERT_FALSE(demo01.empty());
    auto at = [&](double fx, double fy, test::Rgb want) {
        return test::PixelNear(demo01, static_cast<int>(fx * demo01.width),
                               static_cast<int>(fy * demo01.height), want);
    };
    EXPECT_TRUE(at(0.05, 0.05, {255, 0, 0}));
    EXPECT_TRUE(at(0.5 + 0.0625 / 4, 0.5 + 0.125 / 4, {255, 255, 255}));
    EXPECT_TRUE(at(0.25 - 0.01, 0.55, {255, 0, 0}));

    // Both runs' frame 0: a hundred sparks over one another at the centre of the 640 x 480
    // viewport, brightest there.
    for (const std::string& name : {FrameFileName(33, 0), FrameFileName(33, 0, 2)}) {
        test::Image image = test::ReadPng(dir.path() / name);
        ASSERT_FALSE(image.empty()) << name;
        const std::uint8_t* centre = image.AtGl(320, 240);
        EXPECT_GT(centre[0] + centre[1] + centre[2], 600) << name;
        const std::uint8_t* corner = image.AtGl(10, 10);
        EXPECT_EQ(corner[0] + corner[1] + corner[2], 0) << name;
    }
}

// Without star.bmp the texture is black, not whatever memory held: additive black adds nothing.
TEST(Sparks, WithoutTheirPictureTheSparksAreDark) {
    TempFolder card, capture;
    test::RunResult result = test::RunQuillory({"--headless", "--no-sleep", "--storage-card",
                                                card.path().string(), "--demo", "33", "--capture",
                                                capture.path().string(), "--capture-frames", "0"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("star.bmp"), std::string::npos) << result.err;
    test::Image image = test::ReadPng(capture.path() / FrameFileName(33, 0));
    ASSERT_FALSE(image.empty());
    EXPECT_TRUE(
        std::all_of(image.rgb.begin(), image.rgb.end(), [](std::uint8_t v) { return v == 0; }));
}

} // namespace
