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
};

struct DemoResult {
    int demo = 0;
    Outcome outcome = Outcome::NotChecked;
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
    std::string expectations; // the list's file, or empty
    std::vector<DemoResult> demos;
    // The driver and configuration, from the first run that said.
    const RunInfo* Driver() const;
};

// JUnit XML: a test case per demo; a new failure or an unexpected pass is a <failure>, an
// expected failure and a demo without references <skipped>.
std::string JUnitText(const ValidationRun& run);
// One page without scripts or anything from the network: pictures are the files beside it.
std::string ResultsPageText(const ValidationRun& run);
// The frame times as a small SVG line plot.
std::string FrameTimePlot(const std::vector<double>& frameMs);

// Text for XML and HTML, quotes and apostrophes included; bytes that are not printable ASCII
// or UTF-8 become '?'.
std::string MarkupEscaped(std::string_view text);
