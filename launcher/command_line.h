// The program's command line: runs the launcher as the handset would, or one of the desktop
// extensions (demo selection, off-screen rendering, capture, tag and folder reports).
#pragma once

#include "demos/capture.h"
#include "launcher/launcher_options.h"
#include "launcher/measuring.h"

#include <string>
#include <vector>

// What the command line asks for, read whole before any of it is acted on.
struct OptionRecord;
struct CommandLine {
    std::vector<const OptionRecord*> given; // each option once, in the order first given
    const OptionRecord* command = nullptr;  // in place of the launcher
    LaunchOptions launch;                   // g_launchOptions, once a window is needed
    bool headless = false;
    // As --window-system names it ("headless" for --headless too); empty: chosen by what is set.
    std::string windowSystem;
    bool virtualClock = false;
    bool enableAll = false;
    bool verbose = false; // --list --verbose
    int screenWidth = 800, screenHeight = 480;
    CaptureSettings capture;
    int frames = 0; // each demo run ends after this many; 0: no limit
    std::vector<std::string> tagFiles;
    std::string scanFolder;
    std::string musicFolder;
    MeasuringOptions measuring;
    std::vector<std::string> forwarded; // options, with their values, that fresh runs keep
    // --egl-config: red, green, blue, alpha, depth and stencil sizes; empty: the usual choice.
    std::vector<int> eglConfig;
};

// Runs the whole command line in this process.
int QuilloryMain(int argc, char** argv);

// What needs a window, a GL context, a picture or a font: the launcher, the demos and the
// measuring commands, given the command line read whole.
using GraphicalRun = int (*)(int argc, char** argv, const CommandLine& line);

// Reads the command line and answers what needs none of that (--help, --version, --list, --tag,
// --scan and every usage error) itself; hands the rest to `graphical`. The program hands it to
// its graphics module, which loads the GL, EGL, window, codec and font libraries.
int RunCommandLine(int argc, char** argv, GraphicalRun graphical);

// The part of QuilloryMain that `graphical` stands for, run in this process.
int RunGraphical(int argc, char** argv, const CommandLine& line);

// Reads every argument into `line`, with the usage error printed when there is one. kGoOn, or the
// status to exit with after a usage error or an answer.
inline constexpr int kGoOn = -1;
int ReadCommandLine(int argc, char** argv, CommandLine& line);

// Prints the usage error in the program's voice; the status to exit with.
int UsageError(const std::string& message);
// The same for a message whose quoted names are escaped already (a platform's reason), so that
// their escapes are not escaped again.
int PrintableUsageError(const std::string& message);
