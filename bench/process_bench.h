// Benchmarks of a command as the user runs it. Each run is a fresh child (fork and exec), so
// start-up, the dynamic loader and the allocator's first pages are all paid as the user pays
// them; its CPU time (user + system), minor page faults and peak memory come from wait4, and so
// include every process it waited for.
//
// A program is measured beside its floor, the least any program must do for the same result,
// in pairs taken one right after the other, which goes first alternating, so that a change in
// the machine's load falls on both of a pair alike. The verdict is the median of the pairs'
// CPU ratios, with their spread.
//
//   bench::Command program{{QUILLORY_BINARY, "--scan", tree}};
//   bench::Command floor{{"find", tree, "-type", "f"}};
//   bench::Comparison c = bench::Compare(program, floor, bench::Pairs(argc, argv));
//   bench::PrintComparison("--scan of 10,000 files", c, 1.2);
//
// Link `quillory_process_bench`. A benchmark's main takes `--pairs N` (at least 5).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace bench {

struct Command {
    Command(std::vector<std::string> arguments) : args(std::move(arguments)) {}

    std::vector<std::string> args;        // args[0] is looked for in PATH when it has no slash
    std::vector<std::string> environment; // "NAME=value" set over the inherited environment
    std::string output = "/dev/null";     // standard output; standard error is this process's
    std::string input = "/dev/null";
};

struct Cost {
    bool ok = false;   // ran and exited with status 0
    double cpu = 0;    // user + system seconds
    double user = 0;   // seconds
    double system = 0; // seconds
    double wall = 0;   // seconds from fork to reaping
    long minorFaults = 0;
    long majorFaults = 0;
    long peakKilobytes = 0; // the largest resident set among the process and those it waited for
};

// Runs the command once; `ok` false when it could not run, was killed or exited non-zero (the
// reason on standard error).
Cost Measure(const Command& command);

struct Comparison {
    bool ok = false;                // every run of both succeeded
    std::vector<Cost> program;      // pair i's program run
    std::vector<Cost> floor;        // pair i's floor run
    std::vector<double> cpuRatios;  // program CPU / floor CPU, pair by pair
    std::vector<double> wallRatios; // the same for wall time
};

// `pairs` pairs (at least 5 are taken); an untimed run of each first, so that both find the
// files they read in the page cache. Stops at the first failed run.
Comparison Compare(const Command& program, const Command& floor, int pairs);

// The median of the values; 0 for none.
double Median(std::vector<double> values);
// The median cost of the runs, field by field.
Cost MedianCost(const std::vector<Cost>& runs);

// What a goal is set on: CPU time, or wall time where the program's work overlaps on another core.
enum class By { Cpu, Wall };

// Program, floor, ratio and faults, with the spread of the ratios and, for a goal above 0,
// whether the median ratio (of CPU or wall time) is within it. Returns whether the goal is met
// (true without a goal, false when a run failed).
bool PrintComparison(const std::string& name, const Comparison& comparison, double goal = 0,
                     By by = By::Cpu);
// One line for a single command's runs (median CPU, wall, faults, peak memory).
void PrintCost(const std::string& name, const std::vector<Cost>& runs);

// The number of pairs the command line asks for with `--pairs N`, else `fallback`; never fewer
// than 5.
int Pairs(int argc, char** argv, int fallback = 5);

} // namespace bench
