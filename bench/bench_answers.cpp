// The commands that answer at once, as the user runs them: --version (goal: at most 2 times an
// empty program linked with libc alone), then --help and --list beside the same floor. Each run
// is a fresh process, so the dynamic loader and every library the program loads are paid for.
//   bench_answers [--pairs N]
#include "process_bench.h"

int main(int argc, char** argv) {
    int pairs = bench::Pairs(argc, argv, 15);
    bench::Command floor{{QUILLORY_EMPTY_PROGRAM}};
    bool met =
        bench::PrintComparison("--version beside an empty program with libc alone",
                               bench::Compare({{QUILLORY_BINARY, "--version"}}, floor, pairs), 2.0);
    for (const char* answer : {"--help", "--list"})
        met &= bench::PrintComparison(std::string(answer) + " beside the same empty program",
                                      bench::Compare({{QUILLORY_BINARY, answer}}, floor, pairs));
    return met ? 0 : 1;
}
