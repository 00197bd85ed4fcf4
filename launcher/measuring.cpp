#include "launcher/measuring.h"

#include "demos/demo_index.h"
#include "demos/run_report.h"
#include "launcher/gallery.h"
#include "launcher/validate.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// Options that shape the launcher's own run: a fresh run sets these itself. With their values.
const char* const kRunOptionsWithValue[] = {"--demo",           "--capture", "--capture-frames",
                                            "--report",         "--gallery", "--references",
                                            "--make-references"};
const char* const kRunFlags[] = {"--headless", "--no-sleep", "--interactive", "--validate"};

template <std::size_t N> bool OneOf(std::string_view arg, const char* const (&names)[N]) {
    for (const char* name : names)
        if (arg == name)
            return true;
    return false;
}

std::vector<std::string> ForwardedOptions(int argc, char** argv) {
    std::vector<std::string> forwarded;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (OneOf(arg, kRunOptionsWithValue))
            ++i;
        else if (!OneOf(arg, kRunFlags))
            forwarded.emplace_back(arg);
    }
    return forwarded;
}

bool EndsWith(std::string_view text, std::string_view ending) {
    if (text.size() < ending.size())
        return false;
    for (std::size_t i = 0; i < ending.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - ending.size() + i])) !=
            ending[i])
            return false;
    return true;
}

} // namespace

int ParseMeasuringOption(int argc, char** argv, int& i, MeasuringOptions& options,
                         std::string& error) {
    std::string_view arg = argv[i];
    auto value = [&](std::string& out, const char* what) {
        if (i + 1 >= argc || !*argv[i + 1]) {
            error = std::string(argv[i]) + " needs " + what;
            return -1;
        }
        out = argv[++i];
        return 1;
    };
    if (arg == "--report") {
        if (value(options.report, "a file ending in .json or .csv") < 0)
            return -1;
        if (!EndsWith(options.report, ".json") && !EndsWith(options.report, ".csv")) {
            error = "--report needs a file ending in .json or .csv";
            return -1;
        }
        return 1;
    }
    if (arg == "--gallery") {
        if (value(options.gallery, "a file ending in .png") < 0)
            return -1;
        if (!EndsWith(options.gallery, ".png")) {
            error = "--gallery needs a file ending in .png";
            return -1;
        }
        return 1;
    }
    if (arg == "--references")
        return value(options.references, "a folder");
    if (arg == "--make-references")
        return value(options.makeReferences, "a folder");
    if (arg == "--validate") {
        options.validate = true;
        return 1;
    }
    return 0;
}

bool IsMeasuringCommand(const MeasuringOptions& options) {
    return !options.gallery.empty() || options.validate || !options.makeReferences.empty();
}

std::string CheckMeasuringOptions(const MeasuringOptions& options, bool capture, bool interactive) {
    int commands = !options.gallery.empty() + options.validate + !options.makeReferences.empty();
    if (commands > 1)
        return "--gallery, --validate and --make-references go one at a time";
    if (!options.references.empty() && !options.validate)
        return "--references goes with --validate";
    if (commands == 0)
        return "";
    if (!options.report.empty())
        return "--report times the launcher's own demos; it does not go with --gallery, "
               "--validate or --make-references";
    if (capture)
        return "--capture does not go with --gallery, --validate or --make-references";
    if (interactive)
        return "--interactive does not go with --gallery, --validate or --make-references";
    return "";
}

int RunMeasuringCommand(const MeasuringOptions& options, const std::vector<int>& demos,
                        bool headless, int argc, char** argv) {
    std::vector<int> chosen = demos;
    if (chosen.empty())
        for (const Demo* demo : g_demos)
            chosen.push_back(demo->number);
    FreshRunOptions fresh;
    fresh.forwarded = ForwardedOptions(argc, argv);
    // Validation runs where the user runs, in a window when there is one; the rest off screen.
    fresh.headless = options.validate ? headless : true;
    if (!options.gallery.empty())
        return RunGalleryCommand(options.gallery, chosen, fresh);
    if (!options.makeReferences.empty())
        return RunMakeReferencesCommand(chosen, options.makeReferences, fresh);
    return RunValidateCommand(chosen,
                              options.references.empty()
                                  ? DefaultReferenceFolder()
                                  : std::filesystem::path(options.references),
                              fresh);
}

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
