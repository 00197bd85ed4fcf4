// Start-up: from process start to the first presented frame of the start-up demo, off screen.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

static long long Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

static void BM_StartUpToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        std::string binary = QUILLORY_STARTUP_PROBE;
        char a1[] = "--headless", a2[] = "--no-sleep";
        char* argv[] = {binary.data(), a1, a2, nullptr};
        long long start = Now();
        pid_t pid = 0;
        int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        char text[64] = {};
        ssize_t n = spawned == 0 ? read(pipeFds[0], text, sizeof text - 1) : -1;
        close(pipeFds[0]);
        if (spawned == 0)
            waitpid(pid, nullptr, 0);
        if (n <= 0) {
            state.SkipWithError("the program presented no frame");
            return;
        }
        long long firstFrame = std::atoll(text);
        state.SetIterationTime(static_cast<double>(firstFrame - start) / 1e9);
    }
}
BENCHMARK(BM_StartUpToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
