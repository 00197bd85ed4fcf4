// Timing a piece of code inside this process: a case's function is called once a sample, runs
// its operation `sample.operations` times in `while (sample.Next())`, and the clock runs from the
// first Next() to the last. Without a fixed count the operations a sample takes grow until a
// sample lasts 50 ms or more (about 100 ms). Each case prints one line: the median time per
// operation over the samples, their spread, the CPU time of this process per operation, the
// operations and samples, and the figures the case adds.
//
//   bench::MicroRun run = bench::ReadMicroOptions(argc, argv);
//   bench::RunMicro(run, "Decode", [&](bench::Sample& sample) {
//       while (sample.Next())
//           bench::KeepAlive(Decode(bytes));
//   });
//   return run.failed ? 1 : 0;
//
// Link `quillory_micro_bench`. Its main takes `--filter TEXT` (only the cases whose name holds
// the text) and `--samples N`.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bench {

// Keeps the compiler from dropping the work that made `value`: it may be read here.
template <class T> inline void KeepAlive(T&& value) {
    asm volatile("" : : "g"(&value) : "memory");
}

struct MicroRun {
    std::string filter;  // run only the cases whose name holds it
    int samples = 0;     // from --samples; 0 lets each case take its own count (5 by default)
    bool failed = false; // a case failed
    bool headerShown = false;
};

// Reads --filter TEXT and --samples N. `others` are the options this program reads itself, each
// with a value (like "--pairs"). Anything else prints the usage and exits with status 2.
MicroRun ReadMicroOptions(int argc, char** argv,
                          std::initializer_list<std::string_view> others = {});

// How a figure's values over the samples become the one shown.
enum class Keep { Median, Largest };

struct Sample {
    // True while operations are left; starts the clock at the first call and stops it at the last.
    bool Next();

    // The operation just run took this long, as the case measured it (a child's CPU time, the span
    // between two frames): the sample's time is then the sum of these, not the clock's.
    void SetOperationTime(double seconds);
    // The case cannot be measured; Next() returns false from now on.
    void Fail(std::string why);
    // A figure for the case's line, named with its unit ("file_KB").
    void Figure(std::string name, double value, Keep keep = Keep::Median);
    // `amount` done in this sample, shown per second of the sample's time ("MB" shows "MB/s").
    void PerSecond(std::string name, double amount);
    // Words at the end of the case's line; the last sample's are shown.
    void Label(std::string text) { label = std::move(text); }

    struct Figured {
        std::string name;
        double value = 0;
        Keep keep = Keep::Median;
    };

    long operations = 1;
    long started = 0; // operations begun
    bool running = false;
    bool manual = false; // the case gave the times
    double manualSeconds = 0;
    double wallStart = 0, cpuStart = 0, wallSeconds = 0, cpuSeconds = 0;
    std::string failure, label;
    std::vector<Figured> figures, amounts;
};

struct MicroResult {
    bool ran = false; // false when the filter left it out or it failed
    long operations = 0;
    std::vector<double> seconds;    // per operation, a sample each
    std::vector<double> cpuSeconds; // this process's CPU time per operation, a sample each
};

struct CaseShape {
    long operations = 0; // a sample's; 0 chooses it
    int samples = 0;     // when --samples does not say; 0 takes 5
};

// Whether the filter takes the case (or another step of the program) of that name.
bool Wanted(const MicroRun& run, const std::string& name);

// Runs the case unless the filter leaves it out, and prints its line.
MicroResult RunMicro(MicroRun& run, const std::string& name,
                     const std::function<void(Sample&)>& body, CaseShape shape = {});

} // namespace bench
