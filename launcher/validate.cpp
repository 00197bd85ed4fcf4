#include "launcher/validate.h"

#include "demos/demo_index.h"
#include "demos/frame_name.h"
#include "launcher/driver_checks.h"
#include "launcher/expectations.h"
#include "launcher/validation_report.h"
#include "platform/data_folders.h"
#include "platform/files.h"
#include "platform/png_file.h"
#include "platform/safe_file.h"
#include "platform/wide.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Longest silence on a console that is no terminal.
constexpr auto kQuietSeconds = std::chrono::seconds(30);

// The frames of each demo that have a reference in the folder, in order; the folder is listed
// once, however many demos are asked about (it may hold many other files).
using ReferenceIndex = std::map<int, std::vector<int>>;
ReferenceIndex IndexReferences(const fs::path& folder) {
    ReferenceIndex index;
    std::error_code ec;
    for (fs::directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec)) {
        // Names as FrameFileName gives them: "demo", two digits, a dash, four digits, ".png".
        std::string name = entry->path().filename().string();
        if (name.size() != 15 || name.compare(0, 4, "demo") != 0 || name[6] != '-' ||
            name.compare(11, 4, ".png") != 0)
            continue;
        int demo = 0, frame = 0;
        auto [demoEnd, demoError] = std::from_chars(name.data() + 4, name.data() + 6, demo);
        auto [frameEnd, frameError] = std::from_chars(name.data() + 7, name.data() + 11, frame);
        if (demoError == std::errc() && demoEnd == name.data() + 6 && frameError == std::errc() &&
            frameEnd == name.data() + 11 && name == FrameFileName(demo, frame))
            index[demo].push_back(frame);
    }
    for (auto& [demo, frames] : index)
        std::sort(frames.begin(), frames.end());
    return index;
}

std::vector<int> ReferenceFrames(const ReferenceIndex& index, int demo) {
    auto found = index.find(demo);
    return found == index.end() ? std::vector<int>() : found->second;
}

// Negative entries in the demo's record are passed over; they name no frame. The demo must be one
// FindDemo knows, since its result is used without a test.
std::vector<int> CheckedFrames(int demo) {
    std::vector<int> frames;
    for (int frame : FindDemo(demo)->checkedFrames)
        if (frame >= 0)
            frames.push_back(frame);
    return frames;
}

std::string Percent(double value) {
    char text[32];
    std::snprintf(text, sizeof text, value >= 0.95 ? "%.1f%%" : "%.2f%%", value);
    return text;
}

bool WriteText(const fs::path& file, const std::string& text, std::string& error) {
    std::string why;
    if (WriteTextFileSafely(file, text, why))
        return true;
    error = "cannot write " + EscapeControls(file.string()) + ": " + why;
    return false;
}

// A folder of its own: piglit takes the first file named "result..." in a folder as the run.
bool WritePiglitResults(const fs::path& folder, const std::string& text, std::string& error) {
    std::error_code ec;
    fs::create_directory(folder, ec);
    if (ec) {
        error = "cannot make " + EscapeControls(folder.string()) + ": " + ec.message();
        return false;
    }
    return WriteText(folder / "results.json", text, error);
}

// An empty picture is no failure: nothing is written and the name stays empty, which the pages
// take as "no such picture". On success the name is kept without its folder, so the page and the
// pictures can be moved together.
bool WritePicture(const fs::path& folder, const std::string& name, const Picture& picture,
                  std::string& written, std::string& error) {
    if (picture.width <= 0 || picture.height <= 0)
        return true;
    if (!WritePng(folder / name, picture.width, picture.height, 3, picture.rgb.data(),
                  static_cast<std::ptrdiff_t>(picture.width) * 3, error))
        return false;
    written = name;
    return true;
}

// The name of one of a frame's pictures in the results folder: demoNN-FFFF-kind.png.
std::string ResultName(int demo, int frame, const char* kind) {
    // The last four characters are the ".png" that FrameFileName ends with; the kind goes in
    // before it.
    std::string name = FrameFileName(demo, frame);
    return name.substr(0, name.size() - 4) + "-" + kind + ".png";
}

// Each frame of a finished run against its reference; the pictures written when there is a
// results folder. False only when a picture could not be written.
bool CompareRun(FreshRun& run, const std::vector<int>& frames, const fs::path& references,
                const EglConfigSummary& referenceConfig, const fs::path& results,
                DemoResult& result, int& picturesLeft, std::string& error) {
    if (!run.ran)
        result.runFault = run.error;
    result.info = ParseRunInfo(run.report);
    if (!result.runFault.empty())
        return true;
    if (result.info.known)
        result.glFault = GlErrorFault(*FindDemo(result.demo), result.info.glErrors);
    if (std::string why =
            UncomparableFrames(*FindDemo(result.demo), result.info.config, referenceConfig);
        !why.empty()) {
        std::string list;
        for (int frame : frames)
            list += (list.empty() ? "" : ", ") + std::to_string(frame);
        result.notCompared =
            (frames.size() == 1 ? "frame " : "frames ") + list + " not compared: " + why;
        return true;
    }
    std::vector<Picture>& rendered = run.frames;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        FrameResult f;
        f.frame = frames[i];
        Picture reference, small;
        const Picture& drawn = rendered[i];
        fs::path file = references / FrameFileName(result.demo, frames[i]);
        std::string why;
        if (rendered[i].width == 0) {
            f.fault = run.missing[i];
        } else if (!ReadPngRgb(file, reference.width, reference.height, reference.rgb, &why,
                               // A plain frame of a large screen packs smaller than an outside
                               // file's budget allows; a reference larger than the frame is of
                               // no use, and is not decoded.
                               PngOrigin::AsLargeAs,
                               std::uint64_t(rendered[i].width) * rendered[i].height)) {
            f.fault = "cannot read the reference " + EscapeControls(file.string()) + ": " + why;
        } else {
            small = ShrinkPicture(drawn, kThumbnailShrink);
            FrameDifference d = CompareFrames(drawn, reference);
            if (d.sizesDiffer)
                f.fault = "the frame is " + std::to_string(rendered[i].width) + "x" +
                          std::to_string(rendered[i].height) + ", its reference was made at " +
                          std::to_string(reference.width) + "x" + std::to_string(reference.height);
            else if (!FrameMatches(d))
                f.fault = Percent(d.offPercent) + " of pixels off, max " +
                          std::to_string(d.maxDifference) + ", largest patch " +
                          std::to_string(d.largestPatch) + " pixels";
        }
        f.failed = !f.fault.empty();
        if (!results.empty()) {
            int demo = result.demo;
            if (!WritePicture(results, ResultName(demo, f.frame, "thumb"), small, f.thumb, error))
                return false;
            // Past the cap a failing frame keeps its thumbnail alone: a driver that fails
            // everything must not fill the disk.
            f.picturesLeftOut = f.failed && picturesLeft <= 0;
            if (f.failed && picturesLeft > 0)
                --picturesLeft;
            if (f.failed && !f.picturesLeftOut &&
                (!WritePicture(results, ResultName(demo, f.frame, "got"), rendered[i], f.got,
                               error) ||
                 !WritePicture(results, ResultName(demo, f.frame, "ref"), reference, f.ref,
                               error) ||
                 !WritePicture(results, ResultName(demo, f.frame, "diff"),
                               DifferencePicture(drawn, reference), f.diff, error)))
                return false;
        }
        result.frames.push_back(std::move(f));
    }
    return true;
}

// The faults of a result, run and frames, as its line gives them.
std::string Faults(const DemoResult& r) {
    std::string faults = r.runFault.empty() ? r.glFault : r.runFault;
    for (const FrameResult& f : r.frames)
        if (f.failed)
            faults += (faults.empty() ? "" : "; ") + ("frame " + std::to_string(f.frame) + ": ") +
                      f.fault;
    return faults;
}

// The result's state against the list of expected failures.
void Judge(DemoResult& r, const std::vector<Expectation>& expected, bool checked) {
    std::vector<int> failedFrames;
    for (const FrameResult& f : r.frames)
        if (f.failed)
            failedFrames.push_back(f.frame);
    // GL errors the demo does not raise on purpose fail it as a run does.
    RunEnd end = r.end == RunEnd::Ran && !r.glFault.empty() ? RunEnd::Failed : r.end;
    // Frames that cannot be compared are no failure of the driver's; its GL errors still are.
    checked = checked && (r.notCompared.empty() || end != RunEnd::Ran);
    r.outcome =
        checked ? Classify(r.demo, failedFrames, end, expected, r.reason) : Outcome::NotChecked;
}

// The result's line, once its state is settled.
void Conclude(DemoResult& r, bool expecting) {
    std::string faults = Faults(r);
    std::string exercises = " (exercises: " + std::string(FindDemo(r.demo)->features) + ")";
    // The list's reasons are the file's bytes: none may work the terminal.
    std::string because = r.reason.empty() ? "" : ": " + EscapeControls(r.reason);
    switch (r.outcome) {
    case Outcome::Ok:
        r.line = DemoName(r.demo) + " ok";
        break;
    case Outcome::Failed:
        r.line = DemoName(r.demo) + " FAIL " + faults + exercises;
        if (expecting)
            r.line += "; a new failure";
        break;
    case Outcome::Crash:
        r.line = DemoName(r.demo) + " CRASH " + faults + exercises;
        break;
    case Outcome::Timeout:
        r.line = DemoName(r.demo) + " TIMEOUT " + faults + exercises;
        break;
    case Outcome::Flake:
        r.line = DemoName(r.demo) + " flake: " + r.firstFault +
                 (r.newFlake ? "; passed when run again, a new flake (list it with --flakes)"
                             : "; on the list of flakes");
        break;
    case Outcome::ExpectedFailure:
        r.line = DemoName(r.demo) + " FAIL " + faults + exercises + "; expected" + because;
        break;
    case Outcome::UnexpectedPass:
        r.line =
            DemoName(r.demo) + " ok, but expected to fail" + because + "; take it off the list";
        break;
    case Outcome::Skip:
        r.line = DemoName(r.demo) + " skipped (on the list of skips)";
        break;
    case Outcome::NotChecked:
        r.line = DemoName(r.demo) + (r.notCompared.empty() ? " no reference" : " " + r.notCompared);
        break;
    }
}

void PrintHeader(const RunInfo* driver, const EglConfigSummary& referenceConfig) {
    std::printf("renderer: %s; %s\n", driver ? driver->renderer.c_str() : "unknown",
                driver ? driver->version.c_str() : "GL version unknown");
    std::printf("EGL config: %s\n", driver ? EglConfigLine(driver->config).c_str() : "unknown");
    // The runs asked for the references' sizes: a difference is the driver's lack of them.
    if (driver && referenceConfig.id != 0) {
        const EglConfigSummary& a = driver->config;
        const EglConfigSummary& b = referenceConfig;
        if (a.red != b.red || a.green != b.green || a.blue != b.blue || a.alpha != b.alpha ||
            a.depth != b.depth || a.stencil != b.stencil) {
            std::string line = EglConfigLine(b);
            std::printf("references' EGL config: %s (none here has its sizes)\n",
                        line.substr(line.find(": ") + 2).c_str());
        }
    }
}

// The JSON records of every run, as --report writes them.
bool WriteGatheredReport(const fs::path& file, const std::vector<DemoResult>& results,
                         std::string& error) {
    // Runs without a complete record are left out. The flag puts commas between records only, and
    // with no record at all the file is still valid JSON: "[]".
    std::string text = "[";
    bool first = true;
    for (const DemoResult& r : results)
        if (!r.info.record.empty()) {
            text += (first ? "\n  " : ",\n  ") + r.info.record;
            first = false;
        }
    text += first ? "]\n" : "\n]\n";
    return WriteText(file, text, error);
}

// What is asked before anything runs: the folders and files can be had. False after saying why.
bool CheckValidateSettings(const ValidateSettings& settings, std::vector<Expectation>& expected,
                           NameList& flakes, NameList& skips) {
    std::error_code ec;
    if (!fs::is_directory(settings.references, ec)) {
        std::fprintf(stderr,
                     "quillory: no reference folder %s: make one with --make-references DIR on "
                     "a driver you trust, or name one with --references\n",
                     EscapeControls(settings.references.string()).c_str());
        return false;
    }
    std::string error;
    bool read = true;
    for (const fs::path& file : settings.expectations)
        read = read && ReadExpectations(file, expected, error);
    for (const fs::path& file : settings.flakes)
        read = read && ReadNameList(file, "--flakes", flakes, error);
    for (const fs::path& file : settings.skips)
        read = read && ReadNameList(file, "--skips", skips, error);
    if (!read) {
        std::fprintf(stderr, "quillory: %s\n", error.c_str());
        return false;
    }
    const fs::path& results = settings.results;
    if (!results.empty()) {
        fs::create_directories(results, ec);
        std::string why;
        if (std::error_code ignored; !fs::is_directory(results, ignored))
            why = ec ? ec.message() : "it is not a folder";
        else
            CanWriteInFolder(results, why);
        if (!why.empty()) {
            std::fprintf(stderr,
                         "quillory: cannot write the results folder %s: %s; give --results a "
                         "folder that can be written\n",
                         EscapeControls(results.string()).c_str(), why.c_str());
            return false;
        }
    }
    if (std::string why; !settings.report.empty() && !CanWriteFile(settings.report, why)) {
        std::fprintf(stderr, "quillory: cannot write the report %s: %s\n",
                     EscapeControls(settings.report.string()).c_str(), why.c_str());
        return false;
    }
    return true;
}

} // namespace

// When nothing is found the path beside the program is still returned, so that the message about a
// missing folder has a path to name.
fs::path DefaultReferenceFolder() {
    fs::path found = FindDataFile("references");
    return found.empty() ? ExecutableFolder() / "references" : found;
}

int RunValidateCommand(const std::vector<int>& demos, const ValidateSettings& settings,
                       const FreshRunOptions& freshOptions) {
    std::vector<Expectation> expected;
    NameList flakes, skips;
    if (!CheckValidateSettings(settings, expected, flakes, skips))
        return 1;
    const fs::path& references = settings.references;
    const fs::path& results = settings.results;
    const bool expecting = !settings.expectations.empty();
    FreshRunOptions options = freshOptions;
    options.timed = true;
    EglConfigSummary referenceConfig;
    if (std::string why; !ReadReferenceConfig(references, referenceConfig, why)) {
        std::fprintf(stderr, "quillory: %s\n", why.c_str());
        return 1;
    }
    // The runs draw as the references were drawn, where the driver can.
    if (referenceConfig.id != 0)
        for (const std::string& word : EglConfigOption(referenceConfig))
            options.forwarded.push_back(word);
    const std::size_t count = demos.size();
    const std::size_t jobs = static_cast<std::size_t>(std::max(1, settings.jobs));
    const bool terminal = isatty(fileno(stdout));
    using Clock = std::chrono::steady_clock;
    RunPool pool(options, std::min(jobs, count));
    std::vector<std::vector<int>> frames(count);
    ValidationRun run;
    run.references = references.string();
    for (const fs::path& file : settings.expectations)
        run.expectations += (run.expectations.empty() ? "" : ", ") + file.string();
    run.demos.resize(count);
    std::vector<bool> done(count, false);
    const ReferenceIndex referenceIndex = IndexReferences(references);
    const Clock::time_point started = Clock::now();
    const double startedAt =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    for (std::size_t i = 0; i < count; ++i) {
        DemoResult& result = run.demos[i];
        result.demo = demos[i];
        frames[i] = ReferenceFrames(referenceIndex, demos[i]);
        if (MatchName(skips, DemoName(demos[i])) >= 0)
            result.outcome = Outcome::Skip;
        else if (frames[i].empty())
            Judge(result, expected, false);
        if (result.outcome == Outcome::Skip || frames[i].empty()) {
            Conclude(result, expecting);
            done[i] = true;
        } else {
            pool.Add(i, demos[i], frames[i]);
        }
    }
    std::vector<bool> flakeSeen(flakes.patterns.size(), false);
    int picturesLeft = settings.resultsFailures;
    std::size_t printed = 0;
    bool headerShown = false, progressShown = false;
    // A console that says nothing for minutes looks hung to a board farm.
    Clock::time_point lastSaid = Clock::now();
    std::string error;
    while (printed < count) {
        std::size_t index = 0;
        double seconds = 0;
        FreshRun fresh;
        // Awake now and then, for the progress line.
        bool ended = pool.Next(1.0, index, seconds, fresh);
        if (ended) {
            DemoResult& kept = run.demos[index];
            // Every run would meet it: the command ends with its one line, the other workers
            // with it.
            if (fresh.endsAll) {
                if (progressShown)
                    std::printf("\r\033[K");
                std::fflush(stdout);
                std::fprintf(stderr, "%s\n", fresh.error.c_str());
                return 1;
            }
            // A run again is judged apart: the first result stays, pictures and all.
            DemoResult result;
            result.demo = kept.demo;
            result.runs = kept.runs + 1;
            result.seconds = seconds;
            result.end = fresh.timedOut  ? RunEnd::TimedOut
                         : fresh.crashed ? RunEnd::Crashed
                         : fresh.ran     ? RunEnd::Ran
                                         : RunEnd::Failed;
            if (!CompareRun(fresh, frames[index], references, referenceConfig,
                            kept.runs == 0 ? results : "", result, picturesLeft, error)) {
                std::fprintf(stderr, "%squillory: %s\n", progressShown ? "\n" : "", error.c_str());
                return 1;
            }
            Judge(result, expected, true);
            bool failing = !IsExpected(result.outcome) && result.outcome != Outcome::UnexpectedPass;
            bool again = false;
            if (kept.runs == 0) {
                kept = std::move(result);
                int flake = failing ? MatchName(flakes, DemoName(kept.demo)) : -1;
                if (flake >= 0) {
                    flakeSeen[static_cast<std::size_t>(flake)] = true;
                    kept.firstFault = Faults(kept);
                    kept.outcome = Outcome::Flake;
                } else {
                    again = failing && settings.flakeRetries > 0;
                }
            } else if (result.outcome == Outcome::Ok) {
                // The failing run's pictures are what the page shows of a flake.
                kept.firstFault = Faults(kept);
                kept.runs = result.runs;
                kept.outcome = Outcome::Flake;
                kept.newFlake = true;
            } else {
                kept.runs = result.runs;
                again = kept.runs <= settings.flakeRetries;
            }
            if (again) {
                pool.Add(index, demos[index], frames[index]);
            } else {
                Conclude(kept, expecting);
                done[index] = true;
            }
        }
        if (progressShown && done[printed]) {
            std::printf("\r\033[K");
            progressShown = false;
        }
        for (; printed < count && done[printed]; ++printed) {
            const DemoResult& result = run.demos[printed];
            if (!headerShown && result.info.known) {
                PrintHeader(&result.info, referenceConfig);
                headerShown = true;
            }
            std::printf("%s\n", result.line.c_str());
            lastSaid = Clock::now();
        }
        std::string names;
        for (int demo : pool.RunningDemos())
            names += " " + DemoName(demo);
        // On a terminal, what runs now, in place; elsewhere a line now and then.
        if (terminal && printed < count) {
            std::printf("\r\033[K[%zu/%zu done] running%s", printed, count, names.c_str());
            progressShown = true;
        } else if (!terminal && printed < count && Clock::now() - lastSaid > kQuietSeconds) {
            std::printf("[%zu/%zu done] running%s\n", printed, count, names.c_str());
            lastSaid = Clock::now();
        }
        std::fflush(stdout);
    }

    int counts[static_cast<int>(Outcome::NotChecked) + 1] = {};
    std::string unchecked, uncompared, newFlakes;
    for (const DemoResult& r : run.demos) {
        ++counts[static_cast<int>(r.outcome)];
        std::string& list = r.notCompared.empty() ? unchecked : uncompared;
        if (r.outcome == Outcome::NotChecked)
            list += (list.empty() ? "" : ", ") + DemoName(r.demo);
        if (r.newFlake)
            newFlakes += (newFlakes.empty() ? "" : ", ") + DemoName(r.demo);
    }
    auto countOf = [&](Outcome outcome) { return counts[static_cast<int>(outcome)]; };
    int ok = countOf(Outcome::Ok);
    int newFailures = countOf(Outcome::Failed);
    int expectedFailures = countOf(Outcome::ExpectedFailure);
    int unexpectedPasses = countOf(Outcome::UnexpectedPass);
    if (expecting)
        std::printf("%d ok, %d new failure%s, %d expected failure%s, %d unexpected pass%s", ok,
                    newFailures, newFailures == 1 ? "" : "s", expectedFailures,
                    expectedFailures == 1 ? "" : "s", unexpectedPasses,
                    unexpectedPasses == 1 ? "" : "es");
    else
        std::printf("%d ok, %d failed", ok, newFailures);
    for (auto [outcome, word] :
         {std::pair{Outcome::Crash, "crashed"}, std::pair{Outcome::Timeout, "timed out"},
          std::pair{Outcome::Flake, "flaky"}, std::pair{Outcome::Skip, "skipped"}})
        if (countOf(outcome) > 0)
            std::printf(", %d %s", countOf(outcome), word);
    if (!unchecked.empty())
        std::printf(", not checked (no reference): %s", unchecked.c_str());
    if (!uncompared.empty())
        std::printf(", not compared (EGL configuration): %s", uncompared.c_str());
    std::printf("\n");
    if (!newFlakes.empty())
        std::printf("new flakes (passed when run again): %s\n", newFlakes.c_str());
    std::string stale;
    for (std::size_t k = 0; k < flakes.patterns.size(); ++k)
        if (!flakeSeen[k])
            stale += (stale.empty() ? "" : ", ") + EscapeControls(flakes.patterns[k]);
    if (!stale.empty())
        std::printf("flakes listed that did not fail here, perhaps stale: %s\n", stale.c_str());

    run.wallSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    bool written = true;
    if (!results.empty())
        written = WriteText(results / "results.xml", JUnitText(run), error) &&
                  WriteText(results / "index.html", ResultsPageText(run), error) &&
                  WriteText(results / "results.csv", ResultsCsvText(run), error) &&
                  WriteText(results / "failures.csv", FailuresCsvText(run), error) &&
                  WritePiglitResults(results / "piglit", PiglitResultsText(run, startedAt), error);
    if (written && !settings.report.empty())
        written = WriteGatheredReport(settings.report, run.demos, error);
    int status = 0;
    for (const DemoResult& r : run.demos)
        if (!IsExpected(r.outcome))
            status = 1;
    if (countOf(Outcome::NotChecked) + countOf(Outcome::Skip) == static_cast<int>(count)) {
        if (unchecked.empty() && !uncompared.empty())
            std::fprintf(stderr, "quillory: no demo could be checked: this driver has no EGL "
                                 "configuration like the references'; validate other demos too\n");
        else
            std::fprintf(stderr,
                         "quillory: no demo could be checked: %s has no reference for them\n",
                         EscapeControls(references.string()).c_str());
        status = 1;
    }
    if (!written) {
        std::fprintf(stderr, "quillory: %s\n", error.c_str());
        status = 1;
    }
    // The last line, for a farm or a CI log to read whatever came before.
    std::printf("quillory-validate: %s, %d passed, %d failed, %d crashed, %d timed out, %d flaky, "
                "%d expected failures, %d unexpected passes, %d skipped, %d missing, "
                "exit_code: %d\n",
                status == 0 ? "pass" : "fail", ok, newFailures, countOf(Outcome::Crash),
                countOf(Outcome::Timeout), countOf(Outcome::Flake), expectedFailures,
                unexpectedPasses, countOf(Outcome::Skip), countOf(Outcome::NotChecked), status);
    std::fflush(stdout);
    return status;
}

int RunMakeReferencesCommand(const std::vector<int>& demos, const fs::path& folder,
                             const FreshRunOptions& options, int jobs) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (std::error_code ignored; !fs::is_directory(folder, ignored)) {
        std::fprintf(stderr, "quillory: cannot make the reference folder %s%s\n",
                     EscapeControls(folder.string()).c_str(),
                     ec ? (": " + ec.message()).c_str() : "");
        return 1;
    }
    if (std::string why; !CanWriteInFolder(folder, why)) {
        std::fprintf(stderr, "quillory: cannot write to the reference folder %s: %s\n",
                     EscapeControls(folder.string()).c_str(), why.c_str());
        return 1;
    }
    // The frames are drawn with the configuration of the references already there, where the
    // driver has it; the report says which they were drawn with.
    EglConfigSummary kept, drawn;
    if (std::string why; !ReadReferenceConfig(folder, kept, why)) {
        std::fprintf(stderr, "quillory: %s\n", why.c_str());
        return 1;
    }
    FreshRunOptions timed = options;
    timed.timed = true;
    if (kept.id != 0)
        for (const std::string& word : EglConfigOption(kept))
            timed.forwarded.push_back(word);
    RunPool pool(timed, std::min<std::size_t>(std::max(1, jobs), demos.size()));
    for (std::size_t i = 0; i < demos.size(); ++i)
        pool.Add(i, demos[i], CheckedFrames(demos[i]));
    // Runs end in any order; the references are written in the demos'.
    std::map<std::size_t, FreshRun> finished;
    const ReferenceIndex before = IndexReferences(folder);
    int status = 0;
    std::string updated; // what a failure to write leaves new, to say so
    for (std::size_t next = 0; next < demos.size(); ++next) {
        while (!finished.contains(next)) {
            std::size_t key = 0;
            double seconds = 0;
            FreshRun ended;
            if (!pool.Next(1.0, key, seconds, ended))
                continue;
            // Every run would meet it: no need to wait for the others.
            if (ended.endsAll) {
                std::fprintf(stderr, "%s\n", ended.error.c_str());
                return 1;
            }
            finished[key] = std::move(ended);
        }
        FreshRun run = std::move(finished[next]);
        finished.erase(next);
        const int demo = demos[next];
        std::vector<int> frames = CheckedFrames(demo);
        if (run.ran && drawn.id == 0)
            drawn = ParseRunInfo(run.report).config;
        if (run.endsAll) {
            std::fprintf(stderr, "%s\n", run.error.c_str());
            return 1;
        }
        std::string fault = run.error;
        for (std::size_t i = 0; run.ran && fault.empty() && i < frames.size(); ++i)
            if (run.frames[i].width == 0)
                fault = "frame " + std::to_string(frames[i]) + ": " + run.missing[i] +
                        " (its kept frames are its record's checkedFrames)";
        // A driver that gets the demo's GL errors wrong is not one to take references from.
        if (RunInfo info = ParseRunInfo(run.report); run.ran && fault.empty() && info.known)
            fault = GlErrorFault(*FindDemo(demo), info.glErrors);
        // One demo's failure keeps that demo's references as they were; the rest go on.
        if (!fault.empty()) {
            std::fprintf(stderr, "quillory: %s: %s; its references are kept as they were\n",
                         DemoName(demo).c_str(), fault.c_str());
            status = 1;
            continue;
        }
        // Each new frame replaces its old one whole (written beside it, then renamed); frames
        // no longer kept go only once every new one is in place, so that a failure leaves every
        // reference whole, old or new.
        std::string written;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const Picture& frame = run.frames[i];
            std::string error;
            if (!WritePng(folder / FrameFileName(demo, frames[i]), frame.width, frame.height, 3,
                          frame.rgb.data(), frame.width * 3, error)) {
                if (!written.empty())
                    updated += (updated.empty() ? "" : ", ") + DemoName(demo) + " (frames " +
                               written + ")";
                std::fprintf(stderr, "quillory: %s; %s, the other references are as they were\n",
                             error.c_str(),
                             updated.empty() ? "no reference was updated"
                                             : ("updated: " + updated).c_str());
                return 1;
            }
            written += (written.empty() ? "" : ", ") + std::to_string(frames[i]);
        }
        updated += (updated.empty() ? "" : ", ") + DemoName(demo);
        for (int old : ReferenceFrames(before, demo))
            if (std::find(frames.begin(), frames.end(), old) == frames.end())
                fs::remove(folder / FrameFileName(demo, old), ec);
        std::printf("%s: %zu reference frame%s\n", DemoName(demo).c_str(), frames.size(),
                    frames.size() == 1 ? "" : "s");
        std::fflush(stdout);
    }
    if (updated.empty() || drawn.id == 0)
        return status;
    std::string error;
    if (!WriteText(folder / kReferenceConfigFile, ReferenceConfigText(drawn), error)) {
        std::fprintf(stderr,
                     "quillory: %s; updated: %s, but validation cannot know what they "
                     "were drawn with\n",
                     error.c_str(), updated.c_str());
        return 1;
    }
    // References of other demos, drawn with another configuration, stay beside these.
    bool othersLeft = std::ranges::any_of(before, [&demos](const auto& entry) {
        return std::ranges::find(demos, entry.first) == demos.end();
    });
    if (kept.id != 0 && drawn.alpha != kept.alpha && othersLeft) {
        std::string was = EglConfigLine(kept), now = EglConfigLine(drawn);
        std::fprintf(stderr,
                     "quillory: the folder's other references were drawn with %s, these with %s "
                     "(this driver has no configuration like the first): make every demo's anew "
                     "on one driver\n",
                     was.substr(was.find(": ") + 2).c_str(),
                     now.substr(now.find(": ") + 2).c_str());
    }
    return status;
}
