// What the command line asks for beyond the commands that need no window: the launcher, the
// demos and the measuring commands.
#include "demos/capture.h"
#include "demos/demo.h"
#include "demos/run_report.h"
#include "launcher/command_line.h"
#include "launcher/fresh_runs.h"
#include "launcher/launcher_options.h"
#include "launcher/measuring.h"
#include "music/cover_pictures.h"
#include "music/track_scan_report.h"
#include "platform/ending.h"
#include "platform/system.h"
#include "platform/wide.h"
#include "platform/window.h"
#include "render/egl_context.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// Started with no display at all, the program would otherwise draw its frames unseen and end
// with nothing but "end" to show for them.
static void PrintNoDisplayNote(const CaptureSettings& capture) {
    const char* start = "quillory: neither WAYLAND_DISPLAY nor DISPLAY is set, so the frames are "
                        "drawn off screen";
    const char* end = "set WAYLAND_DISPLAY or DISPLAY to see them in a window (--headless draws "
                      "off screen without this note)";
    if (capture.folder.empty())
        std::fprintf(stderr,
                     "%s, where nobody sees them; add --capture DIR to save them as PNG, "
                     "or %s\n",
                     start, end);
    else
        std::fprintf(stderr, "%s and saved in %s; %s\n", start,
                     EscapeControls(capture.folder.string()).c_str(), end);
}

// Hands RunGraphical over as a callback, which receives the parsed command line when the request
// needs graphics.
int QuilloryMain(int argc, char** argv) {
    return RunCommandLine(argc, argv, RunGraphical);
}

int RunGraphical(int, char**, const CommandLine& line) {
    g_launchOptions = line.launch;
    SetMusicFolder(nullptr);
    StopRunReport();
    // After the options: the folder's device form depends on the storage card's folder.
    if (!line.musicFolder.empty()) {
        std::u16string folder;
        std::string reason;
        if (!MusicFolderFromHost(line.musicFolder, folder, reason))
            return UsageError("--music " + line.musicFolder + ": " + reason +
                              "; give a folder of music files");
        SetMusicFolder(folder.c_str());
    }

    if (IsMeasuringCommand(line.measuring))
        return RunMeasuringCommand(line.measuring, g_launchOptions.demos, line.headless,
                                   line.windowSystem, line.forwarded, line.screenWidth,
                                   line.screenHeight);
    // A worker's parent hears of every failure that ends it, from here on.
    if (g_launchOptions.serveRuns && !StartServingRuns())
        return 1;
    // A driver that cannot give one run a context gives none: the parent ends the command with
    // the one line, instead of every run failing alike.
    if (g_launchOptions.serveRuns)
        SendEglFailuresTo([](const std::string& failure) { EndProgramNow(failure); });
    if (const std::vector<int>& s = line.eglConfig; s.size() == 6) {
        EglConfigSizes sizes{s[0], s[1], s[2], s[3], s[4], s[5]};
        AskForEglConfig(&sizes);
    }
    if (!StartReportIfAsked(line.measuring))
        return 1;
    // Measurements already taken are kept when the run is cut short.
    if (!line.measuring.report.empty())
        CatchInterrupts();

    std::string error;
    if (!StartCapture(line.capture, error)) {
        std::fprintf(stderr, "quillory: %s; give --capture a folder that can be written\n",
                     error.c_str());
        return 1;
    }
    LimitRunFrames(line.frames);
    UseVirtualClock(line.virtualClock);
    SetScreenSize(line.screenWidth, line.screenHeight);
    CDialog::EnableAllControls(line.enableAll);
    if (g_launchOptions.interactive && line.headless)
        return UsageError("--interactive does not go with --window-system headless");
    WindowSystemChoice choice = WindowSystemChoice::Automatic;
    bool named = !line.windowSystem.empty() && WindowSystemFromName(line.windowSystem, choice);
    std::string fallback;
    if (!StartWindowSystem(choice, error, &fallback)) {
        // The parent found this window system a moment ago.
        if (g_launchOptions.serveRuns)
            EndProgramNow("quillory: the display went away: " + error +
                          "; start the program again on a running display, or with --headless");
        if (!named || line.headless)
            std::fprintf(stderr, "quillory: cannot start the window system: %s\n", error.c_str());
        else
            std::fprintf(stderr,
                         "quillory: --window-system %s: %s; start the program where that window "
                         "system runs, or name another\n",
                         line.windowSystem.c_str(), error.c_str());
        return 1;
    }
    if (g_launchOptions.interactive && std::string_view(WindowSystemName()) == "headless") {
        StopWindowSystem();
        return PrintableUsageError(
            "--interactive needs a display: " +
            (fallback.empty() ? std::string("DISPLAY is not set") : fallback) +
            "; set WAYLAND_DISPLAY to a running compositor or DISPLAY to a running "
            "X server");
    }
    if (!fallback.empty())
        std::fprintf(stderr,
                     "quillory: %s; rendering off screen instead (--headless does so without "
                     "this note)\n",
                     fallback.c_str());
    else if (!named && !g_launchOptions.serveRuns &&
             std::string_view(WindowSystemName()) == "headless")
        PrintNoDisplayNote(line.capture);
    int status = RunApplication();
    if (EglDisplayGivesNoConfiguration() || (g_launchOptions.serveRuns && ServingStatus() != 0))
        status = 1;
    std::fflush(stdout);
    StopWindowSystem();
    bool written = WriteReportIfAsked(line.measuring);
    if (!written && status == 0)
        status = 1;
    if (int signal = InterruptSignal(); signal != 0) {
        if (written)
            std::fprintf(stderr,
                         "quillory: stopped by signal %d; the report %s holds the runs so far\n",
                         signal, EscapeControls(line.measuring.report).c_str());
        status = 128 + signal;
    }
    return status;
}
