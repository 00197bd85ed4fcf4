// --report's cost: the same command with and without it, each in a process of its own, taken in
// pairs one right after the other (which goes first alternates), so that a change in the
// machine's load falls on both of a pair alike. The floor is the run without the report; the
// median of the pairs' ratios should stay at most 1.02.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Cost {
    double wall = 0; // seconds
    double cpu = 0;  // user and system seconds of the process and its threads
};

double Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The user's command: the start-up demo's 500 frames off screen with the virtual clock.
bool RunCommand(bool report, Cost& cost) {
    std::vector<std::string> args = {QUILLORY_BINARY, "--headless", "--no-sleep", "--demo", "32"};
    std::string file = "/tmp/quillory-bench-report-" + std::to_string(getpid()) + ".json";
    if (report) {
        args.push_back("--report");
        args.push_back(file);
    }
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    double start = Now();
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    cost.wall = Now() - start;
    cost.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::remove(file.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_ReportCost(benchmark::State& state) {
    std::vector<double> wallRatios, cpuRatios, wallWith, wallWithout;
    int turn = 0;
    for (auto _ : state) {
        Cost with, without;
        bool reportFirst = turn++ % 2 == 0;
        for (bool report : {reportFirst, !reportFirst}) {
            if (!RunCommand(report, report ? with : without)) {
                state.SkipWithError("the program failed");
                return;
            }
        }
        wallRatios.push_back(with.wall / without.wall);
        cpuRatios.push_back(with.cpu / without.cpu);
        wallWith.push_back(with.wall);
        wallWithout.push_back(without.wall);
        state.SetIterationTime(with.wall);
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
