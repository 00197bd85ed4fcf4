// --report's cost: the same command with and without it, each in a process of its own, taken in
// pairs one right after the other (which goes first alternates), so that a change in the
// machine's load falls on both of a pair alike. The floor is the run without the report; the
// median of the pairs' ratios should stay at most 1.02.
#include "platform/temp_folder.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using bench::ChildCost;
using bench::Median;

// The user's command: the start-up demo's 500 frames off screen with the virtual clock.
bool RunCommand(bool report, ChildCost& cost) {
    std::vector<std::string> args = {QUILLORY_BINARY, "--headless", "--no-sleep", "--demo", "32"};
    TempFolder folder;
    if (report) {
        args.push_back("--report");
        args.push_back((folder.path() / "report.json").string());
    }
    cost = bench::RunChild(args);
    return cost.cpuSeconds >= 0;
}

void BM_ReportCost(benchmark::State& state) {
    std::vector<double> wallRatios, cpuRatios, wallWith, wallWithout;
    int turn = 0;
    for (auto _ : state) {
        ChildCost with, without;
        bool reportFirst = turn++ % 2 == 0;
        for (bool report : {reportFirst, !reportFirst}) {
            if (!RunCommand(report, report ? with : without)) {
                state.SkipWithError("the program failed");
                return;
            }
        }
        wallRatios.push_back(with.wallSeconds / without.wallSeconds);
        cpuRatios.push_back(with.cpuSeconds / without.cpuSeconds);
        wallWith.push_back(with.wallSeconds);
        wallWithout.push_back(without.wallSeconds);
        state.SetIterationTime(with.wallSeconds);
    }
    double wallRatio = Median(wallRatios), cpuRatio = Median(cpuRatios);
    state.counters["with_s"] = Median(wallWith);
    state.counters["without_s"] = Median(wallWithout);
    state.counters["wall_ratio"] = wallRatio;
    state.counters["cpu_ratio"] = cpuRatio;
    std::printf("--report: %.3f s against %.3f s without (medians); ratio of pairs: wall %.4f, "
                "cpu %.4f (%s)\n",
                Median(wallWith), Median(wallWithout), wallRatio, cpuRatio,
                wallRatio <= 1.02 ? "within 1.02" : "OVER 1.02");
}

} // namespace

BENCHMARK(BM_ReportCost)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

BENCHMARK_MAIN();
