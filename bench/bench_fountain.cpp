// Demo32's frame cost with the virtual clock, against an empty frame (clear and present) on the
// same off-screen surface. Both run on a launcher dialog's window.
#include "bench_launcher.h"
#include "demos/particle_fountain.h"
#include "micro_bench.h"
#include "platform/system.h"
#include "render/egl_context.h"

#include <EGL/egl.h>
#include <GLES/gl.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

static std::vector<std::chrono::steady_clock::time_point> g_swaps;
using bench::g_window;

extern "C" EGLBoolean __real_eglSwapBuffers(EGLDisplay, EGLSurface);
extern "C" EGLBoolean __wrap_eglSwapBuffers(EGLDisplay display, EGLSurface surface) {
    EGLBoolean result = __real_eglSwapBuffers(display, surface);
    g_swaps.push_back(std::chrono::steady_clock::now());
    return result;
}

// One whole run of the demo an operation, timed from its first presented frame to its last:
// the reported time is per frame, set-up excluded. Off screen every presented frame is finished
// before the next begins, so the span covers 499 drawn frames, not queued ones.
static void FountainFrame(bench::Sample& sample) {
    while (sample.Next()) {
        g_swaps.clear();
        g_swaps.reserve(600);
        // The demo's console line would land in the middle of the report.
        std::fflush(stdout);
        int saved = dup(1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        OnDemo32(g_window);
        std::fflush(stdout);
        dup2(saved, 1);
        close(null);
        close(saved);
        if (g_swaps.size() != 500) {
            sample.Fail("the demo did not present 500 frames");
            return;
        }
        std::chrono::duration<double> span = g_swaps.back() - g_swaps.front();
        sample.SetOperationTime(span.count() / 499.0);
    }
}

static void EmptyFrame(bench::Sample& sample) {
    if (!InitEGL(g_window)) {
        sample.Fail("EGL");
        return;
    }
    while (sample.Next()) {
        glViewport(0, 0, 800, 480);
        glClearColorx(0, 0, 0, 65536);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SwapEGL();
        // Drawn, as the demo's frames are.
        glFinish();
    }
}
int main(int argc, char** argv) {
    bench::MicroRun run = bench::ReadMicroOptions(argc, argv);
    int status = bench::RunInLauncher([&run] {
        bench::RunMicro(run, "FountainFrame", FountainFrame, {.operations = 1});
        bench::RunMicro(run, "EmptyFrame", EmptyFrame);
    });
    return status != 0 || run.failed ? 1 : 0;
}
