/*
 * Drives each case through a fresh Sample per pass: the case's loop over Next() starts and stops
 * the clocks, and RunMicro then rejects the sample, repeats it with more operations or keeps it.
 * The kept samples become per-operation times, which PrintLine reduces to medians for one line of
 * output. One MicroRun goes through all the cases of a program, carrying the options in and the
 * failure out, so main can turn it into the exit status.
 */
#include "micro_bench.h"
#include "process_bench.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace bench {

namespace {

// Used when neither --samples nor the case's shape gives a count. An odd count makes the median a
// measured value, not the mean of two.
constexpr int kDefaultSamples = 5;
// A chosen count makes a sample last at least the first, aiming at the second.
constexpr double kShortestSample = 0.05;
constexpr double kAimedSample = 0.1;

// Only differences between two readings of the same clock are used. The process clock counts the
// CPU time of all this process's threads but not that of its children.
double Seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Exits with status 2 and never returns, so callers need no return of their own after it.
[[noreturn]] void Usage(const char* program, const std::string& problem,
                        std::initializer_list<std::string_view> others) {
    std::string name = std::filesystem::path(program).filename().string();
    std::fprintf(stderr, "%s: %s\nusage: %s [--filter TEXT] [--samples N]", name.c_str(),
                 problem.c_str(), name.c_str());
    // A string_view need not end in a null byte, so its length is passed along.
    for (std::string_view other : others)
        std::fprintf(stderr, " [%.*s N]", static_cast<int>(other.size()), other.data());
    std::fprintf(stderr, "\n");
    std::exit(2);
}

// Does nothing once the clock is stopped. Next(), Fail() and RunMicro may all call it for one
// sample, and a second reading would add time spent after the last operation.
void Stop(Sample& sample) {
    if (!sample.running)
        return;
    sample.wallSeconds = Seconds(CLOCK_MONOTONIC) - sample.wallStart;
    sample.cpuSeconds = Seconds(CLOCK_PROCESS_CPUTIME_ID) - sample.cpuStart;
    sample.running = false;
}

// The time the sample's operations took: the case's own when it gave them.
double Taken(const Sample& sample) {
    return sample.manual ? sample.manualSeconds : sample.wallSeconds;
}

// The unit for times around `seconds`, and how many of it make a second.
std::pair<const char*, double> UnitFor(double seconds) {
    // A median of 0.00025 s is below 1e-3 but not below 1e-6, so it is scaled by 1e6 and shown as
    // 250.0 us.
    if (seconds < 1e-6)
        return {"ns", 1e9};
    if (seconds < 1e-3)
        return {"us", 1e6};
    if (seconds < 1)
        return {"ms", 1e3};
    return {"s", 1};
}

// Four figures or so, without an exponent.
std::string Number(double value) {
    char text[32];
    double size = value < 0 ? -value : value;
    // Chosen by magnitude, so a negative value gets the same digits as its positive twin: 1234.6
    // gives 1235, 12.346 gives 12.35 and 0 gives 0.000.
    const char* format = size >= 1000                ? "%.0f"
                         : size >= 100               ? "%.1f"
                         : size >= 10                ? "%.2f"
                         : size >= 0.01 || size == 0 ? "%.3f"
                                                     : "%.3g";
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The column widths must match those in PrintLine, or the headings no longer stand over their
// values.
void PrintHeader() {
    std::printf("%-34s %10s %20s %10s %14s  figures\n", "case", "time/op", "spread (min-max)",
                "cpu/op", "ops x samples");
}

// Needs at least one sample, since it reads the last one and the smallest and largest times.
// RunMicro ensures this: its wanted count is at least 1.
void PrintLine(const std::string& name, const std::vector<Sample>& samples,
               const MicroResult& result) {
    double median = Median(result.seconds);
    // The median picks the unit for the spread as well, so the three numbers compare directly: a
    // median of 0.0009 s and a highest of 0.0012 s print as 900.0 us and 1200 us.
    auto [unit, scale] = UnitFor(median);
    auto [low, high] = std::minmax_element(result.seconds.begin(), result.seconds.end());
    std::string time = Number(median * scale) + " " + unit;
    std::string spread = Number(*low * scale) + "-" + Number(*high * scale) + " " + unit;
    // Where the case timed its operations itself (a child, a frame) this process's CPU time
    // says nothing about them.
    std::string cpu = "-";
    if (!samples.back().manual) {
        double cpuMedian = Median(result.cpuSeconds);
        auto [cpuUnit, cpuScale] = UnitFor(cpuMedian);
        cpu = Number(cpuMedian * cpuScale) + " " + cpuUnit;
    }
    std::string count = std::to_string(result.operations) + " x " + std::to_string(samples.size());
    std::printf("%-34s %10s %20s %10s %14s", name.c_str(), time.c_str(), spread.c_str(),
                cpu.c_str(), count.c_str());

    // The figures in the order the case first gave them, each over every sample that has it.
    std::vector<std::string> names;
    for (const Sample& sample : samples)
        for (const Sample::Figured& figure : sample.figures)
            if (std::find(names.begin(), names.end(), figure.name) == names.end())
                names.push_back(figure.name);
    std::printf(names.empty() ? "" : " ");
    for (const std::string& figureName : names) {
        // Never left empty, as the names came from these same samples. A sample that gave a figure
        // twice adds both values, and the last one's Keep decides how they are combined.
        std::vector<double> values;
        Keep keep = Keep::Median;
        for (const Sample& sample : samples)
            for (const Sample::Figured& figure : sample.figures)
                if (figure.name == figureName) {
                    values.push_back(figure.value);
                    keep = figure.keep;
                }
        double shown = keep == Keep::Largest ? *std::max_element(values.begin(), values.end())
                                             : Median(values);
        std::printf(" %s=%s", figureName.c_str(), Number(shown).c_str());
    }
    if (!samples.back().label.empty())
        std::printf("  %s", samples.back().label.c_str());
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

// The options in `others` are only checked and stepped over with their values; the program has to
// read them from argv itself. When an option is repeated, the last value counts.
MicroRun ReadMicroOptions(int argc, char** argv, std::initializer_list<std::string_view> others) {
    MicroRun run;
    for (int i = 1; i < argc; ++i) {
        std::string_view option = argv[i];
        bool known = option == "--filter" || option == "--samples" ||
                     std::find(others.begin(), others.end(), option) != others.end();
        if (!known)
            Usage(argv[0], "unknown option '" + std::string(option) + "'", others);
        if (i + 1 == argc)
            Usage(argv[0], std::string(option) + " needs a value", others);
        const char* value = argv[++i];
        if (option == "--filter") {
            run.filter = value;
        } else if (option == "--samples") {
            char* end = nullptr;
            // strtol sets errno on overflow but does not clear it, so an older error would make a
            // good count look bad.
            errno = 0;
            long samples = std::strtol(value, &end, 10);
            // "12x" leaves `end` at the x. An empty value leaves `end` on its null byte, which
            // looks like a full parse, hence the separate test of the first character.
            if (*value == '\0' || *end != '\0' || errno != 0 || samples < 1 || samples > 10000)
                Usage(argv[0],
                      "--samples takes a count from 1 to 10000, not '" + std::string(value) + "'",
                      others);
            run.samples = static_cast<int>(samples);
        }
    }
    return run;
}

// With 3 operations the first three calls return true and the fourth stops the clock, so the third
// operation's work is still inside the measured time.
bool Sample::Next() {
    // After a Fail() before the first operation the clock is not started at all.
    if (started == 0 && !running && failure.empty()) {
        running = true;
        wallStart = Seconds(CLOCK_MONOTONIC);
        cpuStart = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    }
    if (!failure.empty() || started == operations) {
        Stop(*this);
        return false;
    }
    ++started;
    return true;
}

// One call switches the whole sample to the given times, so an operation the case does not report
// adds nothing to the sum.
void Sample::SetOperationTime(double seconds) {
    manual = true;
    manualSeconds += seconds;
}

// A non-empty `failure` is what marks the sample as failed, so `why` must hold some text.
void Sample::Fail(std::string why) {
    Stop(*this);
    failure = std::move(why);
}

void Sample::Figure(std::string name, double value, Keep keep) {
    figures.push_back({std::move(name), value, keep});
}

// Kept apart until RunMicro knows the sample's time. Amounts of the same name are not added up;
// each becomes a rate of its own.
void Sample::PerSecond(std::string name, double amount) {
    amounts.push_back({std::move(name), amount, Keep::Median});
}

bool Wanted(const MicroRun& run, const std::string& name) {
    // An empty filter is found at position 0 of any name, so it takes every case.
    return name.find(run.filter) != std::string::npos;
}

MicroResult RunMicro(MicroRun& run, const std::string& name,
                     const std::function<void(Sample&)>& body, CaseShape shape) {
    MicroResult result;
    if (!Wanted(run, name))
        return result;
    if (!run.headerShown)
        PrintHeader();
    run.headerShown = true;
    // A case may fork, and text still in the buffer would be copied into the child.
    std::fflush(stdout);

    int wanted = run.samples > 0     ? run.samples
                 : shape.samples > 0 ? shape.samples
                                     : kDefaultSamples;
    long operations = shape.operations > 0 ? shape.operations : 1;
    std::vector<Sample> samples;
    while (static_cast<int>(samples.size()) < wanted) {
        Sample sample;
        sample.operations = operations;
        body(sample);
        // For a body that left its loop before Next() returned false; otherwise the clock has
        // already stopped.
        Stop(sample);
        // The time is divided by the full count below, so 2 operations run out of 5 would
        // otherwise look far too fast.
        if (sample.failure.empty() && sample.started < operations)
            sample.failure = "the case stopped after " + std::to_string(sample.started) + " of " +
                             std::to_string(operations) + " operations";
        // One failed sample drops the case's earlier ones too: the caller gets an empty result
        // whose `ran` is false.
        if (!sample.failure.empty()) {
            std::printf("%-34s FAILED: %s\n", name.c_str(), sample.failure.c_str());
            std::fflush(stdout);
            run.failed = true;
            return {};
        }
        // The count may grow only until the first sample is kept; from then on it is fixed, so all
        // kept samples measure the same amount of work.
        double taken = Taken(sample);
        // Too short a sample to time well: take more operations, and this one only as a guide.
        if (shape.operations == 0 && samples.empty() && taken < kShortestSample &&
            operations < 1000000000) {
            // 1000 operations in 0.025 s give a growth of 4 and a next try of 4000. A single one
            // in 2 us would ask for 50000 times more but gets 10, as such a short reading says
            // little. A time of 0 also takes 10, which avoids the division.
            double growth = taken > 0 ? std::clamp(kAimedSample / taken, 2.0, 10.0) : 10.0;
            operations = static_cast<long>(static_cast<double>(operations) * growth);
            continue;
        }
        // PrintLine reads only `figures`, so the rates are added there, after those the case gave
        // itself.
        for (const Sample::Figured& amount : sample.amounts)
            sample.figures.push_back(
                {amount.name + "/s", taken > 0 ? amount.value / taken : 0, Keep::Median});
        result.seconds.push_back(taken / static_cast<double>(operations));
        result.cpuSeconds.push_back(sample.cpuSeconds / static_cast<double>(operations));
        // Moved last, because the lines above still read it.
        samples.push_back(std::move(sample));
    }
    result.ran = true;
    result.operations = operations;
    PrintLine(name, samples, result);
    return result;
}

} // namespace bench
