// Demo frames rendered as a fresh run of the program would render them, with the virtual clock,
// for the gallery, validation and the references: what a demo draws does not depend on what ran
// before it.
//
// The runs are made by worker processes, each a child running this program with --serve-runs,
// which takes one run at a time from its standard input. A worker pays the start-up (the GL
// driver's libraries and their set-up) once for many demos, and before each run puts back what
// a new process would start with (the virtual clock, the random sequence); a worker that dies
// costs only the run it was on, and the next run starts a new one.
#pragma once

#include "launcher/frame_check.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Process;
class TempFolder;

struct FreshRunOptions {
    bool headless = true;
    // Options of this run that a fresh run keeps (the storage card, the code page, the screen).
    std::vector<std::string> forwarded;
    // The run also writes its frame-time report (JSON), for its driver, EGL configuration and
    // frame times.
    bool timed = false;
    // When several workers share the machine: the cores each may take. Mesa's software
    // rasteriser is then told to start no more threads than that (unless LP_NUM_THREADS is set):
    // its threads would otherwise contend for cores the other workers are using. 0: every core.
    int coresEach = 0;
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
    // Whether the run has ended (or never started); Wait blocks until it has.
    bool Ended();
    void Wait();
    // Once ended: the frames asked for, in their order (a frame never presented comes back
    // empty), and the report's text when timed. False with the reason when the run failed.
    bool Collect(std::vector<Picture>& pictures, std::string& report, std::string& error);

  private:
    // Ended, waiting up to `seconds` for the worker's answer (negative: until it comes).
    bool Look(double seconds);
    void Fail(const std::string& error);

    FreshRunOptions m_options;
    std::unique_ptr<Process> m_process;
    int m_demo = 0;
    std::vector<int> m_frames;
    std::unique_ptr<TempFolder> m_folder;
    bool m_ended = false;
    std::string m_error;
};

// Renders the demo on the worker and waits for it: the frames in their order, a frame the demo
// never presented empty. False with the reason when the run itself failed.
bool RenderDemoFrames(RunWorker& worker, int demo, const std::vector<int>& frames,
                      std::vector<Picture>& pictures, std::string& error);

// Whether fresh runs have somewhere to save their frames: a folder can be made under the
// temporary folder and written. False with the reason, naming the folder.
bool CheckFreshRunFolder(std::string& error);

// The worker's side (--serve-runs): reads runs from standard input, one a line, and has
// `runDemo` render each, with the capture, the frame limit and the report set for it; answers
// each finished run on standard output, which the demos' own printing no longer reaches. Ends
// when the input does (status 0), or with 1 when `runDemo` says no demo can run here.
int ServeFreshRuns(const std::function<bool(int demo)>& runDemo);
