#include "demos/run_report.h"

#include "platform/json_text.h"
#include "platform/safe_file.h"
#include "platform/system.h"
#include "platform/wide.h"
#include "platform/window.h"

#include <GLES/gl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kReservedFrames = 65536;

struct RunRecord {
    int demo = 0;
    int run = 0;
    int frames = 0;
    double wallMs = 0;
    double firstFrameMs = 0;
    FrameFigures figures; // of the frames after the first
    // Fixed arrays: the strings are taken during a frame, where nothing is allocated.
    char renderer[128] = {};
    char version[128] = {};
    int screenWidth = 0, screenHeight = 0;
    bool virtualClock = false;
    const char* surface = "offscreen"; // the window system's name, for a window
    bool stopped = false;     // ended before its last frame: Escape, the window's close, a signal
    bool interrupted = false; // a signal ended the program during the run
};

fs::path g_file;
bool g_csv = false;
std::vector<RunRecord> g_records;
RunRecord g_current;
bool g_inRun = false;
Clock::time_point g_runStart, g_lastFrameEnd;
std::vector<long long> g_frameNs;

void CopyGlString(GLenum name, char (&out)[128]) {
    const char* text = reinterpret_cast<const char*>(glGetString(name));
    std::snprintf(out, sizeof out, "%s", text ? text : "");
}

long long Nanoseconds(Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
}

// Text from the GL driver goes into quoted fields as printable ASCII only, so that no driver
// string can break a record.
std::string Quoted(const char* text, bool csv) {
    std::string printable;
    for (const char* p = text; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        printable += c < 0x20 || c >= 0x7F ? '?' : static_cast<char>(c);
    }
    if (!csv)
        return JsonQuoted(printable);
    std::string out = "\"";
    for (char c : printable)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// clang-format off
const char* const kFields[] = {
    "demo", "run", "frames", "wall_ms", "first_frame_ms",
    "frame_ms_min", "frame_ms_median", "frame_ms_p95", "frame_ms_max", "fps",
    "gl_renderer", "gl_version", "screen_width", "screen_height", "clock", "surface",
    "stopped", "interrupted"};
// clang-format on

// The record's values in the order of kFields. A time that was not measured (no first frame, no
// frame after it) is JSON null, an empty CSV field.
std::array<std::string, std::size(kFields)> Values(const RunRecord& r, bool csv) {
    const FrameFigures& f = r.figures;
    std::string none = csv ? "" : "null";
    auto timed = [&](double ms) { return f.count > 0 ? Number(ms) : none; };
    double fps = r.wallMs > 0 ? r.frames * 1000.0 / r.wallMs : 0.0;
    return {std::to_string(r.demo),
            std::to_string(r.run),
            std::to_string(r.frames),
            Number(r.wallMs),
            r.frames > 0 ? Number(r.firstFrameMs) : none,
            timed(f.minMs),
            timed(f.medianMs),
            timed(f.p95Ms),
            timed(f.maxMs),
            Number(fps),
            Quoted(r.renderer, csv),
            Quoted(r.version, csv),
            std::to_string(r.screenWidth),
            std::to_string(r.screenHeight),
            r.virtualClock ? "\"virtual\"" : "\"real\"",
            "\"" + std::string(r.surface) + "\"",
            r.stopped ? "true" : "false",
            r.interrupted ? "true" : "false"};
}

std::string ReportText() {
    std::string text;
    if (g_csv) {
        for (const char* field : kFields)
            text += std::string(field == kFields[0] ? "" : ",") + field;
        text += "\n";
        for (const RunRecord& record : g_records) {
            auto values = Values(record, true);
            for (std::size_t i = 0; i < values.size(); ++i)
                text += (i ? "," : "") + values[i];
            text += "\n";
        }
        return text;
    }
    text = "[";
    for (std::size_t n = 0; n < g_records.size(); ++n) {
        auto values = Values(g_records[n], false);
        text += n ? ",\n  {" : "\n  {";
        for (std::size_t i = 0; i < values.size(); ++i)
            text += std::string(i ? ", " : "") + "\"" + kFields[i] + "\": " + values[i];
        text += "}";
    }
    return text + (g_records.empty() ? "]\n" : "\n]\n");
}

} // namespace

bool StartRunReport(const fs::path& file, std::string& error) {
    std::string ending = file.extension().string();
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ending != ".json" && ending != ".csv") {
        error = "the report " + file.string() + " must end in .json or .csv";
        return false;
    }
    if (std::string why; !CanWriteFile(file, why)) {
        error = "cannot write the report " + EscapeControls(file.string()) + ": " + why;
        return false;
    }
    g_file = file;
    g_csv = ending == ".csv";
    g_frameNs.reserve(kReservedFrames);
    g_records.reserve(64);
    g_reportingFrames = true;
    return true;
}

void StopRunReport() {
    g_reportingFrames = false;
    g_inRun = false;
    g_records.clear();
}

void ReportRunBegins(int demo, int run) {
    if (!g_reportingFrames)
        return;
    g_current = RunRecord{};
    g_current.demo = demo;
    g_current.run = run;
    g_current.screenWidth = GetSystemMetrics(SM_CXSCREEN);
    g_current.screenHeight = GetSystemMetrics(SM_CYSCREEN);
    g_current.virtualClock = IsVirtualClock();
    g_current.surface =
        std::strcmp(WindowSystemName(), "headless") != 0 ? WindowSystemName() : "offscreen";
    g_frameNs.clear();
    g_inRun = true;
    g_runStart = g_lastFrameEnd = Clock::now();
}

void ReportFrameFinished() {
    Clock::time_point now = Clock::now();
    if (!g_inRun)
        return;
    if (g_frameNs.empty()) {
        CopyGlString(GL_RENDERER, g_current.renderer);
        CopyGlString(GL_VERSION, g_current.version);
    }
    g_frameNs.push_back(Nanoseconds(now - g_lastFrameEnd));
    // Read after the strings, so that their copy is not charged to the next frame.
    g_lastFrameEnd = g_frameNs.size() == 1 ? Clock::now() : now;
}

void ReportRunStopped(bool interrupted) {
    g_current.stopped = true;
    g_current.interrupted = interrupted;
}

void ReportRunEnds() {
    if (!g_inRun)
        return;
    g_inRun = false;
    g_current.wallMs = static_cast<double>(Nanoseconds(Clock::now() - g_runStart)) / 1e6;
    g_current.frames = static_cast<int>(g_frameNs.size());
    if (g_current.frames > 0) {
        g_current.firstFrameMs = static_cast<double>(g_frameNs[0]) / 1e6;
        g_current.figures = FigureFrameTimes(g_frameNs.data() + 1, g_current.frames - 1);
    }
    g_records.push_back(g_current);
}

bool WriteRunReport(std::string& error) {
    std::string text = ReportText();
    auto write = [&text](std::FILE* out, std::string&) {
        return std::fwrite(text.data(), 1, text.size(), out) == text.size();
    };
    std::string why;
    if (WriteFileSafely(g_file, write, why))
        return true;
    error = "cannot write the report " + EscapeControls(g_file.string()) + ": " + why;
    return false;
}

FrameFigures FigureFrameTimes(long long* frameNs, int count) {
    FrameFigures figures;
    figures.count = std::max(count, 0);
    if (count <= 0)
        return figures;
    std::sort(frameNs, frameNs + count);
    auto ms = [](long long ns) { return static_cast<double>(ns) / 1e6; };
    figures.minMs = ms(frameNs[0]);
    figures.maxMs = ms(frameNs[count - 1]);
    figures.medianMs = count % 2 ? ms(frameNs[count / 2])
                                 : (ms(frameNs[count / 2 - 1]) + ms(frameNs[count / 2])) / 2;
    // Nearest rank: ceil(0.95 n), counted from 1.
    int rank = (95 * count + 99) / 100;
    figures.p95Ms = ms(frameNs[rank - 1]);
    return figures;
}
