#include "launcher/fresh_runs.h"

#include "demos/capture.h"
#include "demos/demo.h"
#include "demos/demo_index.h"
#include "demos/frame_name.h"
#include "demos/run_report.h"
#include "platform/ending.h"
#include "platform/png_file.h"
#include "platform/process.h"
#include "platform/safe_file.h"
#include "platform/system.h"
#include "platform/temp_folder.h"
#include "platform/wide.h"

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kMostReportBytes = 64u << 20;
// The worker's answers to a run: "done" once its frames and report are on disk; "fail REASON"
// for a run that could not be served; "stop LINE" for a failure that every run would meet (the
// display gone, the temporary folder full), with the line to say.
constexpr char kRunDone[] = "done";
constexpr std::string_view kRunFailed = "fail ";
constexpr std::string_view kAllStop = "stop ";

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
    m_ended = m_timedOut = m_crashed = m_endsAll = false;
    m_error.clear();
    m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(m_options.timeoutSeconds);
    m_folder = std::make_unique<TempFolder>();
    if (m_folder->path().empty()) {
        m_endsAll = true;
        return Fail("quillory: " + m_folder->error());
    }
    if (m_folder->path().string().find('\n') != std::string::npos) {
        m_endsAll = true;
        return Fail("quillory: the temporary folder's name " +
                    EscapeControls(m_folder->path().string()) +
                    " holds a line break; set TMPDIR to a folder without one");
    }
    if (!m_process || !m_process->started()) {
        std::string error;
        fs::path self = ThisProgramFile(error);
        // No run could start a worker either.
        m_endsAll = self.empty();
        if (self.empty())
            return Fail("quillory: " + error);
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
            m_endsAll = true;
            return Fail("quillory: " + why);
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

bool RunWorker::Ended(double seconds) {
    return Look(seconds);
}

void RunWorker::Wait() {
    while (!Look(-1)) {
    }
}

bool RunWorker::Look(double seconds) {
    if (m_ended || !Busy())
        return true;
    using Clock = std::chrono::steady_clock;
    double left = std::chrono::duration<double>(m_deadline - Clock::now()).count();
    double wait = std::max(0.0, seconds < 0 ? left : std::min(seconds, left));
    std::string line;
    switch (m_process->ReadLine(line, wait)) {
    case Process::Reading::NotYet:
        if (Clock::now() < m_deadline)
            return false;
        // Stopped, hung in the driver or just too slow: the worker is killed with the run.
        m_process->Kill();
        m_timedOut = true;
        Fail("no answer within " + std::to_string(m_options.timeoutSeconds) +
             " s, so the run was stopped (--timeout sets the limit)");
        break;
    case Process::Reading::Line:
        if (line == kRunDone) {
            m_ended = true;
            return true;
        }
        if (line.starts_with(kRunFailed)) {
            Fail(line.substr(kRunFailed.size()));
        } else if (line.starts_with(kAllStop)) {
            m_endsAll = true;
            Fail(line.substr(kAllStop.size()));
        } else {
            Fail("the worker process answered \"" + EscapeControls(line) + "\"");
        }
        break;
    case Process::Reading::Ended: {
        ProcessEnd end = m_process->Wait();
        m_crashed = m_process->error().empty();
        if (!m_process->error().empty())
            Fail(m_process->error());
        else if (end.signal != 0)
            Fail("the run ended by signal " + std::to_string(end.signal) +
                 (sigabbrev_np(end.signal) ? std::string(" (") + sigabbrev_np(end.signal) + ")"
                                           : ""));
        else if (end.status != 0)
            Fail("the run ended with status " + std::to_string(end.status));
        else
            Fail("the worker process ended before the run did");
        break;
    }
    }
    // A worker that failed a run is not trusted with the next: a new one starts then.
    m_process.reset();
    return true;
}

FreshRun RunWorker::Collect() {
    Wait();
    FreshRun run;
    int demo = m_demo;
    m_demo = 0;
    std::unique_ptr<TempFolder> folder = std::move(m_folder);
    run.timedOut = m_timedOut;
    run.crashed = m_crashed;
    run.endsAll = m_endsAll;
    if (!m_error.empty()) {
        run.error = m_error;
        return run;
    }
    run.ran = true;
    run.frames.resize(m_frames.size());
    run.missing.resize(m_frames.size());
    for (std::size_t i = 0; i < m_frames.size(); ++i) {
        fs::path file = folder->path() / FrameFileName(demo, m_frames[i]);
        Picture& picture = run.frames[i];
        std::error_code ec;
        std::string why;
        if (!fs::exists(fs::symlink_status(file, ec)))
            run.missing[i] = "never presented";
        // The worker wrote it at the screen's size: no budget for outside pictures applies.
        else if (!ReadPngRgb(file, picture.width, picture.height, picture.rgb, &why,
                             PngOrigin::Ours)) {
            picture = Picture{};
            run.missing[i] =
                "its saved frame " + EscapeControls(file.string()) + " cannot be read: " + why;
        }
    }
    fs::path file = folder->path() / "run.json";
    std::error_code ec;
    std::uintmax_t size = fs::file_size(file, ec);
    if (!ec && size <= kMostReportBytes)
        if (std::FILE* in = std::fopen(file.c_str(), "rb")) {
            run.report.resize(size);
            run.report.resize(std::fread(run.report.data(), 1, run.report.size(), in));
            std::fclose(in);
        }
    return run;
}

RunPool::RunPool(const FreshRunOptions& options, std::size_t jobs) {
    FreshRunOptions each = options;
    if (jobs > 1) {
        long cores = sysconf(_SC_NPROCESSORS_ONLN);
        each.coresEach =
            std::max(1, static_cast<int>(std::max(1L, cores)) / static_cast<int>(jobs));
    }
    for (std::size_t k = 0; k < std::max<std::size_t>(1, jobs); ++k)
        m_workers.push_back(std::make_unique<RunWorker>(each));
}

void RunPool::Add(std::size_t key, int demo, const std::vector<int>& frames) {
    m_queue.push_back({key, demo, frames});
}

std::vector<int> RunPool::RunningDemos() const {
    std::vector<int> demos;
    for (const Running& r : m_running)
        demos.push_back(r.demo);
    return demos;
}

void RunPool::StartRuns() {
    using Clock = std::chrono::steady_clock;
    const std::size_t most = m_answered ? m_workers.size() : 1;
    while (m_running.size() < most && !m_queue.empty()) {
        RunWorker* idle = nullptr;
        for (auto& worker : m_workers)
            if (!worker->Busy())
                idle = worker.get();
        Queued next = std::move(m_queue.front());
        m_queue.pop_front();
        idle->Start(next.demo, next.frames);
        m_running.push_back({next.key, next.demo, idle, Clock::now()});
    }
}

bool RunPool::Next(double seconds, std::size_t& key, double& runSeconds, FreshRun& run) {
    using Clock = std::chrono::steady_clock;
    StartRuns();
    const auto until = Clock::now() + std::chrono::duration<double>(std::max(0.0, seconds));
    while (!m_running.empty()) {
        // A lone run is waited on for the time left; several are looked at in turn.
        double left = std::chrono::duration<double>(until - Clock::now()).count();
        double wait = m_running.size() == 1 ? std::max(0.0, left) : 0;
        for (std::size_t k = 0; k < m_running.size(); ++k) {
            if (!m_running[k].worker->Ended(wait))
                continue;
            Running ended = m_running[k];
            m_running.erase(m_running.begin() + static_cast<std::ptrdiff_t>(k));
            key = ended.key;
            runSeconds = std::chrono::duration<double>(Clock::now() - ended.start).count();
            run = ended.worker->Collect();
            m_answered = true;
            return true;
        }
        if (Clock::now() >= until)
            return false;
        if (m_running.size() > 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

std::uint64_t FreshRunBytes(int screenWidth, int screenHeight, std::size_t framesEach) {
    // A PNG of incompressible rows is their size and a little more.
    std::uint64_t frame = std::uint64_t(std::max(1, screenWidth)) * std::max(1, screenHeight) * 3;
    return (frame + frame / 64 + 4096) * framesEach + kMostReportBytes / 16;
}

bool CheckFreshRunFolder(std::uint64_t bytesNeeded, std::string& error) {
    TempFolder folder;
    if (folder.path().empty()) {
        error = folder.error();
        return false;
    }
    const std::string base = EscapeControls(folder.path().parent_path().string());
    std::string why;
    if (!CanWriteInFolder(folder.path(), why)) {
        error = "cannot write to the temporary folder " + base + ": " + why +
                "; set TMPDIR to a folder with room to write";
        return false;
    }
    struct statvfs space {};
    if (statvfs(folder.path().c_str(), &space) == 0) {
        std::uint64_t free = std::uint64_t(space.f_bavail) * space.f_frsize;
        auto megabytes = [](std::uint64_t bytes) {
            return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB";
        };
        if (free < bytesNeeded) {
            error = "the temporary folder " + base + " has " + megabytes(free) +
                    " free, and the runs at once may need " + megabytes(bytesNeeded) +
                    " for their frames; set TMPDIR to a folder with room, or run fewer at once";
            return false;
        }
    }
    return true;
}

namespace {

int g_answers = -1;
int g_servingStatus = 0;

void Answer(std::string text) {
    text += '\n';
    std::string_view left = text;
    while (!left.empty()) {
        ssize_t written = write(g_answers, left.data(), left.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        left.remove_prefix(static_cast<std::size_t>(written));
    }
}

// EndProgramNow's line, told to the parent in place of standard error.
void TellParentTheEnd(const std::string& line) {
    std::string one = line;
    std::replace(one.begin(), one.end(), '\n', ' ');
    Answer(std::string(kAllStop) + one);
}

} // namespace

bool StartServingRuns() {
    // A parent killed outright leaves nobody to read the frames: the worker goes too, and its
    // signal handler removes what it was writing.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    g_answers = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (g_answers < 0 || nowhere < 0 || dup2(nowhere, STDOUT_FILENO) < 0) {
        std::fprintf(stderr, "quillory: --serve-runs cannot set up its output\n");
        return false;
    }
    close(nowhere);
    SendEndingLineTo(TellParentTheEnd);
    return true;
}

int ServeFreshRuns(const std::function<bool(int demo)>& runDemo) {
    char* text = nullptr;
    std::size_t capacity = 0;
    ssize_t length;
    int& status = g_servingStatus;
    while ((length = getline(&text, &capacity, stdin)) > 0) {
        std::string_view line(text, static_cast<std::size_t>(length));
        if (line.back() == '\n')
            line.remove_suffix(1);
        RunRequest request;
        if (!ParseRequest(line, request)) {
            Answer(std::string(kRunFailed) + "the worker cannot read the request \"" +
                   EscapeControls(std::string(line)) + "\"");
            status = 1;
            break;
        }
        std::string error;
        // No frame asked for is no capture, not every frame.
        CaptureSettings capture;
        if (!request.frames.empty())
            capture = {.folder = request.folder, .frames = request.frames, .sayUnpresented = false};
        if (!StartCapture(capture, error) ||
            (request.timed && !StartRunReport(request.folder / "run.json", error))) {
            Answer(std::string(kAllStop) + "quillory: the runs cannot save their frames: " + error +
                   "; set TMPDIR to a folder with room to write");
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
        if (!runDemo(request.demo)) {
            Answer(std::string(kAllStop) +
                   "quillory: no demo can be drawn here: the display gives EGL no configuration "
                   "to draw with");
            status = 1;
            break;
        }
        bool reported = !request.timed || WriteRunReport(error);
        StopRunReport();
        if (!reported) {
            Answer(std::string(kAllStop) + "quillory: the runs cannot save their reports: " +
                   error + "; set TMPDIR to a folder with room to write");
            status = 1;
            break;
        }
        Answer(kRunDone);
    }
    std::free(text);
    return status;
}

int ServingStatus() {
    return g_servingStatus;
}
