#include "demos/run_report.h"

#include "platform/ending.h"
#include "platform/json_text.h"
#include "platform/safe_file.h"
#include "platform/system.h"
#include "platform/wide.h"
#include "platform/window.h"

#include <EGL/egl.h>
#include <GLES/gl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Reserved once in StartRunReport, and clearing the vector between runs keeps the capacity. A run
// with more frames than this would allocate in the middle of a frame and disturb its own timing.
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
    EglConfigSummary config;
    std::vector<float> frameMs; // every frame's time, the first included, in order
    // Ended before its last frame: Escape, the window's close, a signal, an end at once.
    bool stopped = false;
    // The program ended during the run: a signal, or an end at once (the display lost, a frame
    // that could not be saved).
    bool interrupted = false;
    // In the order first seen. GL ES 1.1 has six errors: room for those and two strangers.
    GlErrorSeen glErrors[8];
    int glErrorCount = 0;
};

// The report is written by the ending hook too, on whichever thread the program ends, while the
// frame loop may still run: what the hook reads changes only under the lock (the frame loop's
// thread, the only one that changes it, reads it without), and the lock is never held across a
// GL or EGL call, which may end the program on this very thread.
std::mutex g_lock;
fs::path g_file;
bool g_csv = false;
std::vector<RunRecord> g_records;
// The run in progress. It joins g_records only in ReportRunEnds, so a run that never ends is not
// reported.
RunRecord g_current;
bool g_inRun = false;
Clock::time_point g_runStart, g_lastFrameEnd;
std::vector<long long> g_frameNs;

// Taking the array by reference keeps its size known to sizeof. Longer text is cut to 127
// characters, and a null from glGetString becomes an empty string.
void CopyGlString(GLenum name, char (&out)[128]) {
    const char* text = reinterpret_cast<const char*>(glGetString(name));
    std::snprintf(out, sizeof out, "%s", text ? text : "");
}

long long Nanoseconds(Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
}

// The run in progress as it stands now. Sorts `frameNs`.
RunRecord RunSoFar(std::vector<long long>& frameNs) {
    RunRecord record = g_current;
    record.wallMs = static_cast<double>(Nanoseconds(Clock::now() - g_runStart)) / 1e6;
    record.frames = static_cast<int>(frameNs.size());
    // Copied before the figures sort the times.
    record.frameMs.assign(frameNs.begin(), frameNs.end());
    for (float& ms : record.frameMs)
        ms /= 1e6f;
    if (record.frames > 0) {
        record.firstFrameMs = static_cast<double>(frameNs[0]) / 1e6;
        record.figures = FigureFrameTimes(frameNs.data() + 1, record.frames - 1);
    }
    return record;
}

// The configuration of the context current now, which decides what several demos can draw (an
// alpha channel for blending by destination alpha, the stencil of a reflection).
void ReadCurrentEglConfig(EglConfigSummary& summary) {
    EGLDisplay display = eglGetCurrentDisplay();
    EGLint id = 0;
    // On an early return the id stays 0, which EglConfigText prints as an absent configuration.
    if (display == EGL_NO_DISPLAY ||
        !eglQueryContext(display, eglGetCurrentContext(), EGL_CONFIG_ID, &id))
        return;
    // The context gives only a numeric id, while eglGetConfigAttrib needs an EGLConfig handle.
    // Asking eglChooseConfig for that id makes EGL ignore other criteria and return the one match.
    const EGLint wanted[] = {EGL_CONFIG_ID, id, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, wanted, &config, 1, &count) || count < 1)
        return;
    summary.id = id;
    const std::pair<EGLint, int*> attributes[] = {
        {EGL_RED_SIZE, &summary.red},     {EGL_GREEN_SIZE, &summary.green},
        {EGL_BLUE_SIZE, &summary.blue},   {EGL_ALPHA_SIZE, &summary.alpha},
        {EGL_DEPTH_SIZE, &summary.depth}, {EGL_STENCIL_SIZE, &summary.stencil}};
    for (auto [attribute, value] : attributes)
        eglGetConfigAttrib(display, config, attribute, value);
    EGLint types = 0;
    eglGetConfigAttrib(display, config, EGL_SURFACE_TYPE, &types);
    // The next write position, also used to tell whether a separator is needed: window and pbuffer
    // bits give "window|pbuffer". It advances by the full length snprintf reports, so the buffer
    // must hold all three names, 22 bytes with the terminator.
    std::size_t at = 0;
    for (auto [bit, name] :
         {std::pair{EGL_WINDOW_BIT, "window"}, std::pair{EGL_PBUFFER_BIT, "pbuffer"},
          std::pair{EGL_PIXMAP_BIT, "pixmap"}})
        if (types & bit)
            at += static_cast<std::size_t>(std::snprintf(
                summary.surfaces + at, sizeof summary.surfaces - at, "%s%s", at ? "|" : "", name));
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
    // CSV escapes a quote by doubling it, so A"B is written as "A""B".
    for (char c : printable)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Three decimals keep milliseconds to the microsecond: 16.66667 gives 16.667. JSON needs a point
// here, so the C locale must keep it as the decimal mark.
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
    "egl_config", "stopped", "interrupted", "gl_errors"};
// clang-format on

// JSON: a list of objects; CSV: one quoted field, "NAME first_frame=F frame_count=N" for each,
// separated by "; ".
std::string GlErrorsText(const RunRecord& r, bool csv) {
    std::string text = csv ? "\"" : "[";
    for (int i = 0; i < r.glErrorCount; ++i) {
        const GlErrorSeen& e = r.glErrors[i];
        std::string name = GlErrorName(e.code);
        char one[160];
        if (csv)
            std::snprintf(one, sizeof one, "%s%s first_frame=%d frame_count=%d", i ? "; " : "",
                          name.c_str(), e.firstFrame, e.frameCount);
        else
            std::snprintf(one, sizeof one,
                          "%s{\"error\": \"%s\", \"code\": %u, \"first_frame\": %d, "
                          "\"frame_count\": %d}",
                          i ? ", " : "", name.c_str(), e.code, e.firstFrame, e.frameCount);
        text += one;
    }
    return text + (csv ? "\"" : "]");
}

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
            EglConfigText(r.config, csv),
            r.stopped ? "true" : "false",
            r.interrupted ? "true" : "false",
            GlErrorsText(r, csv)};
}

// JSON only: a CSV line has no room for a list.
std::string FrameList(const RunRecord& r) {
    std::string list = "[";
    for (std::size_t i = 0; i < r.frameMs.size(); ++i)
        list += (i ? "," : "") + Number(r.frameMs[i]);
    return list + "]";
}

std::string ReportText(const std::vector<RunRecord>& records, bool csv) {
    std::string text;
    if (csv) {
        for (const char* field : kFields)
            text += std::string(field == kFields[0] ? "" : ",") + field;
        text += "\n";
        for (const RunRecord& record : records) {
            auto values = Values(record, true);
            for (std::size_t i = 0; i < values.size(); ++i)
                text += (i ? "," : "") + values[i];
            text += "\n";
        }
        return text;
    }
    text = "[";
    for (std::size_t n = 0; n < records.size(); ++n) {
        auto values = Values(records[n], false);
        text += n ? ",\n  {" : "\n  {";
        for (std::size_t i = 0; i < values.size(); ++i)
            text += std::string(i ? ", " : "") + "\"" + kFields[i] + "\": " + values[i];
        text += ", \"frame_ms\": " + FrameList(records[n]) + "}";
    }
    return text + (records.empty() ? "]\n" : "\n]\n");
}

bool WriteReportText(const fs::path& file, const std::string& text, std::string& error) {
    std::string why;
    if (WriteTextFileSafely(file, text, why))
        return true;
    error = "cannot write the report " + EscapeControls(file.string()) + ": " + why;
    return false;
}

// The program ends at once: the runs so far are kept, the one in progress as interrupted.
void WriteReportOfWhatRan(const std::string&) {
    std::string text;
    fs::path file;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!g_reportingFrames)
            return;
        std::vector<RunRecord> records = g_records;
        if (g_inRun) {
            std::vector<long long> frameNs = g_frameNs;
            records.push_back(RunSoFar(frameNs));
            records.back().stopped = records.back().interrupted = true;
        }
        text = ReportText(records, g_csv);
        file = g_file;
    }
    if (std::string error; !WriteReportText(file, text, error))
        std::fprintf(stderr, "quillory: %s\n", error.c_str());
}

} // namespace

// Id 0 means that no configuration was read, as EGL numbers them from 1. CSV packs the figures
// into one quoted field, while JSON gets a nested object.
std::string EglConfigText(const EglConfigSummary& c, bool csv) {
    if (c.id == 0)
        return csv ? "" : "null";
    std::string surfaces = c.surfaces;
    char text[256];
    if (csv)
        std::snprintf(text, sizeof text,
                      "\"id=%d red=%d green=%d blue=%d alpha=%d depth=%d stencil=%d surface=%s\"",
                      c.id, c.red, c.green, c.blue, c.alpha, c.depth, c.stencil, surfaces.c_str());
    else
        std::snprintf(text, sizeof text,
                      "{\"id\": %d, \"red\": %d, \"green\": %d, \"blue\": %d, \"alpha\": %d, "
                      "\"depth\": %d, \"stencil\": %d, \"surface\": \"%s\"}",
                      c.id, c.red, c.green, c.blue, c.alpha, c.depth, c.stencil, surfaces.c_str());
    return text;
}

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
    static bool hooked = false;
    if (!hooked)
        AddEndingHook(WriteReportOfWhatRan);
    hooked = true;
    std::lock_guard<std::mutex> lock(g_lock);
    g_file = file;
    g_csv = ending == ".csv";
    g_frameNs.reserve(kReservedFrames);
    g_records.reserve(64);
    g_reportingFrames = true;
    return true;
}

void StopRunReport() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_reportingFrames = false;
    g_inRun = false;
    g_records.clear();
}

void ReportRunBegins(int demo, int run) {
    if (!g_reportingFrames)
        return;
    RunRecord record;
    record.demo = demo;
    record.run = run;
    record.screenWidth = GetSystemMetrics(SM_CXSCREEN);
    record.screenHeight = GetSystemMetrics(SM_CYSCREEN);
    record.virtualClock = IsVirtualClock();
    record.surface =
        std::strcmp(WindowSystemName(), "headless") != 0 ? WindowSystemName() : "offscreen";
    std::lock_guard<std::mutex> lock(g_lock);
    g_current = record;
    g_frameNs.clear();
    g_inRun = true;
    g_runStart = g_lastFrameEnd = Clock::now();
}

void ReportFrameFinished() {
    Clock::time_point now = Clock::now();
    if (!g_inRun)
        return;
    if (g_frameNs.empty()) {
        char renderer[128], version[128];
        EglConfigSummary config;
        CopyGlString(GL_RENDERER, renderer);
        CopyGlString(GL_VERSION, version);
        ReadCurrentEglConfig(config);
        std::lock_guard<std::mutex> lock(g_lock);
        std::memcpy(g_current.renderer, renderer, sizeof renderer);
        std::memcpy(g_current.version, version, sizeof version);
        g_current.config = config;
    }
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_frameNs.push_back(Nanoseconds(now - g_lastFrameEnd));
    }
    // Read after the strings, so that their copy is not charged to the next frame.
    g_lastFrameEnd = g_frameNs.size() == 1 ? Clock::now() : now;
}

void ReportGlErrors(int frame) {
    if (!g_inRun)
        return;
    // A driver that never stops answering an error must not hold the run here.
    for (int read = 0; read < 8; ++read) {
        GLenum error = glGetError();
        if (error == GL_NO_ERROR)
            return;
        GlErrorSeen* seen =
            std::find_if(g_current.glErrors, g_current.glErrors + g_current.glErrorCount,
                         [error](const GlErrorSeen& e) { return e.code == error; });
        if (seen == g_current.glErrors + g_current.glErrorCount) {
            if (g_current.glErrorCount == static_cast<int>(std::size(g_current.glErrors)))
                continue;
            *seen = {error, frame, 0};
            ++g_current.glErrorCount;
        }
        ++seen->frameCount;
    }
}

std::string GlErrorName(unsigned code) {
    switch (code) {
    case GL_INVALID_ENUM:
        return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
        return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
        return "GL_INVALID_OPERATION";
    case GL_STACK_OVERFLOW:
        return "GL_STACK_OVERFLOW";
    case GL_STACK_UNDERFLOW:
        return "GL_STACK_UNDERFLOW";
    case GL_OUT_OF_MEMORY:
        return "GL_OUT_OF_MEMORY";
    }
    char text[32];
    std::snprintf(text, sizeof text, "GL error 0x%04X", code);
    return text;
}

void ReportRunStopped(bool interrupted) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_current.stopped = true;
    g_current.interrupted = interrupted;
}

void ReportRunEnds() {
    if (!g_inRun)
        return;
    std::lock_guard<std::mutex> lock(g_lock);
    g_inRun = false;
    g_records.push_back(RunSoFar(g_frameNs));
}

bool WriteRunReport(std::string& error) {
    std::string text;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        text = ReportText(g_records, g_csv);
    }
    return WriteReportText(g_file, text, error);
}

// Sorts the caller's array in place, so anything that needs the original order must be taken
// first. A count of zero or less returns a count of 0, which Values reads as not measured.
FrameFigures FigureFrameTimes(long long* frameNs, int count) {
    FrameFigures figures;
    figures.count = std::max(count, 0);
    if (count <= 0)
        return figures;
    std::sort(frameNs, frameNs + count);
    auto ms = [](long long ns) { return static_cast<double>(ns) / 1e6; };
    figures.minMs = ms(frameNs[0]);
    figures.maxMs = ms(frameNs[count - 1]);
    // An even count averages the middle two: 10, 12, 14 and 40 ms give 13.
    figures.medianMs = count % 2 ? ms(frameNs[count / 2])
                                 : (ms(frameNs[count / 2 - 1]) + ms(frameNs[count / 2])) / 2;
    // Nearest rank: ceil(0.95 n), counted from 1.
    int rank = (95 * count + 99) / 100;
    // For 20 frames the rank is 1999 / 100 = 19, the second slowest. For one frame it is 194 / 100
    // = 1, so the index stays at 0.
    figures.p95Ms = ms(frameNs[rank - 1]);
    return figures;
}
