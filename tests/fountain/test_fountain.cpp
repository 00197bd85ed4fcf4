// Demo32, the particle fountain: what it draws frame by frame, what it allocates, and what it
// prints; and the same program run twice, and without its pictures.
#include "demos/frame_name.h"
#include "demos/particle_fountain.h"
#include "platform/system.h"
#include "support/run_main.h"
#include "support/test_support.h"

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <vector>

namespace {

struct FrameRecord {
    std::vector<int> drawCounts;     // index counts of the frame's glDrawElements calls
    std::vector<GLfixed> particleYs; // y of every particle vertex in the frame's last draw
    std::vector<GLfixed> particleXs;
};

std::vector<FrameRecord> g_frames(1);
const void* g_vertexPointer = nullptr;
GLsizei g_vertexStride = 0;
std::atomic<long> g_allocations{0};
bool g_watchAllocations = false;
long g_allocationsInLateFrames = 0;

[[maybe_unused]] void CountAllocation() {
    if (g_watchAllocations)
        ++g_allocations;
}
} // namespace

#include "support/counting_new.inc"

extern "C" {
void __real_glDrawElements(GLenum, GLsizei, GLenum, const void*);
void __real_glVertexPointer(GLint, GLenum, GLsizei, const void*);
EGLBoolean __real_eglSwapBuffers(EGLDisplay, EGLSurface);

void __wrap_glVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    g_vertexPointer = pointer;
    g_vertexStride = stride;
    __real_glVertexPointer(size, type, stride, pointer);
}

void __wrap_glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    // The record is the test's own allocation, not the demo's.
    bool watching = g_watchAllocations;
    g_watchAllocations = false;
    FrameRecord& frame = g_frames.back();
    frame.drawCounts.push_back(count);
    frame.particleYs.clear();
    frame.particleXs.clear();
    const auto* base = static_cast<const unsigned char*>(g_vertexPointer);
    for (int v = 0; v < count / 6 * 4; ++v) {
        const auto* xyz = reinterpret_cast<const GLfixed*>(base + v * g_vertexStride);
        frame.particleXs.push_back(xyz[0]);
        frame.particleYs.push_back(xyz[1]);
    }
    g_watchAllocations = watching;
    __real_glDrawElements(mode, count, type, indices);
}

EGLBoolean __wrap_eglSwapBuffers(EGLDisplay display, EGLSurface surface) {
    bool watching = g_watchAllocations;
    g_watchAllocations = false;
    g_frames.emplace_back();
    g_watchAllocations = watching;
    // Frames from 300 on: every slot is in use and every GL state has been seen before.
    if (g_frames.size() == 301) {
        g_allocations = 0;
        g_watchAllocations = true;
    }
    if (g_frames.size() == 501) {
        g_watchAllocations = false;
        g_allocationsInLateFrames = g_allocations;
    }
    return __real_eglSwapBuffers(display, surface);
}
}

namespace {

TEST(Fountain, FramesFillTheSlotsFreezeTheClockAndAllocateNothing) {
    testing::internal::CaptureStdout();
    ASSERT_EQ(test::RunMain({"--headless", "--no-sleep", "--demo", "32"}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "end\\n");
    g_frames.pop_back(); // opened by the last swap
    ASSERT_EQ(g_frames.size(), 500u);

    for (int f = 0; f < 500; ++f) {
        // One birth per running frame: 65 by frame 64, none while frozen, 100 from frame 284.
        int used = f <= 64 ? f + 1 : f < 250 ? 65 : std::min(65 + (f - 249), 100);
        std::vector<int> want;
        if (used / 2 > 0)
            want.push_back(6 * (used / 2)); // the mirror image: the first half of the slots
        want.push_back(6 * used);
        ASSERT_EQ(g_frames[f].drawCounts, want) << "frame " << f;
    }

    // Frozen from 65 to 249: the heights stay, while the cloud keeps turning.
    for (int f = 66; f <= 249; ++f) {
        EXPECT_EQ(g_frames[f].particleYs, g_frames[65].particleYs) << "frame " << f;
        EXPECT_NE(g_frames[f].particleXs, g_frames[f - 1].particleXs) << "frame " << f;
    }
    EXPECT_NE(g_frames[65].particleYs, g_frames[64].particleYs);
    // From frame 250 the fountain resumes where it stopped.
    EXPECT_EQ(std::vector<GLfixed>(g_frames[250].particleYs.begin(),
                                   g_frames[250].particleYs.begin() + 65 * 4),
              g_frames[249].particleYs);
    EXPECT_NE(std::vector<GLfixed>(g_frames[251].particleYs.begin(),
                                   g_frames[251].particleYs.begin() + 65 * 4),
              g_frames[249].particleYs);

#if defined(QUILLORY_COUNT_ALLOCATIONS)
    EXPECT_EQ(g_allocationsInLateFrames, 0);
#endif
}

TEST(Fountain, ParticlesAreBornWithinTheirRangesAndFadeToBlack) {
    crt::srand(7);
    for (int n = 0; n < 200; ++n) {
        FountainParticle p;
        SpawnFountainParticle(p);
        ASSERT_GE(p.x, -65536);
        ASSERT_LE(p.x, 65536);
        ASSERT_EQ(p.y, 0);
        ASSERT_GE(p.vy, 15 * 65536);
        ASSERT_LE(p.vy, 45 * 65536);
        ASSERT_GE(p.life, 7 * 65536);
        ASSERT_LE(p.life, 9 * 65536);
        ASSERT_EQ(p.mass, 100.0f);
        ASSERT_GE(p.size, 32768);
        ASSERT_LE(p.size, 3 * 65536 + 32768);
        // Live until the end of life, colour bytes within 0 to 255 all along.
        FixedVector3 wind = {1000 * 65536, 0, 0};
        int steps = 0;
        while (!UpdateFountainParticle(p, 6553, wind)) {
            for (GLfixed c : {p.r, p.g, p.b}) {
                ASSERT_GE(c, 0);
                ASSERT_LE(c, 255 * 65536);
            }
            ASSERT_LT(++steps, 200);
        }
        EXPECT_GE(p.age, p.life);
        EXPECT_LT(p.r, 4 * 65536) << "faded to black by the end";
    }
}

TEST(Fountain, AStoppedClockMovesNothing) {
    crt::srand(3);
    FountainParticle p;
    SpawnFountainParticle(p);
    p.y = -65536; // below the floor: the bounce term applies only while the clock runs
    FountainParticle before = p;
    EXPECT_FALSE(UpdateFountainParticle(p, 0, {500 * 65536, 0, 0}));
    EXPECT_EQ(p.x, before.x);
    EXPECT_EQ(p.y, before.y);
    EXPECT_EQ(p.vy, before.vy);
    EXPECT_EQ(p.age, 0);
}

// The program as a whole, run as a user would.
TEST(FountainProgram, TwoRunsGiveTheSameFramesAndTheSceneIsLit) {
    TempFolder a, b;
    for (const auto* dir : {&a, &b}) {
        auto result = test::RunQuillory({"--headless", "--no-sleep", "--capture",
                                         dir->path().string(), "--capture-frames", "0,150,499"});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "end\\n");
    }
    for (const std::string& name :
         {FrameFileName(32, 0), FrameFileName(32, 150), FrameFileName(32, 499)}) {
        test::Image first = test::ReadPng(a.path() / name);
        test::Image second = test::ReadPng(b.path() / name);
        ASSERT_FALSE(first.empty()) << name;
        EXPECT_EQ(first.rgb, second.rgb) << name;
    }
    // Frame 499: glowing particles (near white) and the textured floor (neither black nor
    // uniform) are both on screen.
    test::Image last = test::ReadPng(a.path() / FrameFileName(32, 499));
    int bright = 0, floorLit = 0;
    for (int y = 0; y < last.height; ++y) {
        for (int x = 0; x < last.width; ++x) {
            const std::uint8_t* p = last.AtGl(x, y);
            if (p[0] > 200 && p[1] > 100)
                ++bright;
            if (y < last.height / 3 && p[0] + p[1] + p[2] > 30)
                ++floorLit;
        }
    }
    EXPECT_GT(bright, 100);
    EXPECT_GT(floorLit, last.width * last.height / 20);
}

TEST(FountainProgram, RunsToTheEndWithoutItsPictures) {
    // A copy of the program and its graphics module in a folder of their own, without star.bmp
    // and 002.jpg beside the program.
    TempFolder dir;
    auto copy = dir.path() / "bin" / "quillory";
    auto module = dir.path() / "lib" / "quillory" / "quillory-graphics.so";
    std::filesystem::create_directories(copy.parent_path());
    std::filesystem::create_directories(module.parent_path());
    std::filesystem::copy_file(QUILLORY_BINARY, copy);
    std::filesystem::copy_file(std::filesystem::path(QUILLORY_BINARY).parent_path() / ".." / "lib" /
                                   "quillory" / "quillory-graphics.so",
                               module);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    // Nor in the data folders, where an installed copy would otherwise stand in.
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS"})
        setenv(name, dir.path().c_str(), 1);
    TempFolder frames;
    auto result = test::RunQuillory({"--headless", "--no-sleep", "--capture",
                                     frames.path().string(), "--capture-frames", "last"},
                                    {}, copy.string());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "end\\n");
    EXPECT_TRUE(std::filesystem::exists(frames.path() / FrameFileName(32, 499)));
}

} // namespace
