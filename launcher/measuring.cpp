#include "launcher/measuring.h"

#include "demos/demo_index.h"
#include "demos/run_report.h"
#include "launcher/gallery.h"
#include "launcher/validate.h"
#include "platform/window.h"

#include <unistd.h>

#include <algorithm>
#include <iterator>

#include <cstdio>
#include <filesystem>

bool IsMeasuringCommand(const MeasuringOptions& options) {
    return !options.gallery.empty() || options.validate || !options.makeReferences.empty();
}

namespace {

int Cores() {
    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    return cores > 0 ? static_cast<int>(cores) : 1;
}

} // namespace

int RunMeasuringCommand(const MeasuringOptions& options, const std::vector<int>& demos,
                        bool headless, const std::string& windowSystem,
                        const std::vector<std::string>& forwarded, int screenWidth,
                        int screenHeight) {
    std::vector<int> all = demos;
    if (all.empty())
        for (const Demo* demo : g_demos)
            all.push_back(demo->number);
    // This job's share: every Nth, from the Kth.
    std::vector<int> chosen;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (static_cast<int>(i % options.fraction) == options.fractionStart - 1)
            chosen.push_back(all[i]);
    if (chosen.empty()) {
        std::printf("no demo in this share (--fraction %d --fraction-start %d of %zu demos)\n",
                    options.fraction, options.fractionStart, all.size());
        return 0;
    }
    const int jobs =
        std::min(options.jobs > 0 ? options.jobs : Cores(), static_cast<int>(chosen.size()));
    // A run saves one frame for the gallery, else at most the frames its record keeps.
    const std::size_t framesEach = options.gallery.empty() ? std::size(Demo{}.checkedFrames) : 1;
    // Every command saves its frames under the temporary folder: a folder that cannot take them
    // is said once, before anything runs.
    if (std::string error; !CheckFreshRunFolder(
            std::uint64_t(jobs) * FreshRunBytes(screenWidth, screenHeight, framesEach), error)) {
        std::fprintf(stderr, "quillory: %s\n", error.c_str());
        return 1;
    }
    FreshRunOptions fresh;
    fresh.forwarded = forwarded;
    if (options.timeout > 0)
        fresh.timeoutSeconds = options.timeout;
    // Validation runs where the user runs, in a window when there is one; the rest off screen.
    fresh.headless = options.validate ? headless : true;
    if (!fresh.headless) {
        // Chosen once here: a worker started after the display has gone must fail, not draw
        // off screen under a header that says it drew in a window.
        std::string system = windowSystem;
        if (system.empty()) {
            std::string fallback;
            system = ChooseWindowSystem(fallback);
            if (!fallback.empty())
                std::fprintf(stderr,
                             "quillory: %s; rendering off screen instead (--headless does so "
                             "without this note)\n",
                             fallback.c_str());
        }
        fresh.forwarded.insert(fresh.forwarded.end(), {"--window-system", system});
    }
    if (!options.gallery.empty())
        return RunGalleryCommand(options.gallery, chosen, fresh, jobs);
    if (!options.makeReferences.empty())
        return RunMakeReferencesCommand(chosen, options.makeReferences, fresh, jobs);
    ValidateSettings settings;
    settings.references = options.references.empty() ? DefaultReferenceFolder()
                                                     : std::filesystem::path(options.references);
    settings.results = options.results;
    settings.expectations.assign(options.expect.begin(), options.expect.end());
    settings.flakes.assign(options.flakes.begin(), options.flakes.end());
    settings.skips.assign(options.skips.begin(), options.skips.end());
    settings.flakeRetries = options.flakeRetries;
    settings.resultsFailures = options.resultsFailures;
    settings.report = options.report;
    settings.jobs = jobs;
    return RunValidateCommand(chosen, settings, fresh);
}

// No file asked for counts as success, so a false result means a real failure, already printed.
bool StartReportIfAsked(const MeasuringOptions& options) {
    if (options.report.empty())
        return true;
    std::string error;
    if (!StartRunReport(options.report, error)) {
        std::fprintf(stderr, "quillory: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool WriteReportIfAsked(const MeasuringOptions& options) {
    if (options.report.empty())
        return true;
    std::string error;
    if (!WriteRunReport(error)) {
        std::fprintf(stderr, "quillory: %s\n", error.c_str());
        return false;
    }
    return true;
}
