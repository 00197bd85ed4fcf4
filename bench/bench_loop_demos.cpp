// The loop demos as the user runs them: `quillory --headless --no-sleep --demo N`, a whole
// process, beside its floor, the demo's own set-up and frames in a bare loop in a process of its
// own (quillory_bare_loop) with freed memory kept as the program keeps it, so that the floor is
// the GL work with its memory already in place. Goal: each at most 1.1 times its floor's CPU.
// Then Demos 28 and 33 beside the program with glibc's default memory thresholds, as it was
// before it kept freed memory; goal for Demo33: at most a quarter of that.
//   bench_loop_demos [--pairs N] [DEMO...]
#include "process_bench.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

bench::Command DemoRun(const char* program, int demo) {
    return {{program, "--headless", "--no-sleep", "--demo", std::to_string(demo)}};
}

} // namespace

int main(int argc, char** argv) {
    int pairs = bench::Pairs(argc, argv);
    std::vector<int> demos;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--pairs")
            ++i;
        else
            demos.push_back(std::atoi(argv[i]));
    }
    if (demos.empty())
        demos = {17, 18, 20, 28, 31, 32, 33};
    bool met = true;
    for (int demo : demos) {
        bench::Command floor{{QUILLORY_BARE_LOOP, std::to_string(demo)}};
        met &= bench::PrintComparison("Demo" + std::to_string(demo) +
                                          ", whole run beside its "
                                          "GL calls in a bare loop",
                                      bench::Compare(DemoRun(QUILLORY_BINARY, demo), floor, pairs),
                                      1.1);
    }
    for (int demo : demos) {
        if (demo != 28 && demo != 33)
            continue;
        met &= bench::PrintComparison(
            "Demo" + std::to_string(demo) + ", whole run beside the same with glibc's defaults",
            bench::Compare(DemoRun(QUILLORY_BINARY, demo),
                           DemoRun(QUILLORY_DEFAULT_ALLOCATOR, demo), pairs),
            demo == 33 ? 0.25 : 0);
    }
    return met ? 0 : 1;
}
