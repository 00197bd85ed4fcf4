// `quillory --scan` over a music library of 10,000 and of 100,000 files, as the user runs it,
// beside its floor, `find -type f` listing the same tree; both processes write their lists to
// /dev/null. Goals: the scan at most 1.2 times find's CPU, and on 100,000 files its peak memory at
// most twice find's.
//   bench_track_scan [--pairs N]
#include "platform/temp_folder.h"

#include "process_bench.h"

#include <cstdio>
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

} // namespace

int main(int argc, char** argv) {
    int pairs = bench::Pairs(argc, argv);
    bool met = true;
    for (int files : {10000, 100000}) {
        TempFolder scratch;
        fs::path tree = scratch.path() / "tree";
        MakeTree(tree, files);
        bench::Comparison c = bench::Compare({{QUILLORY_BINARY, "--scan", tree.string()}},
                                             {{"find", tree.string(), "-type", "f"}}, pairs);
        std::string name = "--scan of " + std::to_string(files) + " files beside find";
        met &= bench::PrintComparison(name, c, 1.2);
        if (!c.ok || files != 100000)
            continue;
        double peak = static_cast<double>(bench::MedianCost(c.program).peakKilobytes);
        double findPeak = static_cast<double>(bench::MedianCost(c.floor).peakKilobytes);
        std::printf(
            "  peak memory: %.1f MB beside find's %.1f MB, ratio %.2f; goal at most 2: %s\n",
            peak / 1024, findPeak / 1024, peak / findPeak,
            peak <= 2 * findPeak ? "met" : "NOT MET");
        met &= peak <= 2 * findPeak;
    }
    return met ? 0 : 1;
}
