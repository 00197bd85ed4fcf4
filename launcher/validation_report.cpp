#include "launcher/validation_report.h"

#include "demos/demo_index.h"
#include "demos/frame_name.h"
#include "platform/json_text.h"
#include "platform/wide.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// The text after "\"key\": " in the record, or npos.
std::size_t ValueAt(std::string_view record, std::string_view key) {
    // The opening quote is part of the pattern, so "id" is not found at the end of a longer key.
    // Only one space after the colon matches. The position returned can be the end of the record,
    // so callers test it before they read there.
    std::string pattern = "\"" + std::string(key) + "\": ";
    std::size_t at = record.find(pattern);
    return at == std::string_view::npos ? at : at + pattern.size();
}

// A JSON string the report wrote: printable ASCII with \" and \\ escaped.
std::string StringAt(std::string_view record, std::string_view key) {
    // A missing key and a value that is not a string both give an empty text, which callers cannot
    // tell apart.
    std::size_t at = ValueAt(record, key);
    std::string text;
    if (at == std::string_view::npos || at >= record.size() || record[at] != '"')
        return text;
    for (std::size_t i = at + 1; i < record.size() && record[i] != '"'; ++i) {
        // The backslash is dropped and the character after it taken as it is, so an escaped quote
        // does not end the string. Other escapes are not decoded: \n would come out as the letter
        // n.
        if (record[i] == '\\' && i + 1 < record.size())
            ++i;
        text += record[i];
    }
    return text;
}

// A missing key reads as 0, which is how EglConfigLine recognises an unknown configuration.
int IntAt(std::string_view record, std::string_view key) {
    std::size_t at = ValueAt(record, key);
    if (at == std::string_view::npos)
        return 0;
    // The piece is copied because atoi needs a terminated string, and it stops by itself at the
    // comma after the number. Twelve characters hold any 32-bit value, the longest being
    // "-2147483648" with eleven.
    return std::atoi(std::string(record.substr(at, 12)).c_str());
}

std::string Number(double value, const char* format = "%.1f") {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// As the page and the JUnit output say it to a person.
const char* StateWords(Outcome outcome) {
    switch (outcome) {
    case Outcome::Ok:
        return "ok";
    case Outcome::Failed:
        return "FAIL";
    case Outcome::Crash:
        return "CRASH";
    case Outcome::Timeout:
        return "TIMEOUT";
    case Outcome::Flake:
        return "flake";
    case Outcome::ExpectedFailure:
        return "expected failure";
    case Outcome::UnexpectedPass:
        return "unexpected pass";
    case Outcome::Skip:
        return "skipped";
    case Outcome::NotChecked:
        return "no reference";
    }
    return "";
}

int CountOf(const ValidationRun& run, Outcome outcome) {
    return static_cast<int>(std::ranges::count_if(
        run.demos, [outcome](const DemoResult& d) { return d.outcome == outcome; }));
}

// The plural follows the last letter: "1 unexpected pass", "2 unexpected passes", "0 new
// failures".
std::string Counted(int count, const std::string& what) {
    return std::to_string(count) + " " + what +
           (count == 1            ? ""
            : what.ends_with("s") ? "es"
                                  : "s");
}

// An empty name means that the picture was not written, and gives no markup instead of a broken
// image. The name is relative, so the page has to lie in the same folder as the pictures.
std::string Image(const std::string& file, const std::string& title) {
    if (file.empty())
        return "";
    std::string name = MarkupEscaped(file);
    return "<a href=\"" + name + "\"><img src=\"" + name + "\" alt=\"" + MarkupEscaped(title) +
           "\" title=\"" + MarkupEscaped(title) + "\"></a>";
}

// What the run drew with and against, for both the JUnit properties and the page's table.
struct Setting {
    const char* property; // JUnit's name
    const char* label;    // the page's
    // Plain text; whoever writes it into a document escapes it.
    std::string value;
};

// The driver is that of the first run with a complete record, and it stands for all of them. With
// none, its three values read "unknown", so both documents keep the same rows.
std::vector<Setting> RunSettings(const ValidationRun& run) {
    const RunInfo* driver = run.Driver();
    std::vector<Setting> settings = {
        {"gl_renderer", "GL renderer", driver ? driver->renderer : "unknown"},
        {"gl_version", "GL version", driver ? driver->version : "unknown"},
        {"egl_config", "EGL configuration", driver ? EglConfigLine(driver->config) : "unknown"},
        {"references", "References", run.references},
    };
    if (!run.expectations.empty())
        settings.push_back({"expectations", "Expected failures", run.expectations});
    return settings;
}

// What is wrong with the run, or why its frames were not compared, under its status.
std::string Notes(const DemoResult& d) {
    std::string notes;
    for (const std::string* note : {&d.runFault, &d.glFault, &d.notCompared})
        if (!note->empty())
            notes += "<br><small>" + MarkupEscaped(*note) + "</small>";
    return notes;
}

} // namespace

RunInfo ParseRunInfo(std::string_view report) {
    RunInfo info;
    std::size_t open = report.find('{');
    if (open == std::string_view::npos)
        return info;
    // A record ends at the first "}" outside its egl_config object, i.e. the one after
    // frame_ms's list.
    std::size_t list = report.find("\"frame_ms\": [", open);
    std::size_t close = list == std::string_view::npos ? list : report.find("]}", list);
    if (close == std::string_view::npos)
        return info;
    std::string_view record = report.substr(open, close + 2 - open);
    info.record = record;
    info.known = true;
    info.renderer = StringAt(record, "gl_renderer");
    info.version = StringAt(record, "gl_version");
    if (std::size_t at = ValueAt(record, "egl_config");
        at != std::string_view::npos && record[at] == '{') {
        std::string_view object = record.substr(at, record.find('}', at) - at);
        EglConfigSummary& c = info.config;
        c.id = IntAt(object, "id");
        c.red = IntAt(object, "red");
        c.green = IntAt(object, "green");
        c.blue = IntAt(object, "blue");
        c.alpha = IntAt(object, "alpha");
        c.depth = IntAt(object, "depth");
        c.stencil = IntAt(object, "stencil");
        std::snprintf(c.surfaces, sizeof c.surfaces, "%s", StringAt(object, "surface").c_str());
    }
    if (std::size_t at = ValueAt(record, "gl_errors");
        at != std::string_view::npos && record[at] == '[') {
        std::string_view errors = record.substr(at, record.find(']', at) - at);
        for (std::size_t brace = errors.find('{'); brace != std::string_view::npos;
             brace = errors.find('{', brace + 1)) {
            std::string_view object = errors.substr(brace, errors.find('}', brace) - brace);
            info.glErrors.push_back({static_cast<unsigned>(IntAt(object, "code")),
                                     IntAt(object, "first_frame"), IntAt(object, "frame_count")});
        }
    }
    for (std::size_t at = list + 13; at < close;) {
        char* end = nullptr;
        std::string number(report.substr(at, std::min<std::size_t>(24, close - at)));
        double value = std::strtod(number.c_str(), &end);
        if (end == number.c_str())
            break;
        info.frameMs.push_back(value);
        at += static_cast<std::size_t>(end - number.c_str());
        if (at < report.size() && report[at] == ',')
            ++at;
    }
    return info;
}

// The buffer bounds the line: a longer one is cut, not overrun.
std::string EglConfigLine(const EglConfigSummary& c) {
    if (c.id == 0)
        return "unknown";
    std::string surfaces = c.surfaces;
    char text[160];
    std::snprintf(text, sizeof text,
                  "id %d: red %d, green %d, blue %d, alpha %d, depth %d, stencil %d, surfaces %s",
                  c.id, c.red, c.green, c.blue, c.alpha, c.depth, c.stencil,
                  surfaces.empty() ? "none" : surfaces.c_str());
    return text;
}

// The pointer leads into demos and holds only while that vector is not resized.
const RunInfo* ValidationRun::Driver() const {
    for (const DemoResult& d : demos)
        if (d.info.known)
            return &d.info;
    return nullptr;
}

std::string MarkupEscaped(std::string_view text) {
    static const char kDigits[] = "0123456789abcdef";
    const std::string valid = ValidUtf8(text);
    std::string out;
    for (std::size_t i = 0; i < valid.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(valid[i]);
        unsigned char next = i + 1 < valid.size() ? static_cast<unsigned char>(valid[i + 1]) : 0;
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            // XML 1.0 has no place for C0 controls but tab, newline and carriage return, nor for
            // U+FFFE and U+FFFF, not even as references; they are written as the terminal lines
            // write them. DEL and U+0080 to U+009F too, which a page would show as nothing.
            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) {
                out += "\\x";
                out += kDigits[c >> 4];
                out += kDigits[c & 15];
            } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
                out += "\\u00";
                out += kDigits[next >> 4];
                out += kDigits[next & 15];
                ++i;
            } else if (c == 0xEF && next == 0xBF && i + 2 < valid.size() &&
                       (valid[i + 2] == '\xBE' || valid[i + 2] == '\xBF')) {
                out += valid[i + 2] == '\xBE' ? "\\ufffe" : "\\uffff";
                i += 2;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

std::string JUnitText(const ValidationRun& run) {
    int failures = CountOf(run, Outcome::Failed) + CountOf(run, Outcome::UnexpectedPass);
    int errors = CountOf(run, Outcome::Crash) + CountOf(run, Outcome::Timeout);
    int skipped = CountOf(run, Outcome::ExpectedFailure) + CountOf(run, Outcome::Skip) +
                  CountOf(run, Outcome::NotChecked);
    // The suite's time is the run's wall time: its demos ran side by side.
    std::string counts = "tests=\"" + std::to_string(run.demos.size()) + "\" failures=\"" +
                         std::to_string(failures) + "\" errors=\"" + std::to_string(errors) +
                         "\" time=\"" + Number(run.wallSeconds, "%.3f") + "\"";
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // <testsuites> takes no count of skipped tests; <testsuite> does.
    x += "<testsuites name=\"quillory validation\" " + counts + ">\n";
    x += "  <testsuite name=\"quillory.validate\" " + counts + " skipped=\"" +
         std::to_string(skipped) + "\">\n";
    x += "    <properties>\n";
    for (const Setting& setting : RunSettings(run))
        x += "      <property name=\"" + std::string(setting.property) + "\" value=\"" +
             MarkupEscaped(setting.value) + "\"/>\n";
    x += "    </properties>\n";
    for (const DemoResult& d : run.demos) {
        const Demo* demo = FindDemo(d.demo);
        x += "    <testcase classname=\"quillory.validate\" name=\"" + DemoName(d.demo) +
             "\" time=\"" + Number(d.seconds, "%.3f") + "\">\n";
        std::string pictures;
        for (const FrameResult& f : d.frames)
            for (const std::string* file : {&f.got, &f.ref, &f.diff})
                if (!file->empty())
                    pictures += (pictures.empty() ? "" : " ") + *file;
        std::string body =
            MarkupEscaped(d.line + (pictures.empty() ? "" : "\npictures: " + pictures) +
                          (d.reason.empty() ? "" : "\nexpected: " + d.reason));
        switch (d.outcome) {
        case Outcome::Failed:
            x += "      <failure type=\"new failure\" message=\"" + MarkupEscaped(d.line) + "\">" +
                 body + "</failure>\n";
            break;
        case Outcome::UnexpectedPass:
            x += "      <failure type=\"unexpected pass\" message=\"" + MarkupEscaped(d.line) +
                 "\">" + body + "</failure>\n";
            break;
        case Outcome::Crash:
        case Outcome::Timeout:
            x += std::string("      <error type=\"") +
                 (d.outcome == Outcome::Crash ? "crash" : "timeout") + "\" message=\"" +
                 MarkupEscaped(d.line) + "\">" + body + "</error>\n";
            break;
        case Outcome::ExpectedFailure:
            x += "      <skipped message=\"expected failure: " + MarkupEscaped(d.line) + "\"/>\n";
            break;
        case Outcome::Skip:
            x += "      <skipped message=\"on the list of skips\"/>\n";
            break;
        case Outcome::NotChecked:
            x += "      <skipped message=\"" +
                 (d.notCompared.empty() ? "no reference" : MarkupEscaped(d.notCompared)) + "\"/>\n";
            break;
        case Outcome::Ok:
        case Outcome::Flake:
            break;
        }
        x += "      <system-out>" +
             MarkupEscaped("features: " + std::string(demo ? demo->features : "") + "\nstate: " +
                           StateWords(d.outcome) + (pictures.empty() ? "" : "\n" + body)) +
             "</system-out>\n";
        x += "    </testcase>\n";
    }
    x += "  </testsuite>\n</testsuites>\n";
    return x;
}

std::string ResultsCsvText(const ValidationRun& run) {
    std::string text;
    for (const DemoResult& d : run.demos)
        text += DemoName(d.demo) + "," + OutcomeName(d.outcome) + "," + Number(d.seconds, "%.3f") +
                "\n";
    return text;
}

std::string FailuresCsvText(const ValidationRun& run) {
    std::string text;
    for (const DemoResult& d : run.demos) {
        if (d.outcome == Outcome::UnexpectedPass) {
            text += "# " + DemoName(d.demo) + " passes: take its line off the list\n";
            continue;
        }
        if (IsExpected(d.outcome))
            continue;
        const char* state = d.outcome == Outcome::Crash     ? "Crash"
                            : d.outcome == Outcome::Timeout ? "Timeout"
                                                            : "Fail";
        // Reasons are one line each: the file's own text stays out of the list.
        text += DemoName(d.demo) + "," + state + "\n";
    }
    return text;
}

std::string PiglitResultsText(const ValidationRun& run, double startSeconds) {
    // Piglit knows no expected failure: what a run shows is what the driver did, and its summary
    // compares runs for the changes. A flake passed in the end, with a warning.
    auto status = [](Outcome outcome) {
        switch (outcome) {
        case Outcome::Ok:
        case Outcome::UnexpectedPass:
            return "pass";
        case Outcome::Failed:
        case Outcome::ExpectedFailure:
            return "fail";
        case Outcome::Crash:
            return "crash";
        case Outcome::Timeout:
            return "timeout";
        case Outcome::Flake:
            return "warn";
        case Outcome::Skip:
        case Outcome::NotChecked:
            return "skip";
        }
        return "fail";
    };
    auto time = [](double start, double end) {
        return "{\"start\": " + Number(start, "%.3f") + ", \"end\": " + Number(end, "%.3f") +
               ", \"__type__\": \"TimeAttribute\"}";
    };
    const RunInfo* driver = run.Driver();
    std::string name = driver ? driver->renderer : "unknown driver";
    std::string j = "{\n  \"__type__\": \"TestrunResult\",\n  \"results_version\": 10,\n";
    j += "  \"name\": " + JsonQuoted(name) + ",\n";
    j += "  \"info\": {\"system\": {\"renderer\": " + JsonQuoted(name) +
         ", \"version\": " + JsonQuoted(driver ? driver->version : "") + "}},\n";
    j += "  \"options\": {\"profile\": [\"quillory\"]},\n";
    j += "  \"time_elapsed\": " + time(startSeconds, startSeconds + run.wallSeconds) + ",\n";
    j += "  \"tests\": {";
    bool first = true;
    for (const DemoResult& d : run.demos) {
        std::string lower = DemoName(d.demo);
        lower[0] = 'd';
        j += std::string(first ? "\n" : ",\n") + "    \"quillory@" + lower +
             "\": {\"__type__\": \"TestResult\", \"result\": \"" + status(d.outcome) +
             "\", \"out\": " + JsonQuoted(d.line) + ", \"err\": " + JsonQuoted(d.runFault) +
             ", \"returncode\": " + (IsExpected(d.outcome) ? "0" : "1") +
             ", \"command\": \"quillory --validate --demo " + std::to_string(d.demo) +
             "\", \"environment\": \"\", \"dmesg\": \"\", \"pid\": [], \"time\": " +
             time(0, d.seconds) + ", \"subtests\": {\"__type__\": \"Subtests\"}}";
        first = false;
    }
    j += "\n  }\n}\n";
    return j;
}

// At least two points are needed after the first frame is dropped; with one, the step between
// points would divide by zero.
std::string FrameTimePlot(const std::vector<double>& frameMs) {
    // The first frame holds the set-up: the plot starts after it, as the report's figures do.
    if (frameMs.size() < 3)
        return "";
    const int width = 320, height = 80;
    double top = *std::max_element(frameMs.begin() + 1, frameMs.end());
    // Guards the division by top when all times are zero; the line then lies flat at the bottom.
    if (top <= 0)
        top = 1;
    std::string points;
    std::size_t count = frameMs.size() - 1;
    // Times of 50, 10, 20 and 5 ms leave three points with top at 20: x is 0, 159.5 and 319, y is
    // 45, 11 and 62. A time of zero lies at 79, and the highest point stays at 11, which leaves
    // the strip above it to the label.
    for (std::size_t i = 0; i < count; ++i) {
        double x = static_cast<double>(i) * (width - 1) / static_cast<double>(count - 1);
        double y = height - 1 - frameMs[i + 1] / top * (height - 12);
        points += Number(x) + "," + Number(y) + " ";
    }
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
           "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) +
           " " + std::to_string(height) +
           "\" role=\"img\"><rect width=\"100%\" height=\"100%\" fill=\"#f4f4f4\"/>"
           "<polyline fill=\"none\" stroke=\"#2060c0\" stroke-width=\"1\" points=\"" +
           points + "\"/><text x=\"2\" y=\"10\" font-size=\"10\">" + Number(top, "%.2f") +
           " ms</text><text x=\"" + std::to_string(width - 2) + "\" y=\"" +
           std::to_string(height - 2) + "\" font-size=\"10\" text-anchor=\"end\">" +
           std::to_string(count) + " frames</text></svg>";
}

std::string ResultsPageText(const ValidationRun& run) {
    std::string h = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                    "<title>Quillory validation</title><style>"
                    "body{font-family:sans-serif;margin:1em}"
                    "table{border-collapse:collapse}"
                    "td,th{border:1px solid #ccc;padding:4px;vertical-align:top;text-align:left}"
                    "img{margin:1px;border:1px solid #888;max-width:200px;vertical-align:top}"
                    ".frames{white-space:nowrap}"
                    ".ok{background:#dfd}.FAIL,.unexpected{background:#fcc}"
                    ".expected{background:#ffd}.none{background:#eee}"
                    "</style></head><body>\n<h1>Quillory validation</h1>\n<table>\n";
    auto row = [&h](const std::string& name, const std::string& value) {
        h += "<tr><th>" + name + "</th><td>" + MarkupEscaped(value) + "</td></tr>\n";
    };
    for (const Setting& setting : RunSettings(run))
        row(setting.label, setting.value);
    std::string result = std::to_string(CountOf(run, Outcome::Ok)) + " ok, " +
                         Counted(CountOf(run, Outcome::Failed), "new failure") + ", " +
                         Counted(CountOf(run, Outcome::ExpectedFailure), "expected failure") +
                         ", " + Counted(CountOf(run, Outcome::UnexpectedPass), "unexpected pass");
    for (auto [outcome, word] :
         {std::pair{Outcome::Crash, "crashed"}, std::pair{Outcome::Timeout, "timed out"},
          std::pair{Outcome::Flake, "flaky"}, std::pair{Outcome::Skip, "skipped"}})
        if (CountOf(run, outcome) > 0)
            result += ", " + std::to_string(CountOf(run, outcome)) + " " + word;
    row("Result",
        result + ", " + std::to_string(CountOf(run, Outcome::NotChecked)) + " without references");
    h += "</table>\n<h2>Demos</h2>\n<table>\n<tr><th>Demo</th><th>Status</th><th>Exercises</th>"
         "<th>Frames (reference, drawn, difference)</th><th>Frame times</th></tr>\n";
    for (const DemoResult& d : run.demos) {
        const Demo* demo = FindDemo(d.demo);
        const char* css = d.outcome == Outcome::Ok || d.outcome == Outcome::Flake          ? "ok"
                          : !IsExpected(d.outcome) && d.outcome != Outcome::UnexpectedPass ? "FAIL"
                          : d.outcome == Outcome::UnexpectedPass  ? "unexpected"
                          : d.outcome == Outcome::ExpectedFailure ? "expected"
                                                                  : "none";
        h += "<tr class=\"" + std::string(css) + "\" id=\"" + DemoName(d.demo) + "\"><td>" +
             DemoName(d.demo) + "<br><small>" + MarkupEscaped(demo ? demo->description : "") +
             "</small></td><td>" +
             (d.notCompared.empty() ? StateWords(d.outcome) : "not compared") + Notes(d) +
             (d.reason.empty() ? ""
                               : "<br><small>expected: " + MarkupEscaped(d.reason) + "</small>") +
             "</td><td>" + MarkupEscaped(demo ? demo->features : "") + "</td><td class=\"frames\">";
        for (const FrameResult& f : d.frames) {
            std::string frame = "frame " + std::to_string(f.frame);
            h += "<div>" + frame + ":<br>";
            if (f.failed && f.picturesLeftOut)
                h += Image(f.thumb, frame + " drawn") + "<br><small>" + MarkupEscaped(f.fault) +
                     "<br>its full pictures left out: more failing frames than "
                     "--results-failures</small>";
            else if (f.failed)
                h += Image(f.ref, frame + " reference") + Image(f.thumb, frame + " drawn") +
                     Image(f.diff, frame + " difference") + "<br><a href=\"" +
                     MarkupEscaped(f.got) + "\">full size</a><br><small>" + MarkupEscaped(f.fault) +
                     "</small>";
            else
                h += Image(f.thumb, frame + " drawn");
            h += "</div>";
        }
        h += "</td><td>" + FrameTimePlot(d.info.frameMs) + "</td></tr>\n";
    }
    h += "</table>\n<p><small>Frame times are those of the validation's own runs with the "
         "virtual clock; a compared frame's time includes saving it.</small></p>\n"
         "</body></html>\n";
    return h;
}
