// Scanning a music folder into the track list, against a plain recursive listing of the same
// tree: the scan enumerates every folder once per extension and once more for its
// sub-folders, sorts each folder's matches and copies every path into the list.
#include "music/track_list.h"
#include "platform/files.h"
#include "platform/find_files.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace fs = std::filesystem;

static constexpr int kFolders = 100;
static constexpr int kFilesPerFolder = 100;
static fs::path g_tree;

// 10,000 files in 100 folders, most of them music, named in no particular order.
static void MakeTree() {
    std::random_device random;
    g_tree = fs::temp_directory_path() / ("quillory-bench-scan-" + std::to_string(random()));
    const char* extensions[] = {"mp3", "MP3", "wma", "ogg", "flac", "wav", "jpg", "txt"};
    std::mt19937 pick(7);
    for (int f = 0; f < kFolders; ++f) {
        fs::path folder =
            g_tree / ("Artist " + std::to_string(f % 10)) / ("Album " + std::to_string(f));
        fs::create_directories(folder);
        for (int i = 0; i < kFilesPerFolder; ++i) {
            std::string name = std::to_string(pick() % 100000) + " Track " + std::to_string(i) +
                               "." + extensions[pick() % 8];
            std::ofstream(folder / name) << "x";
        }
    }
}

static void BM_ScanTrackFolder(benchmark::State& state) {
    std::u16string folder = DevicePathFromHost(g_tree);
    int tracks = 0;
    for (auto _ : state) {
        CreateTrackList();
        SetTrackFilter(u"mp3;wma;ogg;flac;wav;");
        ScanTrackFolder(folder.c_str(), 1);
        tracks = GetTrackCount();
        DestroyTrackList();
    }
    state.counters["tracks"] = tracks;
}
BENCHMARK(BM_ScanTrackFolder)->Unit(benchmark::kMillisecond);

// The scan's folder walk alone (one pass per extension and one for sub-folders, nothing
// stored): how much of the scan is spent reading folders.
static int WalkLikeTheScan(const std::u16string& folder) {
    static const char16_t* const extensions[] = {u"mp3", u"wma", u"ogg", u"flac", u"wav"};
    int matches = 0;
    WIN32_FIND_DATAW data;
    for (const char16_t* extension : extensions) {
        std::u16string pattern = folder + u"\\*." + extension;
        HANDLE search = FindFirstFileW(pattern.c_str(), &data);
        if (search == INVALID_HANDLE_VALUE)
            continue;
        do
            ++matches;
        while (FindNextFileW(search, &data));
        FindClose(search);
    }
    std::u16string pattern = folder + u"\\*";
    HANDLE search = FindFirstFileW(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return matches;
    do
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            matches += WalkLikeTheScan(folder + u"\\" + data.cFileName);
    while (FindNextFileW(search, &data));
    FindClose(search);
    return matches;
}

static void BM_FolderPassesOfTheScan(benchmark::State& state) {
    std::u16string folder = DevicePathFromHost(g_tree);
    int matches = 0;
    for (auto _ : state)
        matches = WalkLikeTheScan(folder);
    state.counters["matches"] = matches;
}
BENCHMARK(BM_FolderPassesOfTheScan)->Unit(benchmark::kMillisecond);

static void BM_RecursiveListing(benchmark::State& state) {
    int files = 0;
    for (auto _ : state) {
        files = 0;
        for (const auto& entry : fs::recursive_directory_iterator(g_tree))
            if (entry.is_regular_file())
                ++files;
        benchmark::DoNotOptimize(files);
    }
    state.counters["files"] = files;
}
BENCHMARK(BM_RecursiveListing)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MakeTree();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code error;
    fs::remove_all(g_tree, error);
    return 0;
}
