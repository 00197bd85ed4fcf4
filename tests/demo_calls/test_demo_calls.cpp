// Demos 13 to 20 watched call by call: the wave, angles, scroll offsets and heights each frame
// hands to GL, the texture names a failed bitmap load leaves behind, and the allocations made
// while the frames run. Every wrapped call is recorded and passed on to the real library.
#include "support/bitmap_file.h"
#include "support/run_main.h"
#include "support/test_support.h"

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

struct FrameRecord {
    std::vector<GLfloat> angles;                 // every glRotatef angle, in order
    std::vector<GLfloat> lifts;                  // y of every glTranslatef
    std::vector<GLuint> textures;                // every glBindTexture name
    std::vector<std::vector<GLfloat>> rowDepths; // per 36-vertex strip: the z of its 18 columns
    std::vector<std::vector<GLfloat>> quadS;     // per textured 4-vertex draw: its four s values
    bool columnsShareDepth = true;
};

std::vector<FrameRecord> g_frames(1);
std::vector<long> g_allocationsAtSwap;
std::vector<GLuint> g_generated;
int g_generateCalls = 0;
long g_allocations = 0;
bool g_watchAllocations = false;
// When set, the address space the process may have once a context is current: its size then plus
// this many bytes. Whether it was applied.
rlim_t g_roomOnceCurrent = 0;
bool g_limitedOnceCurrent = false;

// Recording is the test's own work: its allocations are not the demo's.
struct Unwatched {
    bool saved = g_watchAllocations;
    Unwatched() { g_watchAllocations = false; }
    ~Unwatched() { g_watchAllocations = saved; }
};

[[maybe_unused]] void CountAllocation() {
    if (g_watchAllocations)
        ++g_allocations;
}
} // namespace

#include "support/counting_new.inc"

extern "C" {
void __real_glDrawArrays(GLenum, GLint, GLsizei);
void __real_glRotatef(GLfloat, GLfloat, GLfloat, GLfloat);
void __real_glTranslatef(GLfloat, GLfloat, GLfloat);
void __real_glBindTexture(GLenum, GLuint);
void __real_glGenTextures(GLsizei, GLuint*);
EGLBoolean __real_eglSwapBuffers(EGLDisplay, EGLSurface);
EGLBoolean __real_eglMakeCurrent(EGLDisplay, EGLSurface, EGLSurface, EGLContext);

void __wrap_glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    Unwatched unwatched;
    FrameRecord& frame = g_frames.back();
    void* pointer = nullptr;
    if (count == 36) {
        glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
        const auto* xyz = static_cast<const GLfloat*>(pointer) + first * 3;
        std::vector<GLfloat> depths;
        for (int k = 0; k < 18; ++k) {
            depths.push_back(xyz[k * 6 + 2]);
            frame.columnsShareDepth = frame.columnsShareDepth && xyz[k * 6 + 2] == xyz[k * 6 + 5];
        }
        frame.rowDepths.push_back(depths);
    } else if (count == 4 && glIsEnabled(GL_TEXTURE_COORD_ARRAY)) {
        glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &pointer);
        const auto* st = static_cast<const GLfloat*>(pointer);
        frame.quadS.push_back({st[0], st[2], st[4], st[6]});
    }
    __real_glDrawArrays(mode, first, count);
}

void __wrap_glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    {
        Unwatched unwatched;
        g_frames.back().angles.push_back(angle);
    }
    __real_glRotatef(angle, x, y, z);
}

void __wrap_glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    {
        Unwatched unwatched;
        g_frames.back().lifts.push_back(y);
    }
    __real_glTranslatef(x, y, z);
}

void __wrap_glBindTexture(GLenum target, GLuint texture) {
    {
        Unwatched unwatched;
        g_frames.back().textures.push_back(texture);
    }
    __real_glBindTexture(target, texture);
}

void __wrap_glGenTextures(GLsizei n, GLuint* textures) {
    __real_glGenTextures(n, textures);
    Unwatched unwatched;
    ++g_generateCalls;
    g_generated.insert(g_generated.end(), textures, textures + n);
}

EGLBoolean __wrap_eglSwapBuffers(EGLDisplay display, EGLSurface surface) {
    EGLBoolean result = __real_eglSwapBuffers(display, surface);
    g_watchAllocations = false;
    g_frames.emplace_back();
    g_allocationsAtSwap.push_back(g_allocations);
    // From the first presented frame on, the demo's frame loop runs.
    g_watchAllocations = true;
    return result;
}

// The driver is up by now, its threads started (one a core unless LP_NUM_THREADS says otherwise):
// a limit set here holds whatever the machine's size.
EGLBoolean __wrap_eglMakeCurrent(EGLDisplay display, EGLSurface draw, EGLSurface read,
                                 EGLContext context) {
    EGLBoolean result = __real_eglMakeCurrent(display, draw, read, context);
    if (g_roomOnceCurrent != 0 && context != EGL_NO_CONTEXT && result == EGL_TRUE) {
        long pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        rlimit tight{};
        getrlimit(RLIMIT_AS, &tight);
        tight.rlim_cur = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + g_roomOnceCurrent;
        g_limitedOnceCurrent = pages > 0 && setrlimit(RLIMIT_AS, &tight) == 0;
        g_roomOnceCurrent = 0;
    }
    return result;
}
}

namespace {

// Runs the demos in this process and returns the frames they presented; each record holds what
// the frame handed to GL before it was presented.
std::vector<FrameRecord> RunDemos(std::vector<std::string> args, std::string* errors = nullptr) {
    // Only this run's calls: the suite runs many in one process.
    g_frames.assign(1, FrameRecord{});
    g_allocationsAtSwap.clear();
    g_generated.clear();
    g_generateCalls = 0;
    args.insert(args.begin(), {"--headless", "--no-sleep"});
    if (errors)
        ::testing::internal::CaptureStderr();
    EXPECT_EQ(test::RunMain(args), 0);
    if (errors)
        *errors = ::testing::internal::GetCapturedStderr();
    g_watchAllocations = false;
    std::vector<FrameRecord> frames = g_frames;
    frames.pop_back(); // opened by the last swap, after the run
    return frames;
}

// Allocations made between the first and the last presented frame.
[[maybe_unused]] long AllocationsInFrameLoop() {
    return g_allocationsAtSwap.empty() ? 0 : g_allocationsAtSwap.back() - g_allocationsAtSwap[0];
}

// After n frames the profile has turned n columns towards +x, and it repeats every 18 frames.
TEST(WavingFlag, TheWaveTravelsOneColumnAFrameWithAPeriodOf18) {
    std::vector<FrameRecord> frames = RunDemos({"--demo", "17"});
    ASSERT_EQ(frames.size(), 1000u);
    const std::vector<GLfloat>& start = frames[0].rowDepths.at(0);
    for (int k = 0; k < 18; ++k)
        EXPECT_NEAR(start[k], 1.5 * std::sin(20 * k * M_PI / 180), 1e-6) << "column " << k;
    for (int n = 0; n < 1000; ++n) {
        const FrameRecord& frame = frames[n];
        ASSERT_EQ(frame.rowDepths.size(), 10u) << "frame " << n;
        ASSERT_TRUE(frame.columnsShareDepth) << "frame " << n;
        for (int k = 0; k < 18; ++k)
            ASSERT_EQ(frame.rowDepths[0][k], start[((k - n) % 18 + 18) % 18])
                << "frame " << n << ", column " << k;
        for (int row = 1; row < 10; ++row)
            ASSERT_EQ(frame.rowDepths[row], frame.rowDepths[0]) << "frame " << n;
        if (n + 18 < 1000) {
            ASSERT_EQ(frames[n + 18].rowDepths[0], frame.rowDepths[0]) << "frame " << n;
        }
        ASSERT_EQ(frame.angles, (std::vector<GLfloat>{10.0f + 2 * n, 45.0f + 3 * n}))
            << "frame " << n;
    }
    // No shorter period.
    for (int m = 1; m < 18; ++m)
        EXPECT_NE(frames[m].rowDepths[0], start) << m;
    // The last frame drew at 2008 and 3042 degrees: the run ends at 2010 and 3045.
    EXPECT_EQ(frames.back().angles, (std::vector<GLfloat>{2008, 3042}));
#if defined(QUILLORY_COUNT_ALLOCATIONS)
    EXPECT_EQ(AllocationsInFrameLoop(), 0);
#endif
}

TEST(FogCube, TurnsTwoAndThreeDegreesAFrameForAThousandFrames) {
    std::vector<FrameRecord> frames = RunDemos({"--demo", "18"});
    ASSERT_EQ(frames.size(), 1000u);
    for (int n = 0; n < 1000; ++n)
        ASSERT_EQ(frames[n].angles, (std::vector<GLfloat>{2.0f * n, 3.0f * n})) << "frame " << n;
#if defined(QUILLORY_COUNT_ALLOCATIONS)
    EXPECT_EQ(AllocationsInFrameLoop(), 0);
#endif
}

// The base layer never moves; the two upper layers slide by 0.1 a frame and start again every
// ten frames (ten single-precision steps of 0.1 just exceed 1).
TEST(LayeredTextures, TheUpperLayersScrollWithAPeriodOfTenFrames) {
    std::vector<FrameRecord> frames = RunDemos({"--demo", "19"});
    ASSERT_EQ(frames.size(), 100u);
    ASSERT_EQ(g_generated.size(), 3u);
    for (int n = 0; n < 100; ++n) {
        const FrameRecord& frame = frames[n];
        // Frame 0 also holds the loader's bindings.
        ASSERT_GE(frame.textures.size(), 3u) << "frame " << n;
        ASSERT_EQ(std::vector<GLuint>(frame.textures.end() - 3, frame.textures.end()), g_generated)
            << "frame " << n;
        ASSERT_EQ(frame.quadS.size(), 3u) << "frame " << n;
        EXPECT_EQ(frame.quadS[0], (std::vector<GLfloat>{3, 3, 0, 0})) << "frame " << n;
        GLfloat scroll = frame.quadS[1][2];
        EXPECT_NEAR(scroll, (n % 10) * 0.1, 1e-6) << "frame " << n;
        EXPECT_EQ(frame.quadS[1], (std::vector<GLfloat>{scroll + 3, scroll + 3, scroll, scroll}))
            << "frame " << n;
        EXPECT_EQ(frame.quadS[2], frame.quadS[1]) << "frame " << n;
    }
    EXPECT_EQ(frames[10].quadS[1][2], 0.0f);
#if defined(QUILLORY_COUNT_ALLOCATIONS)
    EXPECT_EQ(AllocationsInFrameLoop(), 0);
#endif
}

// The height rises by 0.02 a frame from 1.0, turns after passing 2.0 (2.02 drawn in frame 51),
// falls to 0.98 (frame 103) and rises again: a cycle of 104 frames. The mirrored and the real
// cube are drawn at the same height and angles.
TEST(StencilReflection, HeightsBobBetween098And202WithACycleOf104Frames) {
    std::vector<FrameRecord> frames = RunDemos({"--demo", "20"});
    ASSERT_EQ(frames.size(), 1000u);
    std::vector<GLfloat> heights;
    for (int n = 0; n < 1000; ++n) {
        const FrameRecord& frame = frames[n];
        // The camera's own move, then the two cubes.
        ASSERT_EQ(frame.lifts.size(), 3u) << "frame " << n;
        ASSERT_EQ(frame.lifts[0], -3.0f) << "frame " << n;
        ASSERT_EQ(frame.lifts[1], frame.lifts[2]) << "frame " << n;
        ASSERT_EQ(frame.angles, (std::vector<GLfloat>{2.0f * n, 3.0f * n, 2.0f * n, 3.0f * n}))
            << "frame " << n;
        heights.push_back(frame.lifts[1]);
    }
    EXPECT_EQ(heights[0], 1.0f);
    EXPECT_NEAR(heights[1], 1.02, 1e-6);
    EXPECT_NEAR(heights[51], 2.02, 1e-5);
    EXPECT_NEAR(heights[52], 2.0, 1e-5);
    EXPECT_NEAR(heights[103], 0.98, 1e-5);
    EXPECT_NEAR(heights[104], 1.0, 1e-5);
    for (int n = 0; n < 1000; ++n) {
        ASSERT_GT(heights[n], 0.98 - 1e-4) << "frame " << n;
        ASSERT_LT(heights[n], 2.02 + 1e-4) << "frame " << n;
        if (n + 104 < 1000) {
            ASSERT_NEAR(heights[n + 104], heights[n], 1e-3) << "frame " << n;
        }
    }
#if defined(QUILLORY_COUNT_ALLOCATIONS)
    EXPECT_EQ(AllocationsInFrameLoop(), 0);
#endif
}

// ---- bitmaps that cannot be loaded ------------------------------------------------------------

// Every flag demo shows one box and returns with no texture name generated and no frame; the
// demo run after them still presents its frame.
struct FlagFailure {
    const char* name;
    bool present; // false: no flag file at all
    const char* box;
};

void PrintTo(const FlagFailure& failure, std::ostream* out) {
    *out << failure.name;
}

class FlagFailures : public ::testing::TestWithParam<FlagFailure> {};

TEST_P(FlagFailures, ShowOneBoxEachAndGenerateNoName) {
    TempFolder card;
    if (GetParam().present) {
        test::BitmapFile notBitmap = test::BitmapFile::Plain(4, 4, 1, 2, 3);
        notBitmap.type = "PK";
        test::WriteBytes(card.path() / "saflag.bmp", notBitmap.Bytes());
    }
    std::string errors;
    std::vector<FrameRecord> frames =
        RunDemos({"--storage-card", card.path().string(), "--demo", "13", "--demo", "14", "--demo",
                  "16", "--demo", "17", "--demo", "18", "--demo", "15"},
                 &errors);
    std::string five;
    for (int i = 0; i < 5; ++i)
        five += GetParam().box;
    EXPECT_EQ(errors, five);
    EXPECT_EQ(g_generateCalls, 0);
    EXPECT_EQ(frames.size(), 1u); // Demo15's
}

INSTANTIATE_TEST_SUITE_P(
    BitmapFailures, FlagFailures,
    ::testing::Values(FlagFailure{"missing", false, "quillory: Error: Can't Find Bitmap\n"},
                      FlagFailure{"not_a_bitmap", true,
                                  "quillory: Error: Incorrect texture type\n"}),
    [](const ::testing::TestParamInfo<FlagFailure>& p) { return std::string(p.param.name); });

// The three scene names are generated before the first file is read and stay generated; the
// load stops at the first file it cannot read, so the third is never tried.
TEST(BitmapFailures, SceneTexturesStopAtTheFirstMissingFile) {
    TempFolder card;
    test::WriteBytes(card.path() / "zeus.bmp", test::BitmapFile::Plain(4, 4, 1, 2, 3).Bytes());
    std::string errors;
    std::vector<FrameRecord> frames =
        RunDemos({"--storage-card", card.path().string(), "--demo", "19"}, &errors);
    EXPECT_EQ(errors, "quillory: Error: Can't Find Bitmap\n");
    EXPECT_EQ(g_generateCalls, 1);
    EXPECT_EQ(g_generated.size(), 3u);
    EXPECT_TRUE(frames.empty());
}

// A flag whose pixels (all of them in the file) need more memory than the process may have.
// Under AddressSanitizer the sanitizer's allocator ends the process instead of failing.
TEST(BitmapFailures, ABufferThatCannotBeHadIsOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator does not fail an allocation";
#else
    TempFolder card;
    test::BitmapFile huge;
    huge.width = huge.height = 16384;
    std::vector<std::uint8_t> header = huge.Bytes();
    test::WriteBytes(card.path() / "saflag.bmp", header);
    std::filesystem::resize_file(card.path() / "saflag.bmp",
                                 header.size() + std::uintmax_t{16384} * 16384 * 3);

    rlimit saved{};
    getrlimit(RLIMIT_AS, &saved);
    // Room for the rest of the set-up, not for the 768 MB picture. Measured before the driver
    // starts, the room would have to hold its threads too, a stack and an allocator arena for
    // each core, which on a large machine is more than the picture.
    g_roomOnceCurrent = 256u << 20;
    g_limitedOnceCurrent = false;
    std::string errors;
    std::vector<FrameRecord> frames =
        RunDemos({"--storage-card", card.path().string(), "--demo", "13"}, &errors);
    setrlimit(RLIMIT_AS, &saved);
    g_roomOnceCurrent = 0;
    ASSERT_TRUE(g_limitedOnceCurrent);
    EXPECT_EQ(errors, "quillory: Error: Out of Memory\n");
    EXPECT_EQ(g_generateCalls, 0);
    EXPECT_TRUE(frames.empty());
#endif
}

} // namespace
