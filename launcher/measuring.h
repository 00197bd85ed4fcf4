// The measuring options of the command line: --report, --gallery, --validate (with
// --references) and --make-references.
#pragma once

#include <string>
#include <vector>

struct MeasuringOptions {
    std::string report;         // --report FILE: frame times of this run's demos
    std::string gallery;        // --gallery FILE.png
    bool validate = false;      // --validate
    std::string references;     // --references DIR, else the folder beside the program
    std::string makeReferences; // --make-references DIR
};

// Takes argv[i] (and its value, moving i on) when it is a measuring option. 1 when taken, 0 when
// it is not one, -1 with a message for a usage error.
int ParseMeasuringOption(int argc, char** argv, int& i, MeasuringOptions& options,
                         std::string& error);

// The gallery, validation and reference frames run every demo in a fresh process of their own;
// they are commands: the launcher does not start.
bool IsMeasuringCommand(const MeasuringOptions& options);

// Usage errors of the measuring options together with the others; empty when they go together.
std::string CheckMeasuringOptions(const MeasuringOptions& options, bool capture, bool interactive);

// Runs the gallery, validation or the references over these demos (empty: every built demo).
// argv is the whole command line, whose other options (storage card, code page, screen...) the
// fresh runs keep.
int RunMeasuringCommand(const MeasuringOptions& options, const std::vector<int>& demos,
                        bool headless, int argc, char** argv);

// --report: starts the frame-time report before the launcher, and writes it after. Both print
// their own message and return false when they fail.
bool StartReportIfAsked(const MeasuringOptions& options);
bool WriteReportIfAsked(const MeasuringOptions& options);
