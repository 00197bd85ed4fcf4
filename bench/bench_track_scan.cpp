// `quillory --scan` over a music library of 10,000 and of 100,000 files, beside its floor:
// `find` listing every path of the same tree. Both run as the user runs them, as processes
// writing their lists to /dev/null, turn about; the CPU each takes (user and system) is
// compared by median. Goal: the scan at most 1.5 times find's CPU, and the memory the scan adds
// to the program's own at most twice the bytes of the paths it lists.
#include "platform/temp_folder.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kFilesPerFolder = 100;

// Artist/Album folders of 100 files each, most of them music, named in no particular order.
void MakeTree(const fs::path& root, int files) {
    const char* extensions[] = {"mp3", "MP3", "wma", "ogg", "flac", "wav", "jpg", "txt"};
    std::mt19937 pick(7);
    for (int f = 0; f < files / kFilesPerFolder; ++f) {
        fs::path folder =
            root / ("Artist " + std::to_string(f % 97)) / ("Album " + std::to_string(f));
        fs::create_directories(folder);
        for (int i = 0; i < kFilesPerFolder; ++i) {
            char name[96];
            std::snprintf(name, sizeof name, "%02d %u Track %d.%s", i,
                          static_cast<unsigned>(pick() % 100000), i, extensions[pick() % 8]);
            std::ofstream(folder / name);
        }
    }
}

void BM_ScanCommandBesideFind(benchmark::State& state) {
    int files = static_cast<int>(state.range(0));
    TempFolder scratch;
    fs::path tree = scratch.path() / "tree";
    MakeTree(tree, files);
    std::string listing = (scratch.path() / "list").string();
    // Once to know what is listed, and what the program takes before it lists anything.
    bench::ChildCost once = bench::RunChild({QUILLORY_BINARY, "--scan", tree.string()}, listing);
    bench::ChildCost idle = bench::RunChild({QUILLORY_BINARY, "--version"});
    std::uintmax_t listed = fs::file_size(listing);
    std::vector<double> scans, finds;
    long peak = 0;
    bool scanFirst = true;
    for (auto _ : state) {
        bench::ChildCost scan, find;
        if (scanFirst)
            scan = bench::RunChild({QUILLORY_BINARY, "--scan", tree.string()});
        find = bench::RunChild({"find", tree.string()});
        if (!scanFirst)
            scan = bench::RunChild({QUILLORY_BINARY, "--scan", tree.string()});
        scanFirst = !scanFirst;
        if (once.cpuSeconds < 0 || scan.cpuSeconds < 0 || find.cpuSeconds < 0) {
            state.SkipWithError("a command failed");
            break;
        }
        state.SetIterationTime(scan.cpuSeconds);
        scans.push_back(scan.cpuSeconds);
        finds.push_back(find.cpuSeconds);
        peak = std::max(peak, scan.peakKilobytes);
    }
    double scanCpu = bench::Median(scans), findCpu = bench::Median(finds);
    state.counters["scan_cpu_ms"] = scanCpu * 1e3;
    state.counters["find_cpu_ms"] = findCpu * 1e3;
    state.counters["cpu_ratio"] = findCpu > 0 ? scanCpu / findCpu : 0;
    state.counters["listed_MB"] = static_cast<double>(listed) / (1 << 20);
    state.counters["peak_MB"] = peak / 1024.0;
    state.counters["idle_MB"] = idle.peakKilobytes / 1024.0;
    state.counters["added_per_listed"] =
        static_cast<double>(peak - idle.peakKilobytes) * 1024 / static_cast<double>(listed);
}
BENCHMARK(BM_ScanCommandBesideFind)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(21);

} // namespace

BENCHMARK_MAIN();
