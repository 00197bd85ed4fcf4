// The measuring options of the command line: --report, --gallery, --validate (with
// --references) and --make-references.
#pragma once

#include <string>
#include <vector>

struct MeasuringOptions {
    std::string report;              // --report FILE: frame times of this run's demos
    std::string gallery;             // --gallery FILE.png
    bool validate = false;           // --validate
    std::string references;          // --references DIR, else the folder beside the program
    std::string makeReferences;      // --make-references DIR
    std::string results;             // --results DIR
    std::vector<std::string> expect; // --expect FILE, each given
    std::vector<std::string> flakes; // --flakes FILE
    std::vector<std::string> skips;  // --skips FILE
    int flakeRetries = 2;            // --flake-retries N
    int resultsFailures = 100;       // --results-failures N
    int fraction = 1;                // --fraction N
    int fractionStart = 1;           // --fraction-start K
    int jobs = 0;                    // --jobs N; 0: one a core
    int timeout = 0;                 // --timeout SECONDS for each fresh run; 0: the default
};

// The gallery, validation and reference frames run every demo as a fresh run (worker processes:
// launcher/fresh_runs.h); they are commands: the launcher does not start.
bool IsMeasuringCommand(const MeasuringOptions& options);

// Runs the gallery, validation or the references over these demos (empty: every built demo).
// The fresh runs are given the forwarded options too (storage card, code page, screen...);
// validation's draw through `windowSystem` when named, else where this run would.
int RunMeasuringCommand(const MeasuringOptions& options, const std::vector<int>& demos,
                        bool headless, const std::string& windowSystem,
                        const std::vector<std::string>& forwarded, int screenWidth,
                        int screenHeight);

// --report: starts the frame-time report before the launcher, and writes it after. Both print
// their own message and return false when they fail.
bool StartReportIfAsked(const MeasuringOptions& options);
bool WriteReportIfAsked(const MeasuringOptions& options);
