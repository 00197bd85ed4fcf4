/*
 * Turns parsed measuring options into work: a command carried out through fresh runs, or a
 * frame-time report around the launcher. RunMeasuringCommand settles the demos and the shared
 * settings, then hands over to one command and returns its status. The report pair shares state
 * behind demos/run_report.h: WriteRunReport is given no path, so StartReportIfAsked has to come
 * before WriteReportIfAsked.
 */
#include "launcher/measuring.h"

#include "demos/demo_index.h"
#include "demos/run_report.h"
#include "launcher/gallery.h"
#include "launcher/validate.h"

#include <cstdio>
#include <filesystem>

bool IsMeasuringCommand(const MeasuringOptions& options) {
    return !options.gallery.empty() || options.validate || !options.makeReferences.empty();
}

int RunMeasuringCommand(const MeasuringOptions& options, const std::vector<int>& demos,
                        bool headless, const std::vector<std::string>& forwarded) {
    std::vector<int> chosen = demos;
    if (chosen.empty())
        for (const Demo* demo : g_demos)
            chosen.push_back(demo->number);
    // Every command saves its frames under the temporary folder: a folder that cannot take them
    // is said once, before anything runs.
    if (std::string error; !CheckFreshRunFolder(error)) {
        std::fprintf(stderr, "quillory: %s\n", error.c_str());
        return 1;
    }
    FreshRunOptions fresh;
    fresh.forwarded = forwarded;
    // Validation runs where the user runs, in a window when there is one; the rest off screen.
    fresh.headless = options.validate ? headless : true;
    // The order of the tests decides: with several commands set, the gallery would win, then the
    // references.
    if (!options.gallery.empty())
        return RunGalleryCommand(options.gallery, chosen, fresh);
    if (!options.makeReferences.empty())
        return RunMakeReferencesCommand(chosen, options.makeReferences, fresh);
    // Validation is what remains, without a test of options.validate, so callers ask
    // IsMeasuringCommand first.
    ValidateSettings settings;
    settings.references = options.references.empty() ? DefaultReferenceFolder()
                                                     : std::filesystem::path(options.references);
    settings.results = options.results;
    settings.expectations = options.expect;
    settings.report = options.report;
    settings.jobs = options.jobs;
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
