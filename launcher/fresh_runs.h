// Demo frames rendered each in a fresh run of the program, with the virtual clock, for the
// gallery and validation: what a demo draws then does not depend on what ran before it.
#pragma once

#include "launcher/frame_check.h"

#include <filesystem>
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
};

// One demo rendering in a child process while this one does something else: several can run at
// once, each in its own temporary folder.
class FreshRun {
  public:
    FreshRun(int demo, const std::vector<int>& frames, const FreshRunOptions& options);
    ~FreshRun();
    FreshRun(const FreshRun&) = delete;
    FreshRun& operator=(const FreshRun&) = delete;

    // Whether the child has ended (or never started); Wait blocks until it has.
    bool Ended();
    void Wait();
    // Once ended: the frames asked for, in their order (a frame never presented comes back
    // empty), and the report's text when timed. False with the reason when the run failed.
    bool Collect(std::vector<Picture>& pictures, std::string& report, std::string& error);

  private:
    int m_demo;
    std::vector<int> m_frames;
    std::unique_ptr<TempFolder> m_folder;
    std::unique_ptr<Process> m_child;
    bool m_ended = false;
    int m_status = 0;
    std::string m_error;
};

// Runs the demo once, only as far as the last frame asked for, and returns the frames in their
// order; a frame the demo never presented comes back empty. False with the reason when the run
// itself failed.
bool RenderDemoFrames(int demo, const std::vector<int>& frames, const FreshRunOptions& options,
                      std::vector<Picture>& pictures, std::string& error);

// Whether fresh runs have somewhere to save their frames: a folder can be made under the
// temporary folder and written. False with the reason, naming the folder.
bool CheckFreshRunFolder(std::string& error);
