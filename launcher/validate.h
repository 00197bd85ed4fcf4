// --validate: the chosen frames of every demo compared with the reference frames kept in the
// repository; --make-references: those reference frames written anew.
#pragma once

#include "launcher/fresh_runs.h"

#include <filesystem>
#include <vector>

// References are frames at their full size; the results folder's thumbnails are this much
// smaller in each direction.
inline constexpr int kThumbnailShrink = 4;

// The folder "references" where the program's data is found (platform/data_folders.h): beside
// the program in a build, which links the repository's there; in share/quillory when installed.
std::filesystem::path DefaultReferenceFolder();

struct ValidateSettings {
    std::filesystem::path references;
    std::filesystem::path results; // --results: pictures, results.xml and index.html
    std::vector<std::filesystem::path> expectations;  // --expect: the known failures, layered
    std::vector<std::filesystem::path> flakes, skips; // --flakes, --skips
    int flakeRetries = 2;                             // runs again of an unexpected result
    int resultsFailures = 100;    // failing frames that get full pictures in `results`
    std::filesystem::path report; // --report: every run's frame-time record (JSON)
    int jobs = 0;                 // fresh runs at once; 0: one a core
};

// The renderer and EGL configuration the runs drew with, then one line a demo in the order
// given ("Demo07 ok", "Demo17 FAIL frame 500: 4.2% of pixels off, max 61 (exercises: ...)",
// "Demo05 no reference") and a summary on standard output. Status 0 when every demo that has
// references matches them (with a list of known failures: when only those fail), 1 when one
// does not, when a listed demo passes, or when none could be checked.
int RunValidateCommand(const std::vector<int>& demos, const ValidateSettings& settings,
                       const FreshRunOptions& options);

// Renders the kept frames of each demo off screen and writes them into the folder,
// replacing the demo's earlier references. Status 0, or 1 with a message.
int RunMakeReferencesCommand(const std::vector<int>& demos, const std::filesystem::path& folder,
                             const FreshRunOptions& options, int jobs);
