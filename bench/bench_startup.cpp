// Start-up: from process start to the first presented frame of the start-up demo, off screen.
#include "platform/process.h"
#include "platform/temp_folder.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

static long long Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

static void BM_StartUpToFirstFrame(benchmark::State& state) {
    TempFolder folder;
    fs::path output = folder.path() / "first-frame";
    for (auto _ : state) {
        long long start = Now();
        Process probe({QUILLORY_STARTUP_PROBE, "--headless", "--no-sleep"}, {.output = output});
        probe.Wait();
        std::ifstream in(output);
        long long firstFrame = 0;
        if (!(in >> firstFrame)) {
            state.SkipWithError("the program presented no frame");
            return;
        }
        state.SetIterationTime(static_cast<double>(firstFrame - start) / 1e9);
    }
}
BENCHMARK(BM_StartUpToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
