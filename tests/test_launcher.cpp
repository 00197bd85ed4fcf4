// The launcher's dialog template, its message map, and the command line.
#include "demos/capture.h"
#include "demos/demo_index.h"
#include "demos/frame_name.h"
#include "launcher/launcher_dlg.h"
#include "launcher/launcher_options.h"
#include "launcher/resources.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/wide.h"
#include "support/test_support.h"
#include "support/text_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

TEST(DialogTemplate, HasThirtyThreeButtonsInFiveColumnsAndASixth) {
    const DialogTemplate& d = g_launcherDialog;
    EXPECT_EQ(d.style, 0x90C00048u);
    EXPECT_EQ(d.exStyle, 0x80040000u);
    EXPECT_EQ(std::u16string(d.caption), u"Quillory");
    EXPECT_EQ(std::u16string(d.fontFace), u"MS Shell Dlg");
    EXPECT_EQ(d.pointSize, 8);
    EXPECT_EQ(d.cx, 358);
    EXPECT_EQ(d.cy, 178);
    ASSERT_EQ(d.itemCount, 33);

    // Column x and the ids it holds, rows at y = 12, 32, ... 112.
    struct Column {
        int x, firstId, rows;
    };
    const Column columns[] = {{8, 1000, 6},   {60, 1006, 6},  {112, 1012, 6},
                              {164, 1018, 6}, {216, 1024, 6}, {268, 1030, 3}};
    int k = 0;
    for (const Column& column : columns) {
        for (int row = 0; row < column.rows; ++row, ++k) {
            const DialogItemTemplate& b = d.items[k];
            SCOPED_TRACE("button " + std::to_string(k));
            EXPECT_EQ(b.id, column.firstId + row);
            EXPECT_EQ(b.x, column.x);
            EXPECT_EQ(b.y, 12 + 20 * row);
            EXPECT_EQ(b.cx, 52);
            EXPECT_EQ(b.cy, 20);
            char caption[16];
            std::snprintf(caption, sizeof caption, "Demo%02d", k + 1);
            EXPECT_EQ(WideToUtf8(b.caption), caption);
            EXPECT_EQ(b.style, b.id == 1031 ? 0x50010000u : 0x58010000u);
        }
    }
}

// Drives a real (off-screen) dialog: every button's click reaches the demo it names.
class ClickingDialog : public CLauncherDlg {
  public:
    std::string statusAfterClickBeside;
    BOOL OnInitDialog() override {
        g_launchOptions.interactive = true;
        CLauncherDlg::OnInitDialog();
        for (int k = 0; k < 33; ++k)
            SendMessageW(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(1000 + k), BN_CLICKED), 0);
        // In the interactive launcher a click beside the buttons says how to quit...
        SendMessageW(WM_LBUTTONDOWN, 0, MAKELPARAM(600, 400));
        statusAfterClickBeside = WideToUtf8(GetSafeHwnd()->statusText);
        // ...and the handset's tap on the dialog itself ends it with IDOK.
        g_launchOptions.interactive = false;
        SendMessageW(WM_LBUTTONDOWN, 0, 0);
        return TRUE;
    }
};

TEST(MessageMap, RoutesEachButtonToItsDemoAndATapEndsTheDialog) {
    UseVirtualClock(true);
    std::string error;
    ASSERT_TRUE(StartWindowSystem(true, error)) << error;
    TempFolder dir;
    // The demos that read pictures find them on the build's sample card.
    SetStorageCardFolder(std::filesystem::path(QUILLORY_BUILD_DIR) / "bin" / "SD Card");
    // Only the frame the test looks for: capturing every frame of every demo costs minutes.
    ASSERT_TRUE(StartCapture({dir.path(), {0}, false}, error)) << error;

    testing::internal::CaptureStderr();
    ClickingDialog dialog;
    std::intptr_t result = dialog.DoModal();
    testing::internal::GetCapturedStderr();
    StopWindowSystem();
    SetStorageCardFolder({});
    ASSERT_TRUE(StartCapture({}, error)) << error;

    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.statusAfterClickBeside.rfind("To quit: Esc, or the window's close button.", 0),
              0u)
        << dialog.statusAfterClickBeside;
    for (int n = 1; n <= 33; ++n) {
        std::string file = FrameFileName(n, 0);
        EXPECT_TRUE(std::filesystem::exists(dir.path() / file)) << file;
    }
}

// The interactive launcher's status line: the demo under the pointer, as --list describes it,
// whether its button can be clicked, and the controls.
class HoveredDialog : public CLauncherDlg {
  public:
    std::vector<std::string> lines; // the status text after each move
    BOOL OnInitDialog() override {
        g_launchOptions.interactive = true;
        CLauncherDlg::OnInitDialog();
        lines.push_back(Status());
        for (const DialogItemTemplate* item :
             {&g_launcherDialog.items[28], &g_launcherDialog.items[31]}) {
            RECT r = ControlRect(*item);
            SendMessageW(WM_MOUSEMOVE, 0,
                         MAKELPARAM(static_cast<WORD>((r.left + r.right) / 2),
                                    static_cast<WORD>((r.top + r.bottom) / 2)));
            lines.push_back(Status());
        }
        SendMessageW(WM_MOUSEMOVE, 0, MAKELPARAM(600, 400));
        lines.push_back(Status());
        SendMessageW(WM_MOUSEMOVE, 0, MAKELPARAM(20, 20)); // Demo01
        SendMessageW(WM_MOUSELEAVE, 0, 0);
        lines.push_back(Status());
        return TRUE;
    }
    std::string Status() const { return WideToUtf8(GetSafeHwnd()->statusText); }
};

TEST(LauncherStatus, NamesTheDemoUnderThePointerAndTheControls) {
    std::string error;
    ASSERT_TRUE(StartWindowSystem(true, error)) << error;
    HoveredDialog dialog;
    dialog.DoModal();
    StopWindowSystem();
    g_launchOptions = LaunchOptions{};

    const std::string controls = "\nClick, Return or Space: run it   Left: Demo30   "
                                 "Esc: stop a demo, or quit   the window's close button: quit";
    const std::string nothing =
        "Point at a demo, or choose one with Tab, the arrows or its number." + controls;
    auto named = [](int number, const char* state) {
        char name[16];
        std::snprintf(name, sizeof name, "Demo%02d: ", number);
        std::string line = name + std::string(FindDemo(number)->description);
        return line + state;
    };
    ASSERT_EQ(dialog.lines.size(), 5u);
    EXPECT_EQ(dialog.lines[0], nothing);
    EXPECT_EQ(dialog.lines[1], named(29, " (disabled; --enable-all enables it)") + controls);
    EXPECT_EQ(dialog.lines[2], named(32, "") + controls);
    EXPECT_EQ(dialog.lines[3], nothing);
    EXPECT_EQ(dialog.lines[4], nothing);
}

// Escape is the dialog's cancel key: it ends the dialog. Keys without a meaning pass.
class EscapedDialog : public CLauncherDlg {
  public:
    int cancels = 0;
    std::vector<BOOL> taken;
    BOOL OnInitDialog() override {
        g_launchOptions.interactive = true;
        CLauncherDlg::OnInitDialog();
        for (WPARAM key : {WPARAM{0x41}, WPARAM{0x70}, VK_ESCAPE}) {
            MSG message{GetSafeHwnd(), WM_KEYDOWN, key, 1, 0, {}};
            taken.push_back(PreTranslateMessage(&message));
        }
        return TRUE;
    }
    void OnCancel() override {
        ++cancels;
        CLauncherDlg::OnCancel();
    }
};

TEST(LauncherKeys, EscapeEndsTheDialog) {
    std::string error;
    ASSERT_TRUE(StartWindowSystem(true, error)) << error;
    EscapedDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    StopWindowSystem();
    g_launchOptions = LaunchOptions{};
    EXPECT_EQ(dialog.taken, (std::vector<BOOL>{FALSE, FALSE, TRUE}));
    EXPECT_EQ(dialog.cancels, 1);
}

// Keys typed in the launcher, and the demo each leaves focused (0: the key clicked the focused
// button, whose id is recorded instead of running its demo).
struct KeyCase {
    const char* name;
    std::vector<WPARAM> keys;
    bool enableAll;
    std::vector<int> focused; // the demo focused after each key
};

class KeyedDialog : public CLauncherDlg {
  public:
    explicit KeyedDialog(const KeyCase& c) : case_(c) {}
    std::vector<int> focused;
    std::vector<UINT> clicked;
    const MessageMap* GetMessageMap() const override { return &map_; }
    BOOL OnInitDialog() override {
        g_launchOptions.interactive = true;
        CLauncherDlg::OnInitDialog();
        focused.push_back(Focused());
        for (WPARAM key : case_.keys) {
            MSG message{GetSafeHwnd(), WM_KEYDOWN, key, 1, 0, {}};
            PreTranslateMessage(&message);
            focused.push_back(Focused());
        }
        EndDialog(IDOK);
        return TRUE;
    }

  private:
    int Focused() const {
        UINT id = GetFocusedControl();
        return id == 0 ? 0 : static_cast<int>(id - IDC_DEMO01) + 1;
    }
    static inline const MessageMapEntry kClicks[] = {
        {WM_COMMAND, BN_CLICKED, IDC_DEMO01, IDC_DEMO01 + kDemoCount - 1,
         [](CWnd* w, WPARAM wParam, LPARAM) {
             static_cast<KeyedDialog*>(w)->clicked.push_back(LOWORD(wParam));
         }},
    };
    const KeyCase& case_;
    const MessageMap map_ = {CLauncherDlg::GetMessageMap(), kClicks, 1};
};

TEST(LauncherKeys, TabArrowsAndDigitsMoveTheFocusOverEnabledButtons) {
    constexpr WPARAM kTab = VK_TAB, kUp = VK_UP, kDown = VK_DOWN, kRight = VK_RIGHT;
    const KeyCase cases[] = {
        // The focus starts on the first enabled button.
        {"only Demo32 enabled: nothing else takes the focus",
         {kTab, kDown, kRight, '1', '7'},
         false,
         {32, 32, 32, 32, 32, 32}},
        {"Tab goes through the buttons in order, round the end", {kTab, kTab}, true, {1, 2, 3}},
        // Buttons stand in columns of six: down the column, across the rows.
        {"arrows move in the grid", {kDown, kRight, kRight, kUp, kUp}, true, {1, 2, 8, 14, 13, 13}},
        {"no button beyond the edge: the focus stays", {kUp}, true, {1, 1}},
        {"two digits: a demo's number", {'1', '7'}, true, {1, 1, 17}},
        {"a digit that no second can follow", {'4', '5'}, true, {1, 4, 5}},
        {"a second digit past the last demo starts again", {'3', '9'}, true, {1, 3, 9}},
        {"three and three", {'3', '3'}, true, {1, 3, 33}},
        {"a leading zero", {'0', '6'}, true, {1, 1, 6}},
        {"another key ends the number", {'2', kDown, '5'}, true, {1, 2, 3, 5}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        ASSERT_TRUE(StartWindowSystem(true, error)) << error;
        CDialog::EnableAllControls(c.enableAll);
        KeyedDialog dialog(c);
        dialog.DoModal();
        CDialog::EnableAllControls(false);
        StopWindowSystem();
        g_launchOptions = LaunchOptions{};
        EXPECT_EQ(dialog.focused, c.focused);
        EXPECT_TRUE(dialog.clicked.empty());
    }
    // Tab from the last button comes round to the first.
    KeyCase last = {"round the end", {'3', '3', kTab}, true, {}};
    std::string error;
    ASSERT_TRUE(StartWindowSystem(true, error)) << error;
    CDialog::EnableAllControls(true);
    KeyedDialog dialog(last);
    dialog.DoModal();
    CDialog::EnableAllControls(false);
    StopWindowSystem();
    g_launchOptions = LaunchOptions{};
    EXPECT_EQ(dialog.focused, (std::vector<int>{1, 3, 33, 1}));
}

TEST(LauncherKeys, ReturnAndSpaceClickTheFocusedButton) {
    const KeyCase c = {"", {VK_RETURN, VK_DOWN, VK_SPACE, '9', VK_RETURN}, true, {}};
    std::string error;
    ASSERT_TRUE(StartWindowSystem(true, error)) << error;
    CDialog::EnableAllControls(true);
    KeyedDialog dialog(c);
    dialog.DoModal();
    CDialog::EnableAllControls(false);
    StopWindowSystem();
    g_launchOptions = LaunchOptions{};
    EXPECT_EQ(dialog.clicked, (std::vector<UINT>{IDC_DEMO01, IDC_DEMO01 + 1, IDC_DEMO01 + 8}));
}

// A person clicking through the demos for a long time: fifty runs in one process take about the
// memory of one, since each run lets the previous run's context and surface go.
TEST(DemoRuns, FiftyRunsTakeTheMemoryOfOne) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer holds freed memory back on purpose";
#endif
    auto peakOfChildren = [] {
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        return usage.ru_maxrss; // kilobytes, the largest child so far
    };
    std::vector<std::string> args = {"--headless", "--no-sleep", "--demo", "2"};
    ASSERT_EQ(test::RunQuillory(args).status, 0);
    long one = peakOfChildren();
    for (int k = 1; k < 50; ++k)
        args.insert(args.end(), {"--demo", "2"});
    ASSERT_EQ(test::RunQuillory(args).status, 0);
    long fifty = peakOfChildren();
    EXPECT_LT(fifty - one, 8 * 1024) << "one run: " << one << " KB, fifty runs: " << fifty << " KB";
}

struct BadCommandLine {
    std::vector<std::string> args;
    const char* says;
};

TEST(CommandLine, RefusesWrongOptionsWithOneLineAndStatusTwo) {
    const BadCommandLine cases[] = {
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"--demo", "0"}, "no demo 0"},
        {{"--demo", "34"}, "no demo 34"},
        {{"--demo", "x"}, "no demo x"},
        {{"--demo"}, "--demo needs a demo number, 1 to 33"},
        {{"--screen", "800"}, "--screen needs"},
        {{"--screen", "0x480"}, "--screen needs"},
        {{"--screen", "10x10"}, "at least 480x214 to hold the launcher's buttons"},
        {{"--screen", "479x480"}, "at least 480x214"},
        {{"--screen", "100000x10"}, "at most 16384 a side"},
        {{"--screen", "800x16385"}, "at most 16384 a side"},
        {{"--capture-frames", "1,2"}, "goes with --capture"},
        {{"--capture", "/tmp", "--capture-frames", "1,,2"}, "--capture-frames needs"},
        // Each number out of range is told both bounds.
        {{"--frames", "0"}, "--frames needs a number of frames, 1 to 2147483647"},
        {{"--frames", "2147483648"}, "--frames needs a number of frames, 1 to 2147483647"},
        {{"--jobs", "1025"}, "--jobs needs a number of runs at once, 1 to 1024"},
        {{"--capture", "/tmp", "--capture-frames", "0,-1"},
         "--capture-frames needs frame numbers from 0 to 2147483647 or last"},
        {{"--frames", "3x"}, "--frames needs"},
        {{"--frames", "4", "--scan", "/tmp"}, "--frames does not go with --scan"},
        {{"--tag"}, "--tag needs"},
        {{"--scan"}, "--scan needs"},
        {{"--codepage", "-3"}, "--codepage needs"},
        {{"--codepage", "99999"}, "code page 99999 is not known"},
        {{"--interactive", "--headless"}, "does not go with --headless"},
        {{"--storage-card", "/no/such/card"}, "--storage-card /no/such/card: no such folder"},
        {{"--music", "/no/such/music"}, "--music /no/such/music: no such folder"},
        {{"--music", "/proc/version"}, "--music /proc/version: not a folder"},
    };
    for (const auto& c : cases) {
        auto result = test::RunQuillory(c.args);
        SCOPED_TRACE(c.args[0]);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

// The card's folder from the environment is checked as the option's is; the option, when given,
// is the one that counts.
TEST(DemoRuns, TheStorageCardVariableIsCheckedLikeTheOption) {
    TempFolder card;
    const std::vector<std::string> missing = {"QUILLORY_STORAGE_CARD=/no/such/card"};
    auto refused = test::RunQuillory({"--headless", "--demo", "7"}, missing);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err,
              "quillory: QUILLORY_STORAGE_CARD=/no/such/card: no such folder; set it to the "
              "folder that stands for the card, or unset it (try --help)\n");
    auto overridden = test::RunQuillory(
        {"--headless", "--demo", "7", "--storage-card", card.path().string()}, missing);
    EXPECT_EQ(overridden.status, 0) << overridden.err;
    // Commands that read no card do not look at it.
    EXPECT_EQ(test::RunQuillory({"--list"}, missing).status, 0);
}

// Ctrl-C or a plain kill during a measured run: the runs so far are written, the one cut short
// marked stopped and interrupted with the frames it drew, and the program ends with the signal's
// status. The demos that would have followed do not run.
TEST(DemoRuns, ASignalDuringAReportWritesTheRunsSoFar) {
    namespace fs = std::filesystem;
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        TempFolder dir;
        fs::path report = dir.path() / "times.json";
        test::Child program({QUILLORY_BINARY, "--headless", "--demo", "7", "--demo", "28", "--demo",
                             "1", "--report", report.string(), "--capture", dir.path().string(),
                             "--capture-frames", "5"});
        fs::path fifth = dir.path() / FrameFileName(28, 5);
        test::WaitUntil([&] { return fs::exists(fifth); }, 60, std::chrono::milliseconds(20));
        ASSERT_TRUE(fs::exists(fifth)) << program.err();
        program.Signal(signal);
        EXPECT_EQ(program.Wait(20), 128 + signal);
        // (Before it, that Demo07 had no frame 5 to save.)
        EXPECT_TRUE(program.err().ends_with("\nquillory: stopped by signal " +
                                            std::to_string(signal) + "; the report " +
                                            report.string() + " holds the runs so far\n"))
            << program.err();
        std::ifstream in(report);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Demo07's whole run, then Demo28's cut short; Demo01 never ran.
        ASSERT_NE(text.find("\"demo\": 7,"), std::string::npos) << text;
        std::size_t second = text.find("\"demo\": 28,");
        ASSERT_NE(second, std::string::npos) << text;
        EXPECT_EQ(text.find("\"demo\": 1,"), std::string::npos) << text;
        EXPECT_NE(text.find("\"stopped\": false, \"interrupted\": false"), std::string::npos);
        EXPECT_NE(text.find("\"stopped\": true, \"interrupted\": true", second), std::string::npos)
            << text;
        int frames = std::atoi(text.c_str() + text.find("\"frames\": ", second) + 10);
        EXPECT_GE(frames, 6);
        EXPECT_LT(frames, 1000);
    }
}

// Nothing given on the command line is dropped without a word: an option given twice that
// takes one value, two commands, or an option where it would do nothing is a usage error.
TEST(CommandLine, RefusesOptionsGivenTwiceOrThatDoNotGoTogether) {
    TempFolder dir;
    std::string track = (dir.path() / "a.mp3").string();
    std::ofstream(track) << "not a tag";
    std::string folder = dir.path().string();
    const BadCommandLine cases[] = {
        {{"--scan", folder, "--scan", "/"}, "--scan is given twice; give it once"},
        {{"--capture", folder, "--capture", "/tmp"}, "--capture is given twice"},
        {{"--capture", folder, "--capture-frames", "0", "--capture-frames", "1"},
         "--capture-frames is given twice"},
        {{"--report", "a.json", "--report", "b.json"}, "--report is given twice"},
        {{"--screen", "800x480", "--screen", "640x480"}, "--screen is given twice"},
        {{"--tag", track, "--demo", "2"}, "--demo does not go with --tag"},
        {{"--demo", "2", "--tag", track}, "--demo does not go with --tag"},
        {{"--interactive", "--tag", track}, "--interactive does not go with --tag"},
        {{"--tag", track, "--headless"}, "--headless does not go with --tag"},
        {{"--tag", track, "--scan", folder}, "--tag and --scan do not go together"},
        {{"--gallery", "sheet.png", "--validate"}, "--gallery and --validate do not go together"},
        {{"--list", "--demo", "1"}, "--demo does not go with --list"},
        {{"--scan", folder, "--music", folder}, "--music does not go with --scan"},
        {{"--validate", "--report", "r.csv"},
         "--report with --validate needs a file ending in .json"},
        {{"--demo", "1", "--report", "r.json", "--results", folder},
         "--results goes with --validate"},
        {{"--validate", "--jobs", "0"}, "--jobs needs a number of runs at once, 1 to 1024"},
        {{"--list", "--verbose", "--validate"}, "--list and --validate do not go together"},
        {{"--gallery", "sheet.png", "--enable-all"}, "--enable-all does not go with --gallery"},
        {{"--references", folder, "--gallery", "sheet.png"}, "--references goes with --validate"},
        {{"--interactive", "--demo", "1"}, "--interactive does not go with --demo"},
        {{"--demo", "1", "--interactive"}, "--interactive does not go with --demo"},
        // A value never begins with "--": the option is missing its value.
        {{"--capture", "--demo", "1"}, "--capture needs a folder"},
        {{"--report", ""}, "--report needs a file ending in .json or .csv"},
        {{"a.mp3"}, "a.mp3 is not an option"},
    };
    for (const auto& c : cases) {
        auto result = test::RunQuillory(c.args);
        SCOPED_TRACE(c.says);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err.rfind("quillory: ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

// What the rules allow: --tag's files add up, a flag said twice is said once, --help answers
// before anything after it is looked at.
TEST(CommandLine, RepeatsWhatAddsUpAndAnswersHelpAtOnce) {
    TempFolder dir;
    std::string track = (dir.path() / "a.mp3").string();
    std::ofstream(track) << "not a tag";
    struct Case {
        std::vector<std::string> args;
        int lines; // on standard output
    };
    const Case cases[] = {
        {{"--tag", track, track, "--tag", track}, 3},
        {{"--codepage", "1252", "--tag", track}, 1},
        {{"--version", "--frobnicate"}, 1},
    };
    for (const Case& c : cases) {
        auto result = test::RunQuillory(c.args);
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), c.lines) << result.out;
    }
}

// The same rules where the command draws: a flag said twice is said once, and the demos add up.
// Kept apart from the command-line suite, which runs where leaks are checked and GL is not used.
TEST(DemoRuns, AFlagSaidTwiceIsSaidOnceAndDemosAddUp) {
    TempFolder dir;
    auto result =
        test::RunQuillory({"--no-sleep", "--headless", "--headless", "--no-sleep", "--capture",
                           dir.path().string(), "--demo", "1", "--demo", "2"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / FrameFileName(1, 0)));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / FrameFileName(2, 0)));
}

// DISPLAY for the length of one test.
class DisplaySetting {
  public:
    explicit DisplaySetting(const char* value) {
        if (const char* display = std::getenv("DISPLAY"))
            saved_ = display;
        if (value)
            setenv("DISPLAY", value, 1);
        else
            unsetenv("DISPLAY");
    }
    ~DisplaySetting() {
        if (saved_)
            setenv("DISPLAY", saved_->c_str(), 1);
        else
            unsetenv("DISPLAY");
    }

  private:
    std::optional<std::string> saved_;
};

// No display named: off screen, and said so with how to see the frames. A display named but out
// of reach: off screen, and said so. --interactive has nothing to show without a display: an
// error.
TEST(DisplayChoice, ADisplayOutOfReachIsReportedAndInteractiveNeedsOne) {
    const char* notice = "quillory: X11: cannot open display :4242; rendering off screen instead "
                         "(--headless does so without this note)\n";
    const char* none = "quillory: neither WAYLAND_DISPLAY nor DISPLAY is set, so the frames are "
                       "drawn off screen, where nobody sees them; add --capture DIR to save them "
                       "as PNG, or set WAYLAND_DISPLAY or DISPLAY to see them in a window "
                       "(--headless draws off screen without this note)\n";
    struct Case {
        const char* display;
        bool interactive;
        int status;
        std::string err; // or, for status 2, a part of it
    };
    const Case cases[] = {
        {nullptr, false, 0, none},
        {":4242", false, 0, notice},
        {nullptr, true, 2, "--interactive needs a display: DISPLAY is not set"},
        {":4242", true, 2, "--interactive needs a display: X11: cannot open display :4242"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.display ? c.display : "no DISPLAY") +
                     (c.interactive ? ", --interactive" : ""));
        DisplaySetting display(c.display);
        std::vector<std::string> args = {"--no-sleep", "--demo", "1"};
        if (c.interactive)
            args = {"--interactive"};
        test::RunResult result = test::RunQuillory(args);
        EXPECT_EQ(result.status, c.status);
        if (c.status == 2) {
            EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        } else {
            EXPECT_EQ(result.err, c.err);
        }
    }
}

// The note that frames go unseen is for a run that chose off screen because nothing was set: not
// for one told to draw off screen, nor a fresh-run worker, nor a command that draws nothing. With
// --capture it names the folder the frames go to instead.
TEST(DisplayChoice, OnlyARunLeftWithoutADisplaySaysItDrawsOffScreen) {
    TempFolder dir;
    const std::string folder = (dir.path() / "frames\x1b").string();
    struct Case {
        std::vector<std::string> args;
        std::string says; // empty: nothing at all on standard error
    };
    const Case cases[] = {
        {{"--no-sleep", "--frames", "1", "--capture", folder},
         "drawn off screen and saved in " + (dir.path() / "frames\\x1b").string() +
             "; set WAYLAND_DISPLAY or DISPLAY"},
        {{"--no-sleep", "--frames", "1", "--headless"}, ""},
        {{"--no-sleep", "--frames", "1", "--window-system", "headless"}, ""},
        // Its runs come on its input, here none.
        {{"--serve-runs", "--no-sleep"}, ""},
        {{"--list"}, ""},
        {{"--scan", dir.path().string()}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        test::RunResult result = test::RunQuillory(c.args, {"WAYLAND_DISPLAY=", "DISPLAY="});
        EXPECT_EQ(result.status, 0) << result.err;
        if (c.says.empty()) {
            EXPECT_EQ(result.err, "");
        } else {
            EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        }
    }
}

// The display variables may hold any bytes: each message quotes them with their controls
// escaped, once, whichever way the run chooses its window system.
TEST(DisplayChoice, DisplayNamesAreQuotedWithTheirControlsEscaped) {
    const std::vector<std::string> environment = {"WAYLAND_DISPLAY=w\x1b]0;owned\x07",
                                                  "DISPLAY=:4242\x1b[2J"};
    const std::string wayland = "Wayland: cannot connect to the compositor w\\x1b]0;owned\\x07";
    const std::string x11 = "X11: cannot open display :4242\\x1b[2J";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {{}, 0, {"quillory: " + wayland, "; " + x11 + "; rendering off screen instead"}},
        {{"--interactive"}, 2, {"--interactive needs a display: " + wayland, "; " + x11 + ";"}},
        {{"--window-system", "wayland"}, 1, {"quillory: --window-system wayland: " + wayland}},
        {{"--window-system", "x11"}, 1, {"quillory: --window-system x11: " + x11 + "; start"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        if (c.args.empty() || c.args[0] != "--interactive")
            args.insert(args.end(), {"--no-sleep", "--demo", "1"});
        test::RunResult result = test::RunQuillory(args, environment);
        SCOPED_TRACE(args[0]);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(result.err.find_first_of("\x1b\x07"), std::string::npos) << result.err;
        for (const std::string& part : c.says)
            EXPECT_NE(result.err.find(part), std::string::npos) << part << "\n" << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
}

TEST(CommandLine, ListsEveryDemo) {
    auto result = test::RunQuillory({"--list"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 33);
    EXPECT_EQ(result.out.rfind("01  ", 0), 0u);
}

TEST(Capture, AFolderThatCannotBeWrittenStopsTheRunWithStatusOne) {
    TempFolder dir;
    auto blocker = dir.path() / "file";
    ASSERT_TRUE(test::WriteText(blocker, ""));
    std::filesystem::create_directory(dir.path() / "readonly");
    std::filesystem::permissions(dir.path() / "readonly", std::filesystem::perms::owner_read |
                                                              std::filesystem::perms::owner_exec);
    std::vector<std::filesystem::path> folders = {blocker / "sub", blocker};
    // Root ignores permission bits, so the read-only folder only counts for other users.
    if (geteuid() != 0)
        folders.push_back(dir.path() / "readonly");
    for (const auto& folder : folders) {
        auto result = test::RunQuillory(
            {"--headless", "--no-sleep", "--demo", "1", "--capture", folder.string()});
        EXPECT_EQ(result.status, 1) << folder;
        EXPECT_EQ(result.err.rfind("quillory: cannot ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(folder.string()), std::string::npos) << result.err;
    }
    // Nothing half-written is left behind anywhere under the folder.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().extension(), "") << entry.path();
}

// A frame asked for by number that the run never presented is reported, once for each run.
TEST(Capture, FramesNeverPresentedAreReported) {
    TempFolder dir;
    auto result =
        test::RunQuillory({"--headless", "--no-sleep", "--demo", "1", "--demo", "1", "--capture",
                           dir.path().string(), "--capture-frames", "0,7,last,3"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err,
              "quillory: --capture-frames: demo01 presented frames 0 to 0, so frames 7, 3 were "
              "not saved\n"
              "quillory: --capture-frames: demo01.2 presented frames 0 to 0, so frames 7, 3 were "
              "not saved\n");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "demo01.2-0000.png"));
}

TEST(Capture, NamesFramesPerRunAndKeepsOnlyTheFramesAskedFor) {
    TempFolder dir;
    auto result =
        test::RunQuillory({"--headless", "--no-sleep", "--demo", "1", "--demo", "2", "--demo", "1",
                           "--capture", dir.path().string(), "--capture-frames", "last"});
    ASSERT_EQ(result.status, 0) << result.err;
    for (const char* name : {"demo01-0000.png", "demo02-0000.png", "demo01.2-0000.png"})
        EXPECT_TRUE(std::filesystem::exists(dir.path() / name)) << name;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              3);
}

} // namespace
