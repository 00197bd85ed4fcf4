// Demo frames rendered as a fresh run of the program would render them, with the virtual clock,
// for the gallery, validation and the references: what a demo draws does not depend on what ran
// before it.
//
// The runs are made by worker processes, each a child running this program with --serve-runs,
// which takes one run at a time from its standard input. A worker pays the start-up (the GL
// driver's libraries and their set-up) once for many demos, and before each run puts back what
// a new process would start with (the virtual clock, the random sequence); a worker that dies,
// or does not answer in time and is killed, costs only the run it was on, and the next run
// starts a new one.
#pragma once

#include "launcher/frame_check.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Process;
class TempFolder;

// A run that has not answered within this many seconds is stopped: room for the slowest demo on
// a slow software rasteriser (softpipe's Demo32 takes 15 s), its worker's start and a busy
// machine.
inline constexpr int kDefaultRunTimeout = 120;

struct FreshRunOptions {
    bool headless = true;
    // Options of this run that a fresh run keeps (the storage card, the code page, the screen,
    // the window system chosen).
    std::vector<std::string> forwarded;
    // The run also writes its frame-time report (JSON), for its driver, EGL configuration and
    // frame times.
    bool timed = false;
    // When several workers share the machine: the cores each may take. Mesa's software
    // rasteriser is then told to start no more threads than that (unless LP_NUM_THREADS is set):
    // its threads would otherwise contend for cores the other workers are using. 0: every core.
    int coresEach = 0;
    int timeoutSeconds = kDefaultRunTimeout;
};

// What a run gave once it ended.
struct FreshRun {
    // False when the run failed: `error` says why, and `timedOut` when it was stopped for
    // taking too long.
    bool ran = false;
    bool timedOut = false;
    bool crashed = false; // the worker died during the run, by a signal or a status
    // The failure is no run's own (the display went away, the temporary folder cannot take the
    // frames): every run would fail alike, and the command ends with `error`, said as it stands.
    bool endsAll = false;
    std::string error;
    // The frames asked for, in their order; a frame without a picture has the reason in
    // `missing` (never presented, or its file unreadable).
    std::vector<Picture> frames;
    std::vector<std::string> missing;
    std::string report; // the report's text when timed
};

// One worker process, rendering one demo at a time while this process does something else:
// several can work at once, each run in its own temporary folder.
class RunWorker {
  public:
    explicit RunWorker(const FreshRunOptions& options);
    ~RunWorker();
    RunWorker(const RunWorker&) = delete;
    RunWorker& operator=(const RunWorker&) = delete;

    // Asks for the demo's frames, only as far as the last of them (the whole run when timed);
    // the worker process starts first when there is none. Only once the last run is collected.
    void Start(int demo, const std::vector<int>& frames);
    // Whether a run was started and not yet collected.
    bool Busy() const { return m_demo != 0; }
    // Whether the run has ended, or was stopped at its time limit (or never started), waiting up
    // to `seconds` for it; Wait blocks until one or the other.
    bool Ended(double seconds = 0);
    void Wait();
    // Once ended: what the run gave.
    FreshRun Collect();

  private:
    // Ended, waiting up to `seconds` for the worker's answer (negative: until it comes or the
    // time limit is reached).
    bool Look(double seconds);
    void Fail(const std::string& error);

    FreshRunOptions m_options;
    std::unique_ptr<Process> m_process;
    int m_demo = 0;
    std::vector<int> m_frames;
    std::unique_ptr<TempFolder> m_folder;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_ended = false;
    bool m_timedOut = false;
    bool m_crashed = false;
    bool m_endsAll = false;
    std::string m_error;
};

// Several workers, each run given to the first that is free: the gallery's, validation's and the
// references' runs. Runs end in any order; each comes back with the key it was added with. Until
// a worker has answered, one run goes at a time, so that a driver that cannot start says so once.
class RunPool {
  public:
    RunPool(const FreshRunOptions& options, std::size_t jobs);
    void Add(std::size_t key, int demo, const std::vector<int>& frames);
    // Whether a run is queued or running.
    bool Pending() const { return !m_queue.empty() || !m_running.empty(); }
    // Starts what can start (Next does too), and says which demos are being drawn now.
    void StartRuns();
    std::vector<int> RunningDemos() const;
    // Starts what can start and waits up to `seconds` for a run to end. True with the run's key,
    // how long it took and what it gave; false when none ended meanwhile.
    bool Next(double seconds, std::size_t& key, double& runSeconds, FreshRun& run);

  private:
    struct Queued {
        std::size_t key;
        int demo;
        std::vector<int> frames;
    };
    struct Running {
        std::size_t key;
        int demo;
        RunWorker* worker;
        std::chrono::steady_clock::time_point start;
    };
    std::vector<std::unique_ptr<RunWorker>> m_workers;
    std::deque<Queued> m_queue;
    std::vector<Running> m_running;
    bool m_answered = false;
};

// Whether fresh runs have somewhere to save their frames: a folder can be made under the
// temporary folder and written, and its file system has `bytesNeeded` free. False with the
// reason, naming the folder.
bool CheckFreshRunFolder(std::uint64_t bytesNeeded, std::string& error);
// The most a run's saved frames take at the screen size: each frame's pixels, uncompressed.
std::uint64_t FreshRunBytes(int screenWidth, int screenHeight, std::size_t framesEach);

// The worker's side (--serve-runs). Starting, before the window system: the answers go where
// standard output went, the demos' printing nowhere; the worker dies with its parent; and a
// failure that ends the worker at once (its display gone, a frame it cannot write) is told to
// the parent as the run's end. False after saying why on standard error.
bool StartServingRuns();
// Reads runs from standard input, one a line, and has `runDemo` render each, with the capture,
// the frame limit and the report set for it; answers each finished run. Ends when the input does
// (status 0), or with 1 when a request cannot be served or `runDemo` says no demo can run here.
int ServeFreshRuns(const std::function<bool(int demo)>& runDemo);
// The worker's exit status: ServeFreshRuns's, once it has returned.
int ServingStatus();
