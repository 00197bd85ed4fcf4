// --validate's cost: the command as the user runs it (every demo in a fresh process, its frames
// captured, read back and compared with the references) against its floor, every demo's own
// set-up and frames up to the last one compared, drawn one demo after the other in a single
// process with nothing around them but the present and the finish (no process start, no
// capture, no comparison). Both sides are fresh child processes, taken in pairs whose order
// alternates; the line gives the median of the pairs' ratios (goal: at most 1.3), their spread
// and the peak memory. Then --jobs 2 against --jobs 1, paired the same way (goal: at most 0.65
// on two cores).
#include "bench_launcher.h"
#include "bench_support.h"
#include "demos/demo_index.h"
#include "micro_bench.h"
#include "platform/temp_folder.h"
#include "process_bench.h"
#include "render/egl_context.h"
#include "support/text_file.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using bench::ChildCost;
using bench::Median;

std::string g_self;

int LastComparedFrame(const Demo& demo) {
    int last = -1;
    for (int frame : demo.checkedFrames)
        last = std::max(last, frame);
    return last;
}

// In the floor's child: each demo's steps, in a fresh context, up to its last compared frame.
class FloorDialog : public CLauncherDlg {
  public:
    double seconds = -1;
    BOOL OnInitDialog() override {
        g_launchOptions.interactive = true;
        CLauncherDlg::OnInitDialog();
        HWND window = GetSafeHwnd();
        double start = bench::MonotonicSeconds();
        for (const Demo* demo : g_demos) {
            if (demo->prepare)
                demo->prepare();
            if (InitEGL(window) && (!demo->setUp || demo->setUp(window)))
                for (int frame = 0; frame <= LastComparedFrame(*demo); ++frame) {
                    demo->frame(frame);
                    SwapEGL();
                    glFinish();
                }
            if (demo->afterRun)
                demo->afterRun();
            if (demo->release)
                demo->release();
            DestroyEGL();
        }
        seconds = bench::MonotonicSeconds() - start;
        OnOK();
        return TRUE;
    }
};

int RunFloor(const char* file) {
    std::string error;
    if (!StartWindowSystem(true, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    UseVirtualClock(true);
    FloorDialog dialog;
    dialog.DoModal();
    StopWindowSystem();
    // Into a file of its own: the demos may print to standard output.
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.6f\n", dialog.seconds);
    test::WriteText(file, seconds);
    return dialog.seconds > 0 ? 0 : 1;
}

// The floor's seconds, measured inside its child; negative when it failed.
double FloorSeconds(ChildCost& cost) {
    TempFolder folder;
    std::string out = (folder.path() / "floor.txt").string();
    cost = bench::RunChild({g_self, "--floor", out});
    double seconds = -1;
    if (cost.cpuSeconds >= 0)
        std::ifstream(out) >> seconds;
    return seconds;
}

ChildCost Validate(int jobs) {
    return bench::RunChild(
        {QUILLORY_BINARY, "--validate", "--headless", "--jobs", std::to_string(jobs)});
}

void Report(const char* what, std::vector<double> ratios, double goal) {
    std::sort(ratios.begin(), ratios.end());
    double median = Median(ratios);
    std::printf("%s: ratio %.3f (pairs %.3f-%.3f, %zu); goal at most %.2f: %s\n", what, median,
                ratios.front(), ratios.back(), ratios.size(), goal,
                median <= goal ? "met" : "NOT MET");
}

// The pairs of all the samples, for the verdict once they are done.
struct AgainstFloor {
    std::vector<double> ratios, walls, floors;
    long peak = 0, floorPeak = 0;
    bool floorFirst = false;
};

void ValidateAgainstFloor(bench::Sample& sample, AgainstFloor& pairs) {
    while (sample.Next()) {
        ChildCost run, floorCost;
        double floor = -1;
        for (int side : {pairs.floorFirst ? 0 : 1, pairs.floorFirst ? 1 : 0}) {
            if (side == 0)
                floor = FloorSeconds(floorCost);
            else
                run = Validate(1);
        }
        pairs.floorFirst = !pairs.floorFirst;
        if (run.cpuSeconds < 0 || floor <= 0) {
            sample.Fail("validation or its floor failed");
            return;
        }
        sample.SetOperationTime(run.wallSeconds);
        pairs.ratios.push_back(run.wallSeconds / floor);
        pairs.walls.push_back(run.wallSeconds);
        pairs.floors.push_back(floor);
        pairs.peak = std::max(pairs.peak, run.peakKilobytes);
        pairs.floorPeak = std::max(pairs.floorPeak, floorCost.peakKilobytes);
    }
}

void PrintAgainstFloor(const AgainstFloor& pairs) {
    std::printf("--validate --jobs 1: %.2f s, floor %.2f s (medians); peak memory %ld KB, floor "
                "%ld KB\n",
                Median(pairs.walls), Median(pairs.floors), pairs.peak, pairs.floorPeak);
    Report("--validate against its floor", pairs.ratios, 1.3);
}

struct TwoAgainstOne {
    std::vector<double> ratios, one, two;
    bool twoFirst = false;
};

void TwoJobsAgainstOne(bench::Sample& sample, TwoAgainstOne& pairs) {
    while (sample.Next()) {
        ChildCost single, pair;
        for (int jobs : {pairs.twoFirst ? 2 : 1, pairs.twoFirst ? 1 : 2})
            (jobs == 1 ? single : pair) = Validate(jobs);
        pairs.twoFirst = !pairs.twoFirst;
        if (single.cpuSeconds < 0 || pair.cpuSeconds < 0) {
            sample.Fail("validation failed");
            return;
        }
        sample.SetOperationTime(pair.wallSeconds);
        pairs.ratios.push_back(pair.wallSeconds / single.wallSeconds);
        pairs.one.push_back(single.wallSeconds);
        pairs.two.push_back(pair.wallSeconds);
    }
}

void PrintTwoAgainstOne(const TwoAgainstOne& pairs) {
    std::printf("--validate --jobs 2: %.2f s, --jobs 1: %.2f s (medians)\n", Median(pairs.two),
                Median(pairs.one));
    Report("--jobs 2 against --jobs 1", pairs.ratios, 0.65);
}

} // namespace

// A pair a sample, so that --samples sets the number of pairs.
int main(int argc, char** argv) {
    std::string error;
    g_self = ThisProgramFile(error).string();
    if (argc == 3 && std::strcmp(argv[1], "--floor") == 0)
        return RunFloor(argv[2]);
    bench::MicroRun run = bench::ReadMicroOptions(argc, argv);
    AgainstFloor againstFloor;
    auto againstFloorCase = [&](bench::Sample& sample) {
        ValidateAgainstFloor(sample, againstFloor);
    };
    if (bench::RunMicro(run, "ValidateAgainstFloor", againstFloorCase, {.operations = 1}).ran)
        PrintAgainstFloor(againstFloor);
    TwoAgainstOne twoAgainstOne;
    auto twoAgainstOneCase = [&](bench::Sample& sample) {
        TwoJobsAgainstOne(sample, twoAgainstOne);
    };
    if (bench::RunMicro(run, "TwoJobsAgainstOne", twoAgainstOneCase, {.operations = 1}).ran)
        PrintTwoAgainstOne(twoAgainstOne);
    return run.failed ? 1 : 0;
}
