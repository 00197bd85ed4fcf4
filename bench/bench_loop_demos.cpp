// The loop demos: a whole run through the runner (virtual clock, so the 30 ms pauses cost
// nothing) against its floor, the demo's own set-up and frame functions called by a bare loop
// on the same off-screen surface with nothing around them but the present and the finish that
// makes a presented frame a drawn one. Both are measured in processor time (the rasteriser's
// threads included) from the end of the first drawn frame to the end of the last, in pairs whose
// order alternates; each demo's line gives the median ratio of its pairs, their spread, and the
// page faults of a run and of its floor.
#include "bench_launcher.h"
#include "demos/demo_index.h"
#include "render/egl_context.h"

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

std::vector<double> g_drawn; // processor seconds at the end of each drawn frame
using bench::g_window;

double ProcessSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

} // namespace

extern "C" void __real_glFinish();
extern "C" void __wrap_glFinish() {
    __real_glFinish();
    g_drawn.push_back(ProcessSeconds());
}

namespace {

struct Measure {
    double perFrame = -1; // processor seconds a frame; negative: not every frame was drawn
    long faults = 0;
};

Measure Measured(int frames, long faultsBefore) {
    Measure m;
    m.faults = MinorFaults() - faultsBefore;
    if (static_cast<int>(g_drawn.size()) == frames)
        m.perFrame = (g_drawn.back() - g_drawn.front()) / (frames - 1);
    return m;
}

// The run as the launcher makes it.
Measure Run(const Demo& demo) {
    g_drawn.clear();
    g_drawn.reserve(static_cast<std::size_t>(demo.frames) + 16);
    long faults = MinorFaults();
    demo.handler(g_window);
    return Measured(demo.frames, faults);
}

// The least any program must do for the same frames: the demo's own steps, presented and
// finished, and nothing else.
Measure Floor(const Demo& demo) {
    if (demo.prepare)
        demo.prepare();
    if (!InitEGL(g_window) || (demo.setUp && !demo.setUp(g_window)))
        return {};
    g_drawn.clear();
    g_drawn.reserve(static_cast<std::size_t>(demo.frames) + 16);
    long faults = MinorFaults();
    for (int frame = 0; frame < demo.frames; ++frame) {
        demo.frame(frame);
        SwapEGL();
        glFinish();
    }
    Measure m = Measured(demo.frames, faults);
    if (demo.afterRun)
        demo.afterRun();
    if (demo.release)
        demo.release();
    return m;
}

struct Pairs {
    std::vector<double> ratios;
    double runFrame = 0, floorFrame = 0;
    long runFaults = 0, floorFaults = 0;
};
std::map<int, Pairs> g_pairs;

const int kDemos[] = {17, 18, 20, 31, 32, 33};

void BM_RunAgainstFloor(benchmark::State& state) {
    const Demo& demo = *FindDemo(kDemos[state.range(0)]);
    Pairs& pairs = g_pairs[demo.number];
    bool floorFirst = false;
    for (auto _ : state) {
        Measure run, floor;
        if (floorFirst) {
            floor = Floor(demo);
            run = Run(demo);
        } else {
            run = Run(demo);
            floor = Floor(demo);
        }
        floorFirst = !floorFirst;
        if (run.perFrame <= 0 || floor.perFrame <= 0) {
            state.SkipWithError("not every frame was drawn");
            return;
        }
        state.SetIterationTime(run.perFrame);
        pairs.ratios.push_back(run.perFrame / floor.perFrame);
        pairs.runFrame += run.perFrame;
        pairs.floorFrame += floor.perFrame;
        pairs.runFaults += run.faults;
        pairs.floorFaults += floor.faults;
    }
    state.SetLabel("Demo" + std::to_string(demo.number));
}

} // namespace

BENCHMARK(BM_RunAgainstFloor)
    ->DenseRange(0, static_cast<int>(std::size(kDemos)) - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(6);

int main(int argc, char** argv) {
    if (int status = bench::RunBenchmarksInLauncher(argc, argv); status != 0)
        return status;
    for (auto& [number, pairs] : g_pairs) {
        std::vector<double>& r = pairs.ratios;
        if (r.empty())
            continue;
        std::sort(r.begin(), r.end());
        double n = static_cast<double>(r.size());
        double median =
            r.size() % 2 ? r[r.size() / 2] : (r[r.size() / 2 - 1] + r[r.size() / 2]) / 2;
        std::printf("Demo%02d: %.1f us a frame, floor %.1f us (processor time); ratio %.3f "
                    "(pairs %.3f-%.3f, %zu); page faults a run %.0f, floor %.0f\n",
                    number, pairs.runFrame / n * 1e6, pairs.floorFrame / n * 1e6, median, r.front(),
                    r.back(), r.size(), static_cast<double>(pairs.runFaults) / n,
                    static_cast<double>(pairs.floorFaults) / n);
    }
    return 0;
}
