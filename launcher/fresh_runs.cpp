#include "launcher/fresh_runs.h"

#include "demos/capture.h"
#include "demos/demo.h"
#include "demos/demo_index.h"
#include "demos/frame_name.h"
#include "demos/run_report.h"
#include "platform/png_file.h"
#include "platform/process.h"
#include "platform/safe_file.h"
#include "platform/system.h"
#include "platform/temp_folder.h"
#include "platform/wide.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kMostReportBytes = 64u << 20;
// The worker's answer to a finished run.
constexpr char kRunDone[] = "done";

// One run asked of a worker, as one line: "DEMO LIMIT TIMED FRAMES FOLDER", where LIMIT is the
// frame count the run ends after (0: its whole run), TIMED 1 for a report, FRAMES the frames to
// capture as a comma list ("-" for none) and FOLDER the rest of the line.
struct RunRequest {
    int demo = 0;
    int limit = 0;
    bool timed = false;
    std::vector<int> frames;
    fs::path folder;
};

std::string RequestLine(const RunRequest& request) {
    std::string frames;
    for (int frame : request.frames)
        frames += (frames.empty() ? "" : ",") + std::to_string(frame);
    return std::to_string(request.demo) + " " + std::to_string(request.limit) + " " +
           (request.timed ? "1 " : "0 ") + (frames.empty() ? "-" : frames) + " " +
           request.folder.string() + "\n";
}

// Reads a whole number at `at` up to the next space or comma; false when there is none.
bool TakeNumber(std::string_view& at, int& value) {
    auto [end, failure] = std::from_chars(at.data(), at.data() + at.size(), value);
    if (failure != std::errc() || end == at.data())
        return false;
    at.remove_prefix(static_cast<std::size_t>(end - at.data()));
    return true;
}

bool TakeSpace(std::string_view& at) {
    if (at.empty() || at.front() != ' ')
        return false;
    at.remove_prefix(1);
    return true;
}

bool ParseRequest(std::string_view line, RunRequest& request) {
    int timed = 0;
    if (!TakeNumber(line, request.demo) || !TakeSpace(line) || !TakeNumber(line, request.limit) ||
        !TakeSpace(line) || !TakeNumber(line, timed) || !TakeSpace(line))
        return false;
    request.timed = timed == 1;
    if (line.substr(0, 2) == "- ") {
        line.remove_prefix(1);
    } else {
        do {
            int frame = 0;
            if (!TakeNumber(line, frame))
                return false;
            request.frames.push_back(frame);
        } while (!line.empty() && line.front() == ',' && (line.remove_prefix(1), true));
    }
    if (!TakeSpace(line) || line.empty())
        return false;
    request.folder = fs::path(std::string(line));
    return true;
}

} // namespace

RunWorker::RunWorker(const FreshRunOptions& options) : m_options(options) {}

RunWorker::~RunWorker() {
    // A worker with nothing to do ends when its input does; one still rendering is killed.
    if (m_process && !Busy()) {
        m_process->CloseInput();
        m_process->Wait(2.0);
    }
}

void RunWorker::Fail(const std::string& error) {
    m_error = error;
    m_ended = true;
}

void RunWorker::Start(int demo, const std::vector<int>& frames) {
    m_demo = demo;
    m_frames = frames;
    m_ended = false;
    m_error.clear();
    m_folder = std::make_unique<TempFolder>();
    if (m_folder->path().empty())
        return Fail(m_folder->error());
    if (m_folder->path().string().find('\n') != std::string::npos)
        return Fail("the temporary folder's name " + EscapeControls(m_folder->path().string()) +
                    " holds a line break; set TMPDIR to a folder without one");
    if (!m_process || !m_process->started()) {
        std::string error;
        fs::path self = ThisProgramFile(error);
        if (self.empty())
            return Fail(error);
        std::vector<std::string> command = {self.string(), "--serve-runs", "--no-sleep"};
        if (m_options.headless)
            command.push_back("--headless");
        command.insert(command.end(), m_options.forwarded.begin(), m_options.forwarded.end());
        ProcessOptions settings{.pipes = true};
        // As many rasteriser threads as the worker's share of cores; with one core, none beside
        // the worker's own thread.
        if (m_options.coresEach > 0 && !std::getenv("LP_NUM_THREADS"))
            settings.environment = {"LP_NUM_THREADS=" + std::to_string(m_options.coresEach > 1
                                                                           ? m_options.coresEach
                                                                           : 0)};
        m_process = std::make_unique<Process>(command, settings);
        if (!m_process->started()) {
            std::string why = m_process->error();
            m_process.reset();
            return Fail(why);
        }
    }
    RunRequest request{
        .demo = demo, .timed = m_options.timed, .frames = frames, .folder = m_folder->path()};
    // Nothing after the last frame asked for is needed, but a timed run's figures are the
    // whole run's.
    if (!frames.empty() && !m_options.timed)
        request.limit = *std::max_element(frames.begin(), frames.end()) + 1;
    // A worker that can no longer read has ended; Ended says how.
    m_process->Send(RequestLine(request));
}

bool RunWorker::Ended() {
    return Look(0);
}

void RunWorker::Wait() {
    while (!Look(-1)) {
    }
}

bool RunWorker::Look(double seconds) {
    if (m_ended || !Busy())
        return true;
    std::string line;
    switch (m_process->ReadLine(line, seconds)) {
    case Process::Reading::NotYet:
        return false;
    case Process::Reading::Line:
        if (line == kRunDone) {
            m_ended = true;
            return true;
        }
        Fail("the worker process answered \"" + EscapeControls(line) + "\"");
        break;
    case Process::Reading::Ended: {
        ProcessEnd end = m_process->Wait();
        if (!m_process->error().empty())
            Fail(m_process->error());
        else if (end.signal != 0)
            Fail("the child process ended by signal " + std::to_string(end.signal));
        else if (end.status != 0)
            Fail("the demo's run ended with status " + std::to_string(end.status));
        else
            Fail("the worker process ended before the run did");
        break;
    }
    }
    // A worker that failed a run is not trusted with the next: a new one starts then.
    m_process.reset();
    return true;
}

bool RunWorker::Collect(std::vector<Picture>& pictures, std::string& report, std::string& error) {
    Wait();
    pictures.assign(m_frames.size(), Picture{});
    report.clear();
    int demo = m_demo;
    m_demo = 0;
    std::unique_ptr<TempFolder> folder = std::move(m_folder);
    if (!m_error.empty()) {
        error = m_error;
        return false;
    }
    for (std::size_t i = 0; i < m_frames.size(); ++i) {
        Picture& picture = pictures[i];
        if (!ReadPngRgb(folder->path() / FrameFileName(demo, m_frames[i]), picture.width,
                        picture.height, picture.rgb))
            picture = Picture{};
    }
    fs::path file = folder->path() / "run.json";
    std::error_code ec;
    std::uintmax_t size = fs::file_size(file, ec);
    if (!ec && size <= kMostReportBytes)
        if (std::FILE* in = std::fopen(file.c_str(), "rb")) {
            report.resize(size);
            report.resize(std::fread(report.data(), 1, report.size(), in));
            std::fclose(in);
        }
    return true;
}

bool RenderDemoFrames(RunWorker& worker, int demo, const std::vector<int>& frames,
                      std::vector<Picture>& pictures, std::string& error) {
    worker.Start(demo, frames);
    std::string report;
    return worker.Collect(pictures, report, error);
}

bool CheckFreshRunFolder(std::string& error) {
    TempFolder folder;
    if (folder.path().empty()) {
        error = folder.error();
        return false;
    }
    std::string why;
    if (CanWriteInFolder(folder.path(), why))
        return true;
    error = "cannot write to the temporary folder " +
            EscapeControls(folder.path().parent_path().string()) + ": " + why +
            "; set TMPDIR to a folder with room to write";
    return false;
}

int ServeFreshRuns(const std::function<bool(int demo)>& runDemo) {
    // The answers go where standard output went; the demos' printing goes nowhere.
    int answers = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (answers < 0 || nowhere < 0 || dup2(nowhere, STDOUT_FILENO) < 0) {
        std::fprintf(stderr, "quillory: --serve-runs cannot set up its output\n");
        return 1;
    }
    close(nowhere);
    char* text = nullptr;
    std::size_t capacity = 0;
    ssize_t length;
    int status = 0;
    while ((length = getline(&text, &capacity, stdin)) > 0) {
        std::string_view line(text, static_cast<std::size_t>(length));
        if (line.back() == '\n')
            line.remove_suffix(1);
        RunRequest request;
        if (!ParseRequest(line, request)) {
            std::fprintf(stderr, "quillory: --serve-runs cannot read the request \"%s\"\n",
                         EscapeControls(std::string(line)).c_str());
            status = 1;
            break;
        }
        std::string error;
        // No frame asked for is no capture, not every frame.
        CaptureSettings capture;
        if (!request.frames.empty())
            capture = {.folder = request.folder, .frames = request.frames};
        if (!StartCapture(capture, error) ||
            (request.timed && !StartRunReport(request.folder / "run.json", error))) {
            std::fprintf(stderr, "quillory: %s\n", error.c_str());
            status = 1;
            break;
        }
        LimitRunFrames(request.limit);
        // As a new process starts them: the demos that seed from the clock or draw from the
        // random sequence draw the same.
        RestartVirtualClock();
        crt::srand(1);
        if (const Demo* demo = FindDemo(request.demo); demo && demo->forgetShared)
            demo->forgetShared();
        bool ran = runDemo(request.demo);
        bool reported = !request.timed || WriteRunReport(error);
        StopRunReport();
        if (!reported)
            std::fprintf(stderr, "quillory: %s\n", error.c_str());
        if (!ran || !reported) {
            status = 1;
            break;
        }
        std::string done = std::string(kRunDone) + "\n";
        if (write(answers, done.data(), done.size()) != static_cast<ssize_t>(done.size()))
            break;
    }
    std::free(text);
    close(answers);
    return status;
}
