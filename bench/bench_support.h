// Helpers for the benchmarks that measure a command as the user runs it: a child process, its
// CPU time and peak memory.
#pragma once

#include "platform/process.h"

#include <string>
#include <time.h>
#include <vector>

namespace bench {

struct ChildCost {
    double cpuSeconds = -1; // user and system; negative when the child did not run or failed
    long peakKilobytes = 0;
    double wallSeconds = 0; // from the spawn to the child's end
};

inline double MonotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Runs the command with standard output going to `outputFile` (/dev/null by default).
inline ChildCost RunChild(const std::vector<std::string>& args,
                          const std::string& outputFile = "/dev/null") {
    ChildCost cost;
    double start = MonotonicSeconds();
    Process child(args, {.output = outputFile});
    ProcessEnd end = child.Wait();
    if (end.status != 0)
        return cost;
    cost.wallSeconds = MonotonicSeconds() - start;
    cost.cpuSeconds = end.cpuSeconds;
    cost.peakKilobytes = end.peakKilobytes;
    return cost;
}

} // namespace bench
