/*
 * Runs commands as child processes and reports what the kernel charged them. Measure forks,
 * executes and waits for one command; Compare calls it for a program and its floor in alternating
 * pairs and keeps each pair's ratios. The printing functions reduce those runs to medians, and
 * PrintComparison also judges the ratio against a goal. A failed run travels upwards as a false
 * `ok`, which has to be checked before the numbers are used.
 */
#include "process_bench.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// POSIX leaves this declaration to the program.
extern char** environ;

namespace bench {

namespace {

double Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// "PATH=/bin" gives "PATH"; an entry without '=' is returned whole.
std::string NameOf(std::string_view entry) {
    return std::string(entry.substr(0, entry.find('=')));
}

// Everything the child needs, made before fork: after it only async-signal-safe calls are made.
struct Prepared {
    // The pointers below aim into these strings, so neither vector may change once Prepare has
    // filled them, and a copy of the struct would still point into the first one.
    std::vector<std::string> args, environment;
    std::vector<char*> argv, envp;
};

// Appends to `p`, which must therefore be empty. The child inherits this process's environment
// except for the names the command sets: with "DISPLAY=:5" given, an inherited "DISPLAY=:0" is
// left out, so that no name set by the command also keeps its old value.
void Prepare(const Command& command, Prepared& p) {
    p.args = command.args;
    for (char** e = environ; *e; ++e) {
        std::string name = NameOf(*e);
        bool replaced = std::any_of(command.environment.begin(), command.environment.end(),
                                    [&](const std::string& set) { return NameOf(set) == name; });
        if (!replaced)
            p.environment.emplace_back(*e);
    }
    p.environment.insert(p.environment.end(), command.environment.begin(),
                         command.environment.end());
    // Pointers are taken only when both vectors are complete, since growing a vector can move its
    // strings and leave earlier pointers dangling.
    for (std::string& a : p.args)
        p.argv.push_back(a.data());
    // exec finds the end of each list by its null pointer.
    p.argv.push_back(nullptr);
    for (std::string& e : p.environment)
        p.envp.push_back(e.data());
    p.envp.push_back(nullptr);
}

// An argument over 60 characters is cut to 57 and three dots, which makes 60 again; the whole text
// is held to 200 in the same way.
std::string Joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args)
        text += (text.empty() ? "" : " ") + (a.size() > 60 ? a.substr(0, 57) + "..." : a);
    return text.size() > 200 ? text.substr(0, 197) + "..." : text;
}

std::string Megabytes(long kilobytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(kilobytes) / 1024);
    return text;
}

std::string Described(const Cost& c) {
    char text[160];
    std::snprintf(text, sizeof text, "%.3f s CPU (user %.3f, system %.3f), %.3f s wall, %ld faults",
                  c.cpu, c.user, c.system, c.wall, c.minorFaults);
    return text + (", peak " + Megabytes(c.peakKilobytes));
}

} // namespace

// `ok` is set only for exit status 0. A run that failed in another way still has its times filled
// in, so they do not show success.
Cost Measure(const Command& command) {
    Cost cost;
    if (command.args.empty())
        return cost;
    Prepared p;
    Prepare(command, p);
    // Done before the clock starts, and so that earlier messages come out ahead of anything the
    // child writes to the standard error it inherits.
    std::fflush(nullptr);
    double start = Now();
    pid_t child = fork();
    if (child < 0) {
        std::fprintf(stderr, "bench: cannot fork: %s\n", std::strerror(errno));
        return cost;
    }
    if (child == 0) {
        int in = open(command.input.c_str(), O_RDONLY);
        int out = open(command.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Status 126 means the files could not be set up, 127 that exec failed. _exit skips the
        // exit handlers and stream buffers copied from the parent.
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0)
            _exit(126);
        // Descriptors 0 and 1 now refer to the files, so the command need not inherit these as
        // well.
        close(in);
        close(out);
        // The program is looked up in this process's PATH, even when the command sets another for
        // the child. The call returns only on failure.
        execvpe(p.argv[0], p.argv.data(), p.envp.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    pid_t got;
    // A signal can interrupt the wait, which is then repeated. wait4 gives the usage of this child
    // and the descendants it waited for, where getrusage would add up all the children so far.
    while ((got = wait4(child, &status, 0, &usage)) < 0 && errno == EINTR) {
    }
    cost.wall = Now() - start;
    if (got < 0) {
        std::fprintf(stderr, "bench: lost the child: %s\n", std::strerror(errno));
        return cost;
    }
    cost.user = Seconds(usage.ru_utime);
    cost.system = Seconds(usage.ru_stime);
    cost.cpu = cost.user + cost.system;
    cost.minorFaults = usage.ru_minflt;
    cost.majorFaults = usage.ru_majflt;
    // On Linux this is in kilobytes, and is the largest single process among the child and its
    // waited-for descendants, not their sum.
    cost.peakKilobytes = usage.ru_maxrss;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        cost.ok = true;
    } else if (WIFEXITED(status)) {
        std::fprintf(stderr, "bench: `%s` exited with status %d%s\n", Joined(command.args).c_str(),
                     WEXITSTATUS(status),
                     WEXITSTATUS(status) == 127 ? " (could not be started)" : "");
    } else {
        std::fprintf(stderr, "bench: `%s` ended by signal %d\n", Joined(command.args).c_str(),
                     WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }
    return cost;
}

Comparison Compare(const Command& program, const Command& floor, int pairs) {
    Comparison c;
    pairs = std::max(pairs, 5);
    // One run of each is thrown away, so that first-time costs such as reading files from disk
    // stay out of the pairs. It also ends the comparison early if either command fails.
    if (!Measure(program).ok || !Measure(floor).ok)
        return c;
    for (int i = 0; i < pairs; ++i) {
        // With 5 pairs the program goes first in pairs 0, 2 and 4 and the floor in 1 and 3, so a
        // steady drift in load does not favour one side throughout.
        bool floorFirst = i % 2 == 1;
        Cost a = Measure(floorFirst ? floor : program);
        Cost b = a.ok ? Measure(floorFirst ? program : floor) : Cost{};
        if (!a.ok || !b.ok)
            return c;
        // `a` and `b` are in the order they ran; from here on the costs go by role.
        const Cost& p = floorFirst ? b : a;
        const Cost& f = floorFirst ? a : b;
        c.program.push_back(p);
        c.floor.push_back(f);
        // A very short floor can be charged no CPU time at all; its pair then gets a ratio of 0 in
        // place of a division by zero.
        c.cpuRatios.push_back(f.cpu > 0 ? p.cpu / f.cpu : 0);
        c.wallRatios.push_back(f.wall > 0 ? p.wall / f.wall : 0);
    }
    c.ok = true;
    return c;
}

// Sorts its own copy, so the caller's order stays. {3, 1, 2} gives 2, {4, 1, 3, 2} gives 2.5 and
// an empty list gives 0.
double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Each field gets its own median, so the result need not match any one run. For user and system
// times of 1+5, 2+1 and 3+2 the CPU median is 5, while the user and system medians are 2 each.
Cost MedianCost(const std::vector<Cost>& runs) {
    auto of = [&](auto field) {
        std::vector<double> values;
        for (const Cost& run : runs)
            values.push_back(static_cast<double>(run.*field));
        return Median(values);
    };
    Cost m;
    // all_of is true for an empty list, hence the separate test.
    m.ok = !runs.empty() &&
           std::all_of(runs.begin(), runs.end(), [](const Cost& run) { return run.ok; });
    m.cpu = of(&Cost::cpu);
    m.user = of(&Cost::user);
    m.system = of(&Cost::system);
    m.wall = of(&Cost::wall);
    // With an even number of runs the median can end in a half, which the cast drops: 10 and 11
    // faults give 10.
    m.minorFaults = static_cast<long>(of(&Cost::minorFaults));
    m.majorFaults = static_cast<long>(of(&Cost::majorFaults));
    m.peakKilobytes = static_cast<long>(of(&Cost::peakKilobytes));
    return m;
}

// Returns whether the goal was met. A goal of 0 or less means there is none and counts as met; a
// failed comparison does not.
bool PrintComparison(const std::string& name, const Comparison& c, double goal, By by) {
    if (!c.ok) {
        std::printf("%s: FAILED (a run did not succeed; see above)\n", name.c_str());
        std::fflush(stdout);
        return false;
    }
    auto spread = [](const std::vector<double>& ratios) {
        auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
        char text[64];
        std::snprintf(text, sizeof text, "%.3f (pairs %.3f-%.3f, %zu)", Median(ratios), *low, *high,
                      ratios.size());
        return std::string(text);
    };
    std::printf("%s\n  program: %s\n  floor:   %s\n  ratio:   CPU %s, wall %s; faults %ld / %ld",
                name.c_str(), Described(MedianCost(c.program)).c_str(),
                Described(MedianCost(c.floor)).c_str(), spread(c.cpuRatios).c_str(),
                spread(c.wallRatios).c_str(), MedianCost(c.program).minorFaults,
                MedianCost(c.floor).minorFaults);
    // The median of the pairs' ratios, not the ratio of the medians: pairs of 2/1, 3/3 and 8/2
    // give 2, where the medians 3 and 2 would give 1.5. Load that slows both halves of a pair
    // alike cancels out.
    double ratio = Median(by == By::Cpu ? c.cpuRatios : c.wallRatios);
    bool met = goal <= 0 || ratio <= goal;
    if (goal > 0)
        std::printf("; goal %s at most %.2f: %s", by == By::Cpu ? "CPU" : "wall", goal,
                    met ? "met" : "NOT MET");
    std::printf("\n");
    std::fflush(stdout);
    return met;
}

void PrintCost(const std::string& name, const std::vector<Cost>& runs) {
    std::printf("%s: %s (median of %zu)\n", name.c_str(), Described(MedianCost(runs)).c_str(),
                runs.size());
    std::fflush(stdout);
}

// The last --pairs with a value after it wins. Text that is not a number reads as 0, and like any
// count below 5 it is raised to 5, the same minimum Compare applies.
int Pairs(int argc, char** argv, int fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string_view(argv[i]) == "--pairs")
            fallback = std::atoi(argv[i + 1]);
    return std::max(fallback, 5);
}

} // namespace bench
