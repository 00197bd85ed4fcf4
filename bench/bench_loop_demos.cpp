// The loop demos 17 to 20: the frame cost of a whole run through the launcher (virtual clock, so
// the 30 ms pauses cost nothing) against the floor, the same GL calls issued by a bare loop on
// the same off-screen surface, with nothing around them but the present and the finish that
// makes a presented frame a drawn one. Both are timed from the end of the first drawn frame to the
// end of the last; the ratio is printed at the end.
#include "bench_launcher.h"
#include "demos/cube_tables.h"
#include "demos/demos_16_18.h"
#include "demos/demos_19_20.h"
#include "platform/system.h"
#include "render/egl_context.h"
#include "toolkit/bitmap_texture.h"
#include "toolkit/projection.h"

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

using Clock = std::chrono::steady_clock;

static std::vector<Clock::time_point> g_drawn;
using bench::g_window;
static std::map<int, double> g_runFrame, g_floorFrame; // seconds a frame, by demo

extern "C" void __real_glFinish();
extern "C" void __wrap_glFinish() {
    __real_glFinish();
    g_drawn.push_back(Clock::now());
}

// Seconds a frame between the first and the last drawn frame, or a negative value when fewer
// than `frames` were drawn.
static double SecondsPerFrame(int frames) {
    if (static_cast<int>(g_drawn.size()) != frames)
        return -1;
    std::chrono::duration<double> span = g_drawn.back() - g_drawn.front();
    return span.count() / (frames - 1);
}

static void Present() {
    SwapEGL();
    glFinish();
}

// ---- the floors: each demo's frame as bare GL calls ------------------------------------------

static void Demo17Floor(int frames) {
    GLfloat vertices[360 * 3], texCoords[360 * 2];
    GLfloat profiles[18][18];
    for (int n = 0; n < 18; ++n)
        for (int k = 0; k < 18; ++k)
            profiles[n][k] =
                static_cast<GLfloat>(std::sin(static_cast<double>(20 * (((k - n) % 18 + 18) % 18)) *
                                              0.01745329252)) *
                1.5f;
    for (int i = 0; i < 10; ++i)
        for (int k = 0; k < 18; ++k)
            for (int lower = 0; lower < 2; ++lower) {
                int v = i * 36 + k * 2 + lower;
                vertices[v * 3] = static_cast<GLfloat>(k);
                vertices[v * 3 + 1] = static_cast<GLfloat>(lower ? i : i + 1);
                texCoords[v * 2] = static_cast<GLfloat>(k) / 18;
                texCoords[v * 2 + 1] = static_cast<GLfloat>(lower ? i : i + 1) / 10;
            }
    GLuint texture = 0;
    LoadFlagTexture(&texture);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glVertexPointer(3, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glMatrixMode(GL_PROJECTION);
    glViewport(0, 0, 640, 480);
    SetPerspective(45, 1.3333334f, 1.0f, 100.0f);
    glMatrixMode(GL_MODELVIEW);
    GLfloat ax = 10, ay = 45;
    for (int n = 0; n < frames; ++n) {
        for (int i = 0; i < 10; ++i)
            for (int k = 0; k < 36; ++k)
                vertices[(i * 36 + k) * 3 + 2] = profiles[n % 18][k / 2];
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        glTranslatef(-3, -3, -60);
        glRotatef(ax, 1, 0, 0);
        glRotatef(ay, 0, 1, 0);
        for (int i = 0; i < 10; ++i)
            glDrawArrays(GL_TRIANGLE_STRIP, i * 36, 36);
        ax += 2;
        ay += 3;
        Present();
    }
}

static void Demo18Floor(int frames) {
    static const GLfloat white[] = {1, 1, 1, 1}, grey[] = {0.5f, 0.5f, 0.5f, 1};
    GLuint texture = 0;
    LoadFlagTexture(&texture);
    glFogf(GL_FOG_MODE, static_cast<GLfloat>(GL_EXP));
    glFogfv(GL_FOG_COLOR, grey);
    glFogf(GL_FOG_DENSITY, 0.35f);
    glEnable(GL_FOG);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, white);
    glLightfv(GL_LIGHT0, GL_AMBIENT, white);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    glVertexPointer(3, GL_FLOAT, 0, g_cubeVertices);
    glTexCoordPointer(2, GL_FLOAT, 0, g_cubeTexCoords);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_CULL_FACE);
    glMatrixMode(GL_PROJECTION);
    glViewport(0, 0, 640, 480);
    SetPerspective(45, 1.3333334f, 1.0f, 100.0f);
    glMatrixMode(GL_MODELVIEW);
    GLfloat ax = 0, ay = 0;
    for (int n = 0; n < frames; ++n) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        glTranslatef(0, 0, -5);
        glRotatef(ax, 1, 0, 0);
        glRotatef(ay, 0, 1, 0);
        glScalef(2, 2, 2);
        for (int face = 0; face < 6; ++face) {
            if (face % 2 == 0)
                glColor4f(g_cubeFaceColours[face * 3], g_cubeFaceColours[face * 3 + 1],
                          g_cubeFaceColours[face * 3 + 2], 1);
            glNormal3f(g_cubeFaceNormals[face * 3], g_cubeFaceNormals[face * 3 + 1],
                       g_cubeFaceNormals[face * 3 + 2]);
            glDrawArrays(GL_TRIANGLE_STRIP, face * 4, 4);
        }
        ax += 2;
        ay += 3;
        Present();
    }
}

static void Demo19Floor(int frames) {
    static const GLfloat quad[] = {1, -1, 1, 1, -1, -1, -1, 1};
    static const GLfloat base[] = {3, 0, 3, 3, 0, 0, 0, 3};
    GLfloat scrolling[] = {3, 0, 3, 3, 0, 0, 0, 3};
    GLuint textures[3] = {};
    LoadSceneTextures(textures);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glVertexPointer(2, GL_FLOAT, 0, quad);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glMatrixMode(GL_PROJECTION);
    glViewport(0, 0, 640, 480);
    MultPerspective(45, 1.3333334f, 1.0f, 100.0f);
    glMatrixMode(GL_MODELVIEW);
    for (int n = 0; n < frames; ++n) {
        GLfloat scroll = static_cast<GLfloat>(n % 10) * 0.1f;
        scrolling[0] = scrolling[2] = scroll + 3;
        scrolling[4] = scrolling[6] = scroll;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        glTranslatef(0, 0, -2);
        glTexCoordPointer(2, GL_FLOAT, 0, base);
        glBindTexture(GL_TEXTURE_2D, textures[0]);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glEnable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glTexCoordPointer(2, GL_FLOAT, 0, scrolling);
        glBlendFunc(GL_DST_COLOR, GL_ZERO);
        glBindTexture(GL_TEXTURE_2D, textures[1]);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glBlendFunc(GL_ONE, GL_ONE);
        glBindTexture(GL_TEXTURE_2D, textures[2]);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        Present();
    }
}

static void Demo20Floor(int frames) {
    static const GLfloat floorSquare[] = {-3, 0, 3, 3, 0, 3, -3, 0, -3, 3, 0, -3};
    GLfloat colours[24 * 4];
    for (int v = 0; v < 24; ++v) {
        const GLfloat* p = &g_cubeVertices[v * 3];
        bool blue = p[0] * p[1] * p[2] > 0;
        colours[v * 4] = blue ? 0 : 1;
        colours[v * 4 + 1] = 0;
        colours[v * 4 + 2] = blue ? 1 : 0;
        colours[v * 4 + 3] = 0;
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnableClientState(GL_VERTEX_ARRAY);
    glColorPointer(4, GL_FLOAT, 0, colours);
    glEnable(GL_CULL_FACE);
    glMatrixMode(GL_PROJECTION);
    glViewport(0, 0, 640, 480);
    SetPerspective(45, 1.3333334f, 1.0f, 100.0f);
    glMatrixMode(GL_MODELVIEW);
    GLfloat ax = 0, ay = 0, h = 1;
    bool rising = true;
    auto cube = [&]() {
        glPushMatrix();
        glEnableClientState(GL_COLOR_ARRAY);
        glTranslatef(0, h, 0);
        glRotatef(ax, 1, 0, 0);
        glRotatef(ay, 0, 1, 0);
        glVertexPointer(3, GL_FLOAT, 0, g_cubeVertices);
        for (int face = 0; face < 6; ++face)
            glDrawArrays(GL_TRIANGLE_STRIP, face * 4, 4);
        glDisableClientState(GL_COLOR_ARRAY);
        glPopMatrix();
    };
    for (int n = 0; n < frames; ++n) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glLoadIdentity();
        LookAt(0, 3, 7, 0, 0, 0, 0, 1, 0);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDepthMask(GL_FALSE);
        glEnable(GL_STENCIL_TEST);
        glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
        glStencilFunc(GL_ALWAYS, 1, 1);
        glVertexPointer(3, GL_FLOAT, 0, floorSquare);
        glColor4f(1, 1, 1, 1);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glStencilFunc(GL_EQUAL, 1, 1);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glPushMatrix();
        glScalef(1, -1, 1);
        glCullFace(GL_FRONT);
        cube();
        glCullFace(GL_BACK);
        glPopMatrix();
        glDisable(GL_STENCIL_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glVertexPointer(3, GL_FLOAT, 0, floorSquare);
        glColor4f(1, 1, 1, 0.4f);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisable(GL_BLEND);
        cube();
        ax += 2;
        ay += 3;
        h += rising ? 0.02f : -0.02f;
        if (h > 2.0f)
            rising = false;
        if (h < 1.0f)
            rising = true;
        Present();
    }
}

// ---- the benchmarks ---------------------------------------------------------------------------

struct LoopDemo {
    int number;
    void (*run)(HWND);
    void (*floor)(int frames);
    int frames;
};

static const LoopDemo kLoopDemos[] = {
    {17, OnDemo17, Demo17Floor, 1000},
    {18, OnDemo18, Demo18Floor, 1000},
    {19, OnDemo19, Demo19Floor, 100},
    {20, OnDemo20, Demo20Floor, 1000},
};

static void BM_DemoRun(benchmark::State& state) {
    const LoopDemo& demo = kLoopDemos[state.range(0)];
    for (auto _ : state) {
        g_drawn.clear();
        g_drawn.reserve(1100);
        demo.run(g_window);
        double perFrame = SecondsPerFrame(demo.frames);
        if (perFrame < 0) {
            state.SkipWithError("the demo did not draw all its frames");
            return;
        }
        state.SetIterationTime(perFrame);
        g_runFrame[demo.number] += perFrame / static_cast<double>(state.max_iterations);
    }
    state.SetLabel("Demo" + std::to_string(demo.number));
}

static void BM_BareLoop(benchmark::State& state) {
    const LoopDemo& demo = kLoopDemos[state.range(0)];
    for (auto _ : state) {
        if (!InitEGL(g_window)) {
            state.SkipWithError("EGL");
            return;
        }
        g_drawn.clear();
        g_drawn.reserve(1100);
        demo.floor(demo.frames);
        // The floor's own glFinish calls are the frame ends; the loader's upload adds none.
        double perFrame = SecondsPerFrame(demo.frames);
        if (perFrame < 0) {
            state.SkipWithError("the floor did not draw all its frames");
            return;
        }
        state.SetIterationTime(perFrame);
        g_floorFrame[demo.number] += perFrame / static_cast<double>(state.max_iterations);
    }
    state.SetLabel("Demo" + std::to_string(demo.number) + " floor");
}

BENCHMARK(BM_DemoRun)
    ->DenseRange(0, 3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(3);
BENCHMARK(BM_BareLoop)
    ->DenseRange(0, 3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(3);

int main(int argc, char** argv) {
    if (int status = bench::RunBenchmarksInLauncher(argc, argv); status != 0)
        return status;
    for (const auto& [number, run] : g_runFrame)
        if (g_floorFrame.count(number) && g_floorFrame[number] > 0)
            std::printf("Demo%02d: %.1f us a frame, floor %.1f us, ratio %.3f\n", number, run * 1e6,
                        g_floorFrame[number] * 1e6, run / g_floorFrame[number]);
    return 0;
}
