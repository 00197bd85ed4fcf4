// Demos 21 to 27 watched call by call on the sample storage card: the angles of the first and
// last frames, rotation counters carried from run to run (and wrapping near the limit), the
// textures uploaded and where they are bound, a stale last error before Demo27, and no
// allocation while frames run. Every wrapped call is recorded and passed on to the library.
#include "demos/demos_23_25.h"
#include "demos/demos_26_27.h"
#include "platform/find_files.h"
#include "platform/system.h"
#include "support/run_main.h"

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Rotation {
    double angle, x, y, z;
    bool fixed;
    bool operator==(const Rotation&) const = default;
};

void PrintTo(const Rotation& r, std::ostream* out) {
    *out << (r.fixed ? "glRotatex(" : "glRotatef(") << r.angle << ", " << r.x << ", " << r.y << ", "
         << r.z << ")";
}

struct Upload {
    GLuint boundName;
    std::vector<std::uint8_t> pixels; // 64 x 64 x 2 bytes
};

struct Frame {
    std::vector<Rotation> rotations;
    std::vector<GLuint> bound; // glBindTexture names, in order
    std::vector<GLfixed> envModes;
};

std::vector<Frame> g_frames(1);
std::vector<Upload> g_uploads;
std::vector<GLuint> g_generated;
GLuint g_bound = 0;

std::atomic<long> g_allocations{0};
bool g_watchAllocations = false;
// Allocations between the first and the last frame of each run of 100 frames.
std::vector<long> g_allocationsInRuns;

// The recording is the test's own allocation, not the demo's.
struct Unwatched {
    bool watching = g_watchAllocations;
    Unwatched() { g_watchAllocations = false; }
    ~Unwatched() { g_watchAllocations = watching; }
};

[[maybe_unused]] void CountAllocation() {
    if (g_watchAllocations)
        ++g_allocations;
}
} // namespace

#include "support/counting_new.inc"

extern "C" {
void __real_glRotatef(GLfloat, GLfloat, GLfloat, GLfloat);
void __real_glRotatex(GLfixed, GLfixed, GLfixed, GLfixed);
void __real_glTexImage2D(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                         const void*);
void __real_glBindTexture(GLenum, GLuint);
void __real_glGenTextures(GLsizei, GLuint*);
void __real_glTexEnvx(GLenum, GLenum, GLfixed);
EGLBoolean __real_eglSwapBuffers(EGLDisplay, EGLSurface);
void __real_glDrawArrays(GLenum, GLint, GLsizei);
void __real_glDrawElements(GLenum, GLsizei, GLenum, const void*);
void __real_glClear(GLbitfield);

void __wrap_glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    Unwatched quiet;
    g_frames.back().rotations.push_back({angle, x, y, z, false});
    __real_glRotatef(angle, x, y, z);
}
void __wrap_glRotatex(GLfixed angle, GLfixed x, GLfixed y, GLfixed z) {
    Unwatched quiet;
    g_frames.back().rotations.push_back({double(angle), double(x), double(y), double(z), true});
    __real_glRotatex(angle, x, y, z);
}
void __wrap_glTexImage2D(GLenum target, GLint level, GLint internal, GLsizei width, GLsizei height,
                         GLint border, GLenum format, GLenum type, const void* pixels) {
    Unwatched quiet;
    Upload upload{g_bound, {}};
    if (pixels != nullptr && width == 64 && height == 64) {
        const auto* bytes = static_cast<const std::uint8_t*>(pixels);
        upload.pixels.assign(bytes, bytes + 64 * 64 * 2);
    }
    g_uploads.push_back(std::move(upload));
    __real_glTexImage2D(target, level, internal, width, height, border, format, type, pixels);
}
void __wrap_glBindTexture(GLenum target, GLuint name) {
    Unwatched quiet;
    g_bound = name;
    g_frames.back().bound.push_back(name);
    __real_glBindTexture(target, name);
}
void __wrap_glGenTextures(GLsizei count, GLuint* names) {
    Unwatched quiet;
    __real_glGenTextures(count, names);
    g_generated.assign(names, names + count);
}
void __wrap_glTexEnvx(GLenum target, GLenum name, GLfixed value) {
    Unwatched quiet;
    if (name == GL_TEXTURE_ENV_MODE)
        g_frames.back().envModes.push_back(value);
    __real_glTexEnvx(target, name, value);
}
// The driver compiles its shaders when it first draws a new state, with allocations of its own:
// allocations are counted outside the drawing calls.
void __wrap_glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    Unwatched quiet;
    __real_glDrawArrays(mode, first, count);
}
void __wrap_glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    Unwatched quiet;
    __real_glDrawElements(mode, count, type, indices);
}
void __wrap_glClear(GLbitfield mask) {
    Unwatched quiet;
    __real_glClear(mask);
}
EGLBoolean __wrap_eglSwapBuffers(EGLDisplay display, EGLSurface surface) {
    bool watching = g_watchAllocations;
    g_watchAllocations = false;
    EGLBoolean result = __real_eglSwapBuffers(display, surface);
    g_frames.emplace_back();
    // Every run has 100 frames: count from its first presented frame to its last.
    std::size_t presented = g_frames.size() - 1;
    if (presented % 100 == 1) {
        g_allocations = 0;
        watching = true;
    } else if (presented % 100 == 0) {
        g_allocationsInRuns.push_back(g_allocations);
        watching = false;
    }
    g_watchAllocations = watching;
    return result;
}
}

namespace {

void Reset() {
    g_frames.assign(1, Frame{});
    g_uploads.clear();
    g_generated.clear();
    g_allocationsInRuns.clear();
}

// Presented frames, the one opened by the last presentation left out.
std::vector<Frame> Presented() {
    return std::vector<Frame>(g_frames.begin(), g_frames.end() - 1);
}

std::vector<std::string> DemoArgs(const std::vector<int>& demos) {
    std::vector<std::string> args = {"--headless", "--no-sleep"};
    for (int demo : demos)
        args.insert(args.end(), {"--demo", std::to_string(demo)});
    return args;
}

// The counter's 16.16 degrees as the hardware forms them: sum and shift wrapping at 32 bits.
GLfixed FixedDegrees(std::int64_t counter) {
    return static_cast<GLfixed>(static_cast<std::uint32_t>(counter) << 16);
}

Rotation AboutY(GLfixed angle) {
    return {double(angle), 0, 65536, 0, true};
}
const Rotation kTilt = {double(0x2D0000), 65536, 0, 0, true};

// Every demo in one process, Demo24 twice: the float demos start from their fixed angles each
// run, the fixed-point ones carry their counters on, and no frame allocates.
TEST(DemoCalls, AnglesOfFirstAndLastFramesAndCountersCarriedOn) {
    Reset();
    // As at start-up: the counters live as long as the process, and other tests' runs turn them.
    g_demo23Angle = g_demo24Angle = g_demo25Angle = g_demo26Angle = g_demo27Angle = 0;
    std::vector<int> demos = {21, 22, 23, 24, 25, 26, 27, 24, 21};
    ASSERT_EQ(test::RunMain(DemoArgs(demos)), 0);
    std::vector<Frame> frames = Presented();
    ASSERT_EQ(frames.size(), demos.size() * 100);

    auto first = [&](int run) { return frames[run * 100].rotations; };
    auto last = [&](int run) { return frames[run * 100 + 99].rotations; };
    using R = std::vector<Rotation>;
    // Float demos: angles in degrees, never wrapped, and not carried from run to run.
    EXPECT_EQ(first(0), (R{{0, 1, 0, 0, false}, {0, 0, 1, 0, false}}));
    EXPECT_EQ(last(0), (R{{990, 1, 0, 0, false}, {1980, 0, 1, 0, false}}));
    EXPECT_EQ(first(1), (R{{30, 1, 0, 0, false}, {60, 0, 1, 0, false}}));
    EXPECT_EQ(last(1), (R{{1020, 1, 0, 0, false}, {2040, 0, 1, 0, false}}));
    EXPECT_EQ(first(8), first(0));
    EXPECT_EQ(last(8), last(0));
    // Fixed-point demos: frame k of a run turns by s + 11 k degrees.
    EXPECT_EQ(first(2), R{AboutY(0)});
    EXPECT_EQ(frames[201].rotations, R{AboutY(FixedDegrees(11))});
    EXPECT_EQ(last(2), R{AboutY(FixedDegrees(1089))});
    EXPECT_EQ(first(4), R{AboutY(0)});
    EXPECT_EQ(last(4), R{AboutY(FixedDegrees(1089))});
    for (int run : {3, 5, 6}) {
        EXPECT_EQ(first(run), (R{kTilt, AboutY(0)})) << "run " << run;
        EXPECT_EQ(last(run), (R{kTilt, AboutY(FixedDegrees(1089))})) << "run " << run;
    }
    // Demo24's second run starts where the first stopped: 20 degrees past three whole turns.
    EXPECT_EQ(first(7), (R{kTilt, AboutY(FixedDegrees(1100))}));
    EXPECT_EQ(last(7), (R{kTilt, AboutY(FixedDegrees(2189))}));
    EXPECT_EQ(g_demo23Angle, 1100);
    EXPECT_EQ(g_demo24Angle, 2200);
    EXPECT_EQ(g_demo25Angle, 1100);
    EXPECT_EQ(g_demo26Angle, 1100);
    EXPECT_EQ(g_demo27Angle, 1100);

#if defined(QUILLORY_COUNT_ALLOCATIONS)
    EXPECT_EQ(g_allocationsInRuns, std::vector<long>(demos.size(), 0));
#endif
}

// Near the top of the 32-bit range the counter and its shift wrap as the hardware's would (the
// sanitizer build stops at any undefined overflow), and the cube keeps being drawn: from 32760
// the shift overflows, from 500 below the largest counter the counter itself does too.
class CounterNearTheLimit : public ::testing::TestWithParam<std::int64_t> {};

TEST_P(CounterNearTheLimit, WrapsAsTheHardwareWould) {
    const std::int64_t start = GetParam();
    Reset();
    g_demo24Angle = static_cast<GLint>(start);
    ASSERT_EQ(test::RunMain(DemoArgs({24})), 0);
    std::vector<Frame> frames = Presented();
    ASSERT_EQ(frames.size(), 100u);
    for (int k = 0; k < 100; ++k)
        ASSERT_EQ(frames[k].rotations,
                  (std::vector<Rotation>{kTilt, AboutY(FixedDegrees(start + 11 * k))}))
            << "frame " << k;
    EXPECT_EQ(g_demo24Angle,
              static_cast<GLint>(static_cast<std::uint32_t>(start) + std::uint32_t{1100}));
}

INSTANTIATE_TEST_SUITE_P(DemoCalls, CounterNearTheLimit,
                         ::testing::Values(32760, std::numeric_limits<GLint>::max() - 500));

// Demo21's canvas and Demo22's bitmap give the cube the same 64 x 64 picture. Demo27 uploads
// 001.jpg to the 91st of its 100 names and 002.jpg to the 2nd, and every frame binds them on
// units 0 and 1 in that order, the second added.
TEST(DemoCalls, TexturesUploadedAndBound) {
    Reset();
    ASSERT_EQ(test::RunMain(DemoArgs({21, 22, 27})), 0);
    ASSERT_EQ(g_uploads.size(), 4u);
    ASSERT_EQ(g_uploads[0].pixels.size(), 8192u);
    EXPECT_EQ(g_uploads[0].pixels, g_uploads[1].pixels);
    EXPECT_NE(std::count(g_uploads[0].pixels.begin(), g_uploads[0].pixels.end(), 0), 8192);

    ASSERT_EQ(g_generated.size(), 100u);
    EXPECT_EQ(g_uploads[2].boundName, g_generated[90]);
    EXPECT_EQ(g_uploads[3].boundName, g_generated[1]);
    EXPECT_EQ(g_uploads[2].pixels, g_uploads[0].pixels);
    EXPECT_NE(g_uploads[3].pixels, g_uploads[2].pixels);
    std::vector<Frame> frames = Presented();
    ASSERT_EQ(frames.size(), 300u);
    for (int f = 201; f < 300; ++f) {
        EXPECT_EQ(frames[f].bound, (std::vector<GLuint>{g_generated[90], g_generated[1]})) << f;
        EXPECT_EQ(frames[f].envModes, std::vector<GLfixed>{GL_ADD}) << f;
    }
}

// A failure long before, here the end of a folder scan, does not keep Demo27 from drawing.
TEST(DemoCalls, StaleLastErrorDoesNotStopDemo27) {
    Reset();
    SetLastError(ERROR_NO_MORE_FILES);
    ASSERT_EQ(test::RunMain(DemoArgs({27})), 0);
    EXPECT_EQ(Presented().size(), 100u);
    EXPECT_EQ(g_uploads.size(), 2u);
}

} // namespace
