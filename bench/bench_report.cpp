// --report's cost: the user's command (the start-up demo's 500 frames off screen with the
// virtual clock) with the report, beside the same command without it as its floor, each run a
// process of its own. Goal: at most 1.02 times the floor's CPU.
//   bench_report [--pairs N]
#include "platform/temp_folder.h"

#include "process_bench.h"

int main(int argc, char** argv) {
    TempFolder folder;
    bench::Command without{{QUILLORY_BINARY, "--headless", "--no-sleep", "--demo", "32"}};
    bench::Command with = without;
    with.args.insert(with.args.end(), {"--report", (folder.path() / "report.json").string()});
    return bench::PrintComparison("--report beside the same run without it",
                                  bench::Compare(with, without, bench::Pairs(argc, argv, 15)), 1.02)
               ? 0
               : 1;
}
