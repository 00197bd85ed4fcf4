#include "launcher/command_line.h"

#include "demos/demo_index.h"
#include "launcher/launcher_options.h"
#include "launcher/measuring.h"
#include "launcher/resources.h"
#include "music/cover_pictures.h"
#include "music/tag_report.h"
#include "music/track_scan_report.h"
#include "platform/capture.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/run_report.h"
#include "platform/system.h"
#include "platform/window.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kUsageError = 2;

const char kUsage[] =
    "Usage: quillory [options]\n"
    "With no options the launcher fills the screen, runs Demo32 and ends.\n"
    "\n"
    "  --demo N              run demo N (1-33) instead of Demo32; repeatable, in order\n"
    "  --interactive         no start-up demo: show the launcher and wait for input\n"
    "  --enable-all          create all 33 buttons enabled\n"
    "  --headless            render off screen even when a display is available\n"
    "  --screen WxH          the screen size the launcher sees (default 800x480)\n"
    "  --storage-card DIR    host folder standing for \\SD Card\n"
    "  --music DIR           the folder of music the cover demos (29, 30) read, with its\n"
    "                        sub-folders, in place of the storage card's music folder\n"
    "  --codepage N          the code page of single-byte text (default 949)\n"
    "  --capture DIR         save presented frames as DIR/demoNN-FFFF.png\n"
    "  --capture-frames LIST with --capture: only these frames (comma list, 'last' allowed)\n"
    "  --no-sleep            virtual clock: no waiting, the same run every time\n"
    "  --tag FILE...         print each file's tag as one JSON line and exit\n"
    "  --scan DIR            print the track list built from DIR and exit, one path a line;\n"
    "                        control characters in names are written \\n, \\t, \\r, \\xHH or\n"
    "                        \\u00HH, and a backslash as \\\\\n"
    "  --list                list the demos and exit\n"
    "  --report FILE         write each demo run's frame times (min, median, 95th\n"
    "                        percentile, max of frames the GL has finished), frames per\n"
    "                        second, GL renderer and version to FILE (.json or .csv)\n"
    "  --gallery FILE.png    render a telling frame of every built demo (or each --demo)\n"
    "                        off screen with the virtual clock, one labelled sheet; exit\n"
    "  --validate            compare chosen frames of every built demo (or each --demo)\n"
    "                        with the reference frames; one line a demo; exit 1 on a\n"
    "                        failure. In a window when there is one: checks its driver\n"
    "  --references DIR      with --validate: the reference frames (default: the folder\n"
    "                        references among the program's data, as for star.bmp)\n"
    "  --make-references DIR write the reference frames into DIR (tools/make_references.sh)\n"
    "  --help, --version     this text; the version\n"
    "\n"
    "In the launcher window (--interactive):\n"
    "  click a button        run its demo (press and release on the button; drag off to cancel)\n"
    "  Left                  run Demo30\n"
    "  Esc                   during a demo: stop it; in the launcher: end the program\n"
    "  click beside buttons  end the program (the tap)\n"
    "  window close button   end the program, also during a demo\n"
    "\n"
    "Files: star.bmp and 002.jpg, which Demo32 reads beside the program, and the folder\n"
    "\"SD Card\" standing for \\SD Card are each taken from the first of these folders\n"
    "that holds them: the program's folder; ../share/quillory from it;\n"
    "$XDG_DATA_HOME/quillory (~/.local/share/quillory); each $XDG_DATA_DIRS/quillory\n"
    "(/usr/local/share/quillory, /usr/share/quillory). --storage-card, else\n"
    "$QUILLORY_STORAGE_CARD, chooses the card instead.\n"
    "Exit status: 0 done; 1 a file, folder or display could not be used, or --validate\n"
    "found a demo off its references; 2 usage error.\n"
    "See quillory(1) for more.\n";

int UsageError(const std::string& message) {
    std::fprintf(stderr, "quillory: %s (try --help)\n", message.c_str());
    return kUsageError;
}

bool ParseInt(std::string_view text, int& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

bool ParseScreen(std::string_view text, int& width, int& height) {
    auto x = text.find('x');
    if (x == std::string_view::npos)
        return false;
    return ParseInt(text.substr(0, x), width) && ParseInt(text.substr(x + 1), height) &&
           width > 0 && height > 0 && width <= 16384 && height <= 16384;
}

bool ParseFrames(std::string_view text, CaptureSettings& capture) {
    if (text.empty())
        return false;
    while (!text.empty()) {
        auto comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        int frame = 0;
        if (item == "last")
            capture.last = true;
        else if (ParseInt(item, frame) && frame >= 0)
            capture.frames.push_back(frame);
        else
            return false;
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
        if (text.empty())
            return false;
    }
    return true;
}

void PrintDemoList() {
    for (const DemoEntry& demo : g_demoIndex)
        std::printf("%02d  %s%s\n", demo.number, demo.description,
                    demo.run ? "" : " (not available yet)");
}

} // namespace

int QuilloryMain(int argc, char** argv) {
    bool headless = false;
    bool virtualClock = false;
    bool enableAll = false;
    int screenWidth = 800, screenHeight = 480;
    CaptureSettings capture;
    bool framesGiven = false;
    std::vector<std::string> tagFiles;
    bool tagGiven = false;
    const char* scanFolder = nullptr;
    const char* musicFolder = nullptr;
    MeasuringOptions measuring;
    std::string measuringError;

    // The command line says all of how this run starts, whatever an earlier call in the same
    // process asked for.
    g_launchOptions = {};
    SetStorageCardFolder({});
    SetMusicFolder(nullptr);
    ResetAnsiCodePage();
    StopRunReport();
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc)
                return nullptr;
            (void)name;
            return argv[++i];
        };
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--version") {
            const WORD* v = g_versionInfo.productVersion;
            std::printf("quillory %u.%u.%u.%u\n", v[0], v[1], v[2], v[3]);
            return 0;
        } else if (arg == "--list") {
            PrintDemoList();
            return 0;
        } else if (arg == "--demo") {
            const char* text = value("--demo");
            int number = 0;
            if (!text)
                return UsageError("--demo needs a demo number");
            if (!ParseInt(text, number) || number < 1 || number > kDemoCount)
                return UsageError(std::string("no demo ") + text + "; demos are 1 to 33");
            g_launchOptions.demos.push_back(number);
        } else if (arg == "--interactive") {
            g_launchOptions.interactive = true;
        } else if (arg == "--enable-all") {
            enableAll = true;
        } else if (arg == "--headless") {
            headless = true;
        } else if (arg == "--no-sleep") {
            virtualClock = true;
        } else if (arg == "--screen") {
            const char* text = value("--screen");
            if (!text || !ParseScreen(text, screenWidth, screenHeight))
                return UsageError("--screen needs a size such as 800x480");
        } else if (arg == "--storage-card") {
            const char* text = value("--storage-card");
            if (!text || !*text)
                return UsageError("--storage-card needs a folder");
            std::error_code error;
            if (!std::filesystem::is_directory(text, error))
                return UsageError(std::string("--storage-card ") + text +
                                  ": no such folder; give the folder that stands for the card");
            SetStorageCardFolder(text);
        } else if (arg == "--music") {
            musicFolder = value("--music");
            if (!musicFolder || !*musicFolder)
                return UsageError("--music needs a folder");
        } else if (arg == "--codepage") {
            const char* text = value("--codepage");
            int codePage = 0;
            if (!text || !ParseInt(text, codePage) || codePage <= 0)
                return UsageError("--codepage needs a code page number such as 949");
            if (!SetAnsiCodePage(codePage))
                return UsageError("code page " + std::string(text) + " is not known here");
        } else if (arg == "--tag") {
            // Every argument after --tag that is not an option is a file.
            tagGiven = true;
            while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0)
                tagFiles.emplace_back(argv[++i]);
        } else if (arg == "--scan") {
            scanFolder = value("--scan");
            if (!scanFolder || !*scanFolder)
                return UsageError("--scan needs a folder");
        } else if (arg == "--capture") {
            const char* text = value("--capture");
            if (!text || !*text)
                return UsageError("--capture needs a folder");
            capture.folder = text;
        } else if (arg == "--capture-frames") {
            const char* text = value("--capture-frames");
            if (!text || !ParseFrames(text, capture))
                return UsageError("--capture-frames needs frame numbers such as 0,64,last");
            framesGiven = true;
        } else if (int taken = ParseMeasuringOption(argc, argv, i, measuring, measuringError);
                   taken != 0) {
            if (taken < 0)
                return UsageError(measuringError);
        } else {
            return UsageError("unknown option " + std::string(arg));
        }
    }
    if (g_launchOptions.interactive && headless)
        return UsageError("--interactive shows the launcher in a window; it does not go with "
                          "--headless");
    if (framesGiven && capture.folder.empty())
        return UsageError("--capture-frames goes with --capture");
    if (std::string clash =
            CheckMeasuringOptions(measuring, !capture.folder.empty(), g_launchOptions.interactive);
        !clash.empty())
        return UsageError(clash);
    if (tagGiven && scanFolder)
        return UsageError("--tag and --scan do not go together");
    if (tagGiven) {
        if (tagFiles.empty())
            return UsageError("--tag needs at least one file");
        return RunTagCommand(tagFiles);
    }
    if (scanFolder)
        return RunScanCommand(scanFolder);
    // After the options: the folder's device form depends on the storage card's folder.
    if (musicFolder) {
        std::u16string folder;
        std::string reason;
        if (!MusicFolderFromHost(musicFolder, folder, reason))
            return UsageError(std::string("--music ") + musicFolder + ": " + reason +
                              "; give a folder of music files");
        SetMusicFolder(folder.c_str());
    }

    for (int number : g_launchOptions.demos) {
        if (!IsDemoAvailable(number)) {
            ReportDemoNotAvailable(number);
            return kUsageError;
        }
    }
    if (IsMeasuringCommand(measuring))
        return RunMeasuringCommand(measuring, g_launchOptions.demos, headless, argc, argv);
    if (!StartReportIfAsked(measuring))
        return 1;

    std::string error;
    if (!StartCapture(capture, error)) {
        std::fprintf(stderr, "quillory: %s; give --capture a folder that can be written\n",
                     error.c_str());
        return 1;
    }
    UseVirtualClock(virtualClock);
    SetScreenSize(screenWidth, screenHeight);
    CDialog::EnableAllControls(enableAll);
    std::string fallback;
    if (!StartWindowSystem(headless, error, &fallback)) {
        std::fprintf(stderr, "quillory: cannot start the window system: %s\n", error.c_str());
        return 1;
    }
    if (g_launchOptions.interactive && std::string_view(WindowSystemName()) == "headless") {
        StopWindowSystem();
        return UsageError("--interactive needs a display: " +
                          (fallback.empty() ? std::string("DISPLAY is not set") : fallback) +
                          "; set DISPLAY to a running X server");
    }
    if (!fallback.empty())
        std::fprintf(stderr,
                     "quillory: %s; rendering off screen instead (--headless does so without "
                     "this note)\n",
                     fallback.c_str());
    int status = RunApplication();
    std::fflush(stdout);
    StopWindowSystem();
    if (!WriteReportIfAsked(measuring) && status == 0)
        status = 1;
    return status;
}
