// The commands that render each demo in a fresh run, as the user runs them: `--gallery` and
// `--validate` (off screen), each beside the way they rendered before, as a process: every demo
// run whole, by the program with glibc's default memory thresholds, saving the same frames.
// Goal for the gallery: at most 0.4 times that CPU. Validation's CPU is shown beside it.
//   bench_fresh_runs [--pairs N] [gallery] [validate]
#include "demos/demo_index.h"
#include "platform/temp_folder.h"

#include "process_bench.h"

#include <string>
#include <string_view>

namespace {

// One shell command: each demo's whole run by the old program, saving `frames(demo)`.
template <typename Frames> bench::Command WholeRuns(const TempFolder& folder, Frames frames) {
    std::string script = "set -e\n";
    for (const Demo* demo : g_demos) {
        std::string list = frames(*demo);
        if (list.empty())
            continue;
        script += "'" QUILLORY_DEFAULT_ALLOCATOR "' --headless --no-sleep --demo " +
                  std::to_string(demo->number) + " --capture '" + folder.path().string() +
                  "' --capture-frames " + list + "\n";
    }
    return {{"sh", "-c", script}};
}

std::string CheckedFrames(const Demo& demo) {
    std::string list;
    for (int frame : demo.checkedFrames)
        if (frame >= 0)
            list += (list.empty() ? "" : ",") + std::to_string(frame);
    return list;
}

} // namespace

int main(int argc, char** argv) {
    int pairs = bench::Pairs(argc, argv);
    bool gallery = true, validate = true;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "gallery" || arg == "validate") {
            gallery = arg == "gallery";
            validate = arg == "validate";
        }
    }
    TempFolder folder;
    bool met = true;
    if (gallery) {
        bench::Command program{
            {QUILLORY_BINARY, "--gallery", (folder.path() / "gallery.png").string()}};
        bench::Command before =
            WholeRuns(folder, [](const Demo& demo) { return std::to_string(demo.galleryFrame); });
        met &= bench::PrintComparison("--gallery beside every demo run whole with glibc's "
                                      "defaults, as it rendered before",
                                      bench::Compare(program, before, pairs), 0.4);
    }
    if (validate) {
        bench::Command program{{QUILLORY_BINARY, "--validate", "--headless"}};
        met &= bench::PrintComparison(
            "--validate beside every demo run whole with glibc's "
            "defaults, as it rendered before",
            bench::Compare(program, WholeRuns(folder, CheckedFrames), pairs));
    }
    return met ? 0 : 1;
}
