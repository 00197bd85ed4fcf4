// Helpers shared by the suites: running the program and other programs, reading captures.
// Temporary folders are the program's own (platform/temp_folder.h).
#pragma once

#include "platform/process.h"
#include "platform/temp_folder.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace test {

// Puts the code page behind CP_ACP back as it was when the test ends: it is process-wide, and
// the next test in the same process expects the default.
class CodePageGuard {
  public:
    CodePageGuard();
    ~CodePageGuard();
    CodePageGuard(const CodePageGuard&) = delete;
    CodePageGuard& operator=(const CodePageGuard&) = delete;

  private:
    int saved_;
};

// The cover demos keep the shared imaging factory when they end, and the picture demos leave COM
// initialised on their thread, as the handset's do. A test that counts imaging objects or
// initialisations calls this first, so that it starts from none whatever ran before it in the
// process.
void ForgetImagingLeftovers();

struct RunResult {
    int status = -1; // exit status, or -1 when the process did not exit normally
    std::string out; // standard output
    std::string err; // standard error
};

// Runs a program to its end with no input, keeping its output; with `seconds`, one still running
// then is killed (status -1). Extra environment entries are "NAME=value".
RunResult Run(const std::vector<std::string>& args,
              const std::vector<std::string>& environment = {},
              std::optional<double> seconds = std::nullopt);

// Runs the built program (or another copy of it) with these arguments.
RunResult RunQuillory(const std::vector<std::string>& args,
                      const std::vector<std::string>& environment = {},
                      const std::string& binary = QUILLORY_BINARY);

// Asks `condition` every `step` until it holds (true) or `seconds` have passed (false).
bool WaitUntil(const std::function<bool()>& condition, double seconds = 20,
               std::chrono::microseconds step = std::chrono::milliseconds(50));

// Whether an executable of this name is in one of PATH's folders.
bool InPath(const std::string& tool);

// A program started in the background with no input, its output kept in files; killed if still
// running when the object goes.
class Child {
  public:
    explicit Child(const std::vector<std::string>& args,
                   const std::vector<std::string>& environment = {});
    bool started() const { return process_.started(); }
    int id() const { return process_.id(); }
    // The exit status once it has ended within `seconds` (-1 for a signal); nothing if not.
    std::optional<int> Wait(double seconds);
    // Asks it to end, and makes it end if it has not within `seconds`.
    void Terminate(double seconds);
    void Signal(int signal);
    std::string out() const;
    std::string err() const;

  private:
    TempFolder folder_;
    Process process_;
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // top row first
    bool empty() const { return width == 0; }
    // Pixel at (x, y) measured from the lower-left corner, as GL's window coordinates are.
    const std::uint8_t* AtGl(int x, int y) const {
        return &rgb[(static_cast<std::size_t>(height - 1 - y) * width + x) * 3];
    }
};

Image ReadPng(const std::filesystem::path& file);

// The names of the files in a folder, sorted.
std::vector<std::string> Files(const std::filesystem::path& folder);

// The lines --validate printed about demos ("Demo07 ok"), without the header and the summary.
std::vector<std::string> DemoLines(const std::string& out);

// What --validate printed before its last line, the one for runners ("quillory-validate: ...").
std::string BeforeRunnerLine(const std::string& out);

// The text's lines, without their line breaks (a last line without one included).
std::vector<std::string> Lines(const std::string& text);

// The highest frame number among a run's captures in the folder; -1 for none.
int LastCapturedFrame(const std::filesystem::path& folder);

// Whether a file is being written in the folder now: its temporary file beside the final name
// exists.
bool Writing(const std::filesystem::path& folder);

// What is wrong with a capture folder that a run cut short left: each file that is not a whole
// frame of the first one's size (a temporary file left behind, a picture that pngcheck, when
// installed, or the program's reader refuses), with its name. Empty when every file is whole.
std::vector<std::string> BrokenFrames(const std::filesystem::path& folder);

// A JSON report's records as Python's json module reads them, one line each: "demo run frames
// stopped interrupted" ("28 1 40 true true"). One line starting "unreadable" when it cannot.
std::vector<std::string> ReportedRuns(const std::filesystem::path& report);

// What is wrong with what `--demo 1 --demo 28 --capture FOLDER --report REPORT` left when its
// display went away during Demo28: a broken frame, or a report without Demo01's whole run and
// Demo28's, stopped and interrupted, counted as far as its frames were saved. Empty when all is
// as it should be.
std::string CutShortCaptureFaults(const std::filesystem::path& captures,
                                  const std::filesystem::path& report);

} // namespace test
