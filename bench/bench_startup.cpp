// Start-up: from process start to the first presented frame of the start-up demo, off screen.
#include "platform/process.h"
#include "platform/temp_folder.h"

#include "micro_bench.h"

#include <ctime>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

// Nanoseconds on the monotonic clock, which processes on one machine share, so a reading taken
// here can be subtracted from one taken in a child. That holds only while the probe prints its
// number from the same clock in the same unit.
static long long Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

static void StartUpToFirstFrame(bench::Sample& sample) {
    TempFolder folder;
    fs::path output = folder.path() / "first-frame";
    while (sample.Next()) {
        long long start = Now();
        Process probe({QUILLORY_STARTUP_PROBE, "--headless", "--no-sleep"}, {.output = output});
        probe.Wait();
        std::ifstream in(output);
        long long firstFrame = 0;
        // An empty output, or one that doesn't start with a number, fails the extraction and ends
        // the case.
        if (!(in >> firstFrame)) {
            sample.Fail("the program presented no frame");
            return;
        }
        // The probe's own end isn't counted: 2,500,000 ns between the readings gives 0.0025 s.
        sample.SetOperationTime(static_cast<double>(firstFrame - start) / 1e9);
    }
}

int main(int argc, char** argv) {
    bench::MicroRun run = bench::ReadMicroOptions(argc, argv);
    bench::RunMicro(run, "StartUpToFirstFrame", StartUpToFirstFrame,
                    {.operations = 1, .samples = 10});
    return run.failed ? 1 : 0;
}
