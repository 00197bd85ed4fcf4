#include "support/test_support.h"
#include "support/text_file.h"

#include "platform/codepage.h"
#include "platform/imaging.h"
#include "platform/png_file.h"
#include "toolkit/image_decode.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace test {

CodePageGuard::CodePageGuard() : saved_(GetACP()) {}

CodePageGuard::~CodePageGuard() {
    SetAnsiCodePage(saved_);
}

void ForgetImagingLeftovers() {
    if (g_imagingFactory != nullptr)
        g_imagingFactory->Release();
    // Cleared so that a second call does not release the same reference again.
    g_imagingFactory = nullptr;
    // Initialisation is counted and cannot be read back: initialise once more and see.
    for (;;) {
        // S_OK means nothing was left and only this call needs undoing. S_FALSE means the thread
        // was initialised already, so one CoUninitialize undoes this call and the next removes one
        // leftover: a count of 2 goes to 3, then 1, then 2, then 0, and the following round gets
        // S_OK. A failed call adds nothing to the count, so it is not undone.
        HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        if (result == S_OK) {
            CoUninitialize();
            return;
        }
        if (result == S_FALSE)
            CoUninitialize();
        CoUninitialize();
    }
}

static ProcessOptions KeptOutput(const std::filesystem::path& folder,
                                 const std::vector<std::string>& environment) {
    return {.environment = environment,
            .input = "/dev/null",
            .output = folder / "out",
            .errors = folder / "err"};
}

RunResult Run(const std::vector<std::string>& args, const std::vector<std::string>& environment,
              std::optional<double> seconds) {
    TempFolder scratch;
    Process process(args, KeptOutput(scratch.path(), environment));
    std::optional<ProcessEnd> end = seconds ? process.Wait(*seconds) : process.Wait();
    // `end` is taken before this, so a program that ran out of time reports -1 whatever the kill
    // brings about.
    process.Kill();
    RunResult result;
    result.status = end ? end->status : -1;
    result.out = ReadText(scratch.path() / "out");
    result.err = ReadText(scratch.path() / "err");
    return result;
}

bool WaitUntil(const std::function<bool()>& condition, double seconds,
               std::chrono::microseconds step) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is asked before the clock is read, so it is tried at least once even when
    // `seconds` is 0.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(step);
    }
    return true;
}

RunResult RunQuillory(const std::vector<std::string>& args,
                      const std::vector<std::string>& environment, const std::string& binary) {
    std::vector<std::string> command{binary};
    command.insert(command.end(), args.begin(), args.end());
    return Run(command, environment);
}

bool InPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && access((std::filesystem::path(folder) / tool).c_str(), X_OK) == 0)
            return true;
    return false;
}

Child::Child(const std::vector<std::string>& args, const std::vector<std::string>& environment)
    : process_(args, KeptOutput(folder_.path(), environment)) {}

std::optional<int> Child::Wait(double seconds) {
    std::optional<ProcessEnd> end = process_.Wait(seconds);
    if (!end)
        return std::nullopt;
    return end->status;
}

void Child::Terminate(double seconds) {
    process_.Signal(SIGTERM);
    if (!process_.Wait(seconds))
        process_.Kill();
}

void Child::Signal(int signal) {
    process_.Signal(signal);
}

std::string Child::out() const {
    return ReadText(folder_.path() / "out");
}

std::string Child::err() const {
    return ReadText(folder_.path() / "err");
}

std::vector<std::string> Files(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

Image ReadPng(const std::filesystem::path& file) {
    Image image;
    // A failed read may have filled some fields, so all are reset and empty() tells the caller.
    if (!ReadPngRgb(file, image.width, image.height, image.rgb))
        image = Image{};
    return image;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

int LastCapturedFrame(const std::filesystem::path& folder) {
    int last = -1;
    // Fifteen characters less the seven skipped and ".png" leave four for the number; atoi stops
    // at the dot, so "0012.png" gives 12.
    for (const std::string& name : Files(folder))
        if (name.size() == 15 && name.ends_with(".png"))
            last = std::max(last, std::atoi(name.c_str() + 7));
    return last;
}

bool Writing(const std::filesystem::path& folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".partial")
            return true;
    return false;
}

std::vector<std::string> BrokenFrames(const std::filesystem::path& folder) {
    std::vector<std::string> broken;
    int width = 0, height = 0;
    std::vector<std::string> pictures;
    for (const std::string& name : Files(folder)) {
        if (!name.ends_with(".png")) {
            broken.push_back(name + ": not a frame");
            continue;
        }
        pictures.push_back((folder / name).string());
        Image frame = ReadPng(folder / name);
        if (frame.empty())
            broken.push_back(name + ": the program cannot read it");
        else if (width == 0)
            width = frame.width, height = frame.height;
        else if (frame.width != width || frame.height != height)
            broken.push_back(name + ": " + std::to_string(frame.width) + "x" +
                             std::to_string(frame.height) + ", not " + std::to_string(width) + "x" +
                             std::to_string(height));
    }
    if (!pictures.empty() && InPath("pngcheck")) {
        std::vector<std::string> check = {"pngcheck", "-q"};
        check.insert(check.end(), pictures.begin(), pictures.end());
        RunResult result = Run(check, {}, 120);
        // Quiet, it names only the files it finds fault with.
        if (result.status != 0)
            broken.push_back("pngcheck: " + result.out + result.err);
    }
    return broken;
}

std::vector<std::string> ReportedRuns(const std::filesystem::path& report) {
    const char* read = "import json, sys\n"
                       "for r in json.load(open(sys.argv[1])):\n"
                       "    print(r['demo'], r['run'], r['frames'], json.dumps(r['stopped']),\n"
                       "          json.dumps(r['interrupted']))\n";
    RunResult result = Run({"python3", "-c", read, report.string()}, {}, 60);
    if (result.status != 0)
        return {"unreadable: " + result.err};
    return Lines(result.out);
}

std::string CutShortCaptureFaults(const std::filesystem::path& captures,
                                  const std::filesystem::path& report) {
    std::string faults;
    for (const std::string& broken : BrokenFrames(captures))
        faults += "broken frame: " + broken + "\n";
    std::vector<std::string> runs = ReportedRuns(report);
    if (runs.size() != 2)
        return faults + "the report holds " + std::to_string(runs.size()) + " runs\n";
    if (runs[0] != "1 1 1 false false")
        faults += "Demo01's run reads \"" + runs[0] + "\"\n";
    // Each frame is saved before it is presented and counted once it is, so every frame before
    // the last saved was counted; the end may count the last saved and one that was not saved.
    int frames = -1, last = LastCapturedFrame(captures);
    char stopped[8] = "", interrupted[8] = "";
    if (std::sscanf(runs[1].c_str(), "28 1 %d %7s %7s", &frames, stopped, interrupted) != 3 ||
        frames < last || frames > last + 2 || std::string(stopped) != "true" ||
        std::string(interrupted) != "true")
        faults += "Demo28's run reads \"" + runs[1] + "\" with frame " + std::to_string(last) +
                  " the last saved\n";
    return faults;
}

std::vector<std::string> DemoLines(const std::string& out) {
    std::vector<std::string> lines;
    for (const std::string& line : Lines(out))
        if (line.rfind("Demo", 0) == 0)
            lines.push_back(line);
    return lines;
}

std::string BeforeRunnerLine(const std::string& out) {
    std::size_t last = out.rfind("\nquillory-validate: ");
    return last == std::string::npos ? out : out.substr(0, last + 1);
}

} // namespace test
