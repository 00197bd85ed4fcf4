// What validation hands a person or a CI system besides its lines: the driver a fresh run drew
// with, read back from its frame-time report, and the results folder's JUnit XML and page.
#pragma once

#include "demos/run_report.h"
#include "launcher/expectations.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// From a fresh run's JSON report (its first record).
struct RunInfo {
    bool known = false;
    std::string renderer, version;
    EglConfigSummary config;
    std::vector<double> frameMs;
    std::vector<GlErrorSeen> glErrors;
    std::string record; // the record's JSON text, for a gathered report
};
RunInfo ParseRunInfo(std::string_view report);

// "id 12: RGBA 8888, depth 24, stencil 8, surfaces window|pbuffer"; "unknown" for id 0.
std::string EglConfigLine(const EglConfigSummary& config);

struct FrameResult {
    int frame = 0;
    bool failed = false;
    std::string fault = {}; // for a failed frame: what is wrong with it
    // Picture files written in the folder, else empty.
    std::string thumb = {}, got = {}, ref = {}, diff = {};
    bool picturesLeftOut = false; // failed past --results-failures: a thumbnail alone
};

struct DemoResult {
    int demo = 0;
    Outcome outcome = Outcome::NotChecked;
    RunEnd end = RunEnd::Ran;
    int runs = 0;            // how many times it was run: more than once when run again
    bool newFlake = false;   // a flake the list of flakes does not name
    std::string firstFault;  // a flake's: what went wrong before it passed
    std::string line;        // as printed
    std::string reason;      // the list of expected failures' reason
    std::string runFault;    // a failure that is no frame's
    std::string glFault;     // the GL errors raised, against those the demo raises on purpose
    std::string notCompared; // "frames 30, 999 not compared: why" (the EGL configuration)
    std::vector<FrameResult> frames;
    RunInfo info;
    double seconds = 0;
};

struct ValidationRun {
    std::string references;
    std::string expectations; // the lists' files, or empty
    std::vector<DemoResult> demos;
    double wallSeconds = 0;
    // The driver and configuration, from the first run that said.
    const RunInfo* Driver() const;
};

// JUnit XML: a test case per demo; a new failure or an unexpected pass is a <failure>, a crash or
// a timeout an <error>, an expected failure, a skipped demo and one without references
// <skipped>; the suite's time is the run's wall time.
std::string JUnitText(const ValidationRun& run);
// results.csv: "DemoNN,State,seconds" a line, the states as CI runners name them.
std::string ResultsCsvText(const ValidationRun& run);
// failures.csv: the unexpected results only, as lines of a list of expected failures
// ("DemoNN,Fail"), so that it can be checked in as the new list; an unexpected pass as a comment.
std::string FailuresCsvText(const ValidationRun& run);
// results.json as piglit writes its runs, so that its summaries read them: a test a demo,
// "quillory@demoNN", with piglit's status for the result. `startSeconds`: the run's start, in
// seconds since 1970.
std::string PiglitResultsText(const ValidationRun& run, double startSeconds);
// One page without scripts or anything from the network: pictures are the files beside it.
std::string ResultsPageText(const ValidationRun& run);
// The frame times as a small SVG line plot.
std::string FrameTimePlot(const std::vector<double>& frameMs);

// Text for XML and HTML, quotes and apostrophes included, from any bytes: ill-formed UTF-8
// becomes U+FFFD (ValidUtf8), and the characters XML 1.0 forbids, DEL and U+0080 to U+009F are
// written as EscapeControls writes them (\x1b, \u0085, \uffff).
std::string MarkupEscaped(std::string_view text);
