// The text bitmap of Demo31, drawn cold (font configuration loaded afresh) and warm, against the
// least work of drawing the word: FreeType rendering its three glyphs from a face already open.
// Demo31's and Demo33's frames against their own GL calls issued by a bare loop on the same
// off-screen surface, each frame timed once drawn; the counter "ratio" is demo / bare loop.
#include "bench_launcher.h"
#include "demos/spark_fountain.h"
#include "demos/text_stars.h"
#include "platform/gdi.h"
#include "platform/system.h"
#include "render/egl_context.h"
#include "toolkit/image_decode.h"
#include "toolkit/projection.h"

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

static std::vector<Clock::time_point> g_finishes;
static std::vector<double> g_cpu;

// Process CPU seconds: the GL driver's threads included, and steadier than the wall clock on a
// busy machine.
static double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
using bench::g_window;

extern "C" void __real_glFinish();
extern "C" void __wrap_glFinish() {
    __real_glFinish();
    g_finishes.push_back(Clock::now());
    g_cpu.push_back(CpuSeconds());
}

// Seconds a frame between the first and the last finished frame.
static double SecondsPerFrame() {
    std::chrono::duration<double> span = g_finishes.back() - g_finishes.front();
    return span.count() / static_cast<double>(g_finishes.size() - 1);
}
static double CpuSecondsPerFrame() {
    return (g_cpu.back() - g_cpu.front()) / static_cast<double>(g_cpu.size() - 1);
}

// ---- the text bitmap ------------------------------------------------------------------------

static void BM_TextBitmapCold(benchmark::State& state) {
    for (auto _ : state) {
        ReleaseFontCache();
        void* bits = nullptr;
        HBITMAP bitmap = CreateTextStarBitmap(&bits);
        benchmark::DoNotOptimize(bits);
        DeleteObject(bitmap);
    }
}
BENCHMARK(BM_TextBitmapCold)->Unit(benchmark::kMillisecond)->Iterations(20);

static void BM_TextBitmapWarm(benchmark::State& state) {
    void* bits = nullptr;
    DeleteObject(CreateTextStarBitmap(&bits));
    for (auto _ : state) {
        HBITMAP bitmap = CreateTextStarBitmap(&bits);
        benchmark::DoNotOptimize(bits);
        DeleteObject(bitmap);
    }
}
BENCHMARK(BM_TextBitmapWarm)->Unit(benchmark::kMicrosecond);

// The floor: the three glyphs rendered by FreeType at the same em and laid into a 5-6-5 buffer.
static void BM_TextBitmapFloor(benchmark::State& state) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Tahoma:lang=ko"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* file = nullptr;
    int index = 0;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (!match || FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch ||
        FT_Init_FreeType(&library) != 0 ||
        (FcPatternGetInteger(match, FC_INDEX, 0, &index),
         FT_New_Face(library, reinterpret_cast<const char*>(file), index, &face) != 0)) {
        state.SkipWithError("no face");
        return;
    }
    std::vector<std::uint16_t> pixels(128 * 128);
    for (auto _ : state) {
        std::fill(pixels.begin(), pixels.end(), 0);
        FT_Set_Pixel_Sizes(face, 0, 26);
        int pen = 0, baseline = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
        for (int i = 0; i < 3; ++i) {
            FT_Load_Char(face, kTextStarWord[i], FT_LOAD_RENDER);
            const FT_Bitmap& glyph = face->glyph->bitmap;
            int left = pen + face->glyph->bitmap_left, top = baseline - face->glyph->bitmap_top;
            for (unsigned y = 0; y < glyph.rows; ++y)
                for (unsigned x = 0; x < glyph.width; ++x) {
                    unsigned v = glyph.buffer[y * glyph.pitch + x];
                    int px = left + static_cast<int>(x), py = top + static_cast<int>(y);
                    if (v && px >= 0 && px < 128 && py >= 0 && py < 128)
                        pixels[py * 128 + px] = static_cast<std::uint16_t>(
                            ((v >> 3) << 11) | ((v >> 2) << 5) | (v >> 3));
                }
            pen += static_cast<int>((face->glyph->advance.x + 32) >> 6);
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    FcPatternDestroy(match);
    FcPatternDestroy(pattern);
}
BENCHMARK(BM_TextBitmapFloor)->Unit(benchmark::kMicrosecond);

// ---- Demo31's frame -------------------------------------------------------------------------

// The demo's GL calls, with its arithmetic, and nothing else: no platform between frames.
static void BareTextStars(int frames, float spin) {
    static const GLfloat vertices[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    static const GLfloat coords[] = {0, 0, 1, 0, 1, 1, 0, 1};
    static const GLubyte indices[] = {1, 2, 0, 3};
    void* bits = nullptr;
    HBITMAP bitmap = CreateTextStarBitmap(&bits);
    InitEGL(g_window);
    glClearColorx(0, 0, 0, 0);
    glShadeModel(GL_FLAT);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClearDepthx(65536);
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    SetPerspective(45.0f, 1.3333334f, 1.0f, 300.0f);
    glMatrixMode(GL_MODELVIEW);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 128, 128, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, bits);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    TextStar stars[20];
    for (int i = 0; i < 20; ++i)
        stars[i] = {crt::rand() % 256, crt::rand() % 256, crt::rand() % 256,
                    static_cast<float>(i) * 0.05f * 5.0f, 0.0f};
    glEnable(GL_TEXTURE_2D);
    for (int frame = 0; frame < frames; ++frame) {
        glVertexPointer(3, GL_FLOAT, 0, vertices);
        glTexCoordPointer(2, GL_FLOAT, 0, coords);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glBindTexture(GL_TEXTURE_2D, texture);
        glLoadIdentity();
        for (int i = 0; i < 20; ++i) {
            TextStar& s = stars[i];
            glLoadIdentity();
            glTranslatef(0, 0, -15.0f);
            glRotatef(90.0f, 1, 0, 0);
            glRotatef(s.angle, 0, 1, 0);
            glTranslatef(s.dist, 0, 0);
            glRotatef(-s.angle, 0, 1, 0);
            glRotatef(-90.0f, 1, 0, 0);
            glRotatef(spin, 0, 0, 1);
            glColor4f(s.r * 0.003921569f, s.g * 0.003921569f, s.b * 0.003921569f, 1.0f);
            glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_BYTE, indices);
            spin += 0.01f;
            s.angle += static_cast<float>(i) * 0.05f;
            s.dist -= 0.01f;
            if (s.dist < 0.0f) {
                s.dist += 5.0f;
                s.r = crt::rand() % 256, s.g = crt::rand() % 256, s.b = crt::rand() % 256;
            }
        }
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        SwapEGL();
        glFinish();
    }
    DeleteObject(bitmap);
}

// One run of the demo, then one of the bare loop, an iteration; the time is the demo's per frame.
static void BM_TextStarsFrame(benchmark::State& state) {
    double demo = 0, bare = 0, demoCpu = 0, bareCpu = 0;
    int turn = 0;
    for (auto _ : state) {
        // Turn about, so neither side always runs on the other's leftovers.
        bool bareFirst = turn++ % 2 == 1;
        double perFrame = 0;
        // The spin turns the quads, and how far decides which tiles they cover: the bare loop
        // starts from the demo's spin.
        float spin = g_starSpin;
        for (int side = 0; side < 2; ++side) {
            g_finishes.clear();
            g_cpu.clear();
            if ((side == 0) == bareFirst) {
                BareTextStars(301, spin);
                bare += SecondsPerFrame();
                bareCpu += CpuSecondsPerFrame();
            } else {
                OnDemo31(g_window);
                perFrame = SecondsPerFrame();
                demo += perFrame;
                demoCpu += CpuSecondsPerFrame();
            }
        }
        state.SetIterationTime(perFrame);
    }
    state.counters["bare_us"] = bare / static_cast<double>(state.iterations()) * 1e6;
    state.counters["ratio"] = demo / bare;
    state.counters["cpu_ratio"] = demoCpu / bareCpu;
}
BENCHMARK(BM_TextStarsFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(6);

// ---- Demo33's frame -------------------------------------------------------------------------

static void BareSparks(int frames) {
    static const GLfloat coords[] = {1, 1, 0, 1, 1, 0, 0, 0};
    crt::srand(GetTickCount());
    InitEGL(g_window);
    CreateSharedImagingFactory();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    auto buffer = std::make_unique<unsigned char[]>(32768);
    DecodeImageToRGB565(u"\\SD Card\\star.bmp", buffer.get(), 128, 128);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 128, 128, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
                 buffer.get());
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    SetPerspective(45.0f, 1.3333334f, 1.0f, 200.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glShadeModel(GL_SMOOTH);
    glClearColor(0, 0, 0, 0);
    glClearDepthf(1.0f);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    for (int i = 0; i < 100; ++i) {
        int a = crt::rand(), b = crt::rand();
        float spread = (static_cast<float>(b % 50) - 25.0f) * 10.0f;
        InitSpark(i, (i + 1) / 8, (static_cast<float>(a % 50) - 26.0f) * 10.0f, spread, spread);
    }
    GLfloat quad[12];
    for (int frame = 0; frame < frames; ++frame) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glVertexPointer(3, GL_FLOAT, 0, quad);
        glTexCoordPointer(2, GL_FLOAT, 0, coords);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glLoadIdentity();
        for (Spark& s : g_sparks) {
            float z = s.z - 30.0f;
            glColor4f(s.r, s.g, s.b, s.life);
            const GLfloat corners[12] = {s.x + 0.5f, s.y + 0.5f, z, s.x - 0.5f, s.y + 0.5f, z,
                                         s.x + 0.5f, s.y - 0.5f, z, s.x - 0.5f, s.y - 0.5f, z};
            std::copy(corners, corners + 12, quad);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            s.x += s.xi * 0.002f, s.y += s.yi * 0.002f, s.z += s.zi * 0.002f;
            s.xi += s.xg, s.yi += s.yg, s.zi += s.zg;
            s.life -= s.fade;
            if (s.life < 0.0f) {
                int d1 = crt::rand(), d2 = crt::rand(), d3 = crt::rand();
                InitSpark(static_cast<int>(&s - g_sparks), 0,
                          (static_cast<float>(d1 % 60) - 32.0f) + 1.0f,
                          (static_cast<float>(d2 % 60) - 30.0f) + 3.0f,
                          static_cast<float>(d3 % 60) - 30.0f);
            }
        }
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        SwapEGL();
        glFinish();
    }
    glDeleteTextures(1, &texture);
    DestroyEGL();
}

static void BM_SparksFrame(benchmark::State& state) {
    double demo = 0, bare = 0, demoCpu = 0, bareCpu = 0;
    int turn = 0;
    for (auto _ : state) {
        // Turn about, so neither side always runs on the other's leftovers.
        bool bareFirst = turn++ % 2 == 1;
        double perFrame = 0;
        for (int side = 0; side < 2; ++side) {
            g_finishes.clear();
            g_cpu.clear();
            if ((side == 0) == bareFirst) {
                BareSparks(200);
                bare += SecondsPerFrame();
                bareCpu += CpuSecondsPerFrame();
            } else {
                OnDemo33(g_window);
                perFrame = SecondsPerFrame();
                demo += perFrame;
                demoCpu += CpuSecondsPerFrame();
            }
        }
        state.SetIterationTime(perFrame);
    }
    state.counters["bare_us"] = bare / static_cast<double>(state.iterations()) * 1e6;
    state.counters["ratio"] = demo / bare;
    state.counters["cpu_ratio"] = demoCpu / bareCpu;
}
BENCHMARK(BM_SparksFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(6);

int main(int argc, char** argv) {
    return bench::RunBenchmarksInLauncher(argc, argv);
}
