// The Wayland back end under compositors that each test starts for itself: Weston's headless back
// end for what is drawn and for losing the compositor, sway's (run as `nobody`) for a person's
// input: clicks through the seat's cursor, keys typed by wtype, and the toplevel's close, with
// the screen read by grim. Skipped where a compositor or a tool is not installed.
#include "demos/frame_name.h"
#include "launcher/resources.h"
#include "platform/backend.h"
#include "platform/window.h"
#include "support/compositor.h"
#include "support/test_support.h"
#include "support/text_file.h"
#include "support/virtual_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

using test::Child;
using test::Compositor;
using test::Files;
using test::LastCapturedFrame;
using test::ReadText;
using test::RunResult;
using test::WaitUntil;

// The program's environment under the compositor: no X display, so that nothing but Wayland can
// be chosen by accident.
std::vector<std::string> Under(const Compositor& compositor) {
    return {"WAYLAND_DISPLAY=" + compositor.socket(), "DISPLAY="};
}

class WestonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!Compositor::Installed(Compositor::Kind::Weston))
            GTEST_SKIP() << "weston is not installed";
        weston_ = std::make_unique<Compositor>(Compositor::Kind::Weston);
        ASSERT_FALSE(weston_->socket().empty()) << "weston did not start:\n" << weston_->Log();
    }
    std::unique_ptr<Compositor> weston_;
};

// What a run drew in the window equals, bit for bit, what it draws off screen with the virtual
// clock; several demos in one process each get a surface on the same toplevel.
TEST_F(WestonTest, FramesEqualTheOffScreenOnes) {
    TempFolder windowed, offScreen;
    std::vector<std::string> args = {"--no-sleep", "--capture-frames", "0,1,50,last"};
    for (const char* demo : {"1", "13", "20", "28", "30", "32"})
        args.insert(args.end(), {"--demo", demo});
    auto windowArgs = args, headlessArgs = args;
    std::string report = (windowed.path() / "report.json").string();
    windowArgs.insert(windowArgs.end(),
                      {"--capture", windowed.path().string(), "--report", report});
    headlessArgs.insert(headlessArgs.end(), {"--headless", "--capture", offScreen.path().string()});
    RunResult window = test::RunQuillory(windowArgs, Under(*weston_));
    RunResult headless = test::RunQuillory(headlessArgs);
    ASSERT_EQ(window.status, 0) << window.err;
    ASSERT_EQ(headless.status, 0) << headless.err;
    // The notes about frames a one-frame demo never presented, and nothing else.
    EXPECT_EQ(window.err, headless.err);
    EXPECT_NE(ReadText(report).find("\"surface\": \"wayland\""), std::string::npos)
        << ReadText(report);

    fs::remove(report);
    std::vector<std::string> names = Files(windowed.path());
    ASSERT_EQ(names, Files(offScreen.path()));
    // Demos 01 and 13 draw one frame each; the others 0, 1, 50 and their last.
    EXPECT_EQ(names.size(), 2u + 4u * 4u);
    for (const std::string& name : names) {
        test::Image inWindow = test::ReadPng(windowed.path() / name);
        test::Image offscreen = test::ReadPng(offScreen.path() / name);
        EXPECT_EQ(inWindow.width, 800) << name;
        EXPECT_EQ(inWindow.height, 480) << name;
        EXPECT_TRUE(inWindow.rgb == offscreen.rgb) << name;
    }
}

// Every demo's fresh run draws in a window of the compositor, and matches its references. The 33
// runs take minutes: the test runs as a ctest entry of its own with a longer timeout
// (tests/wayland.cmake), which asks for it, and is skipped elsewhere.
TEST_F(WestonTest, ValidationPassesInTheWindow) {
    if (!std::getenv("QUILLORY_WAYLAND_VALIDATION"))
        GTEST_SKIP() << "runs as the ctest entry WaylandValidation";
    RunResult run =
        test::RunQuillory({"--validate", "--window-system", "wayland"}, Under(*weston_));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    int ok = 0;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        ok += line.ends_with(" ok");
    EXPECT_EQ(ok, 33) << run.out;
}

// The compositor killed: while the launcher waits, and in the middle of demos that present all
// the time. One line on standard error and status 1, within a second.
TEST_F(WestonTest, LosingTheCompositorEndsTheProgramWithOneLine) {
    const std::vector<std::vector<std::string>> runs = {
        {"--interactive"},
        {"--demo", "28"},
        {"--demo", "32"},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args.back());
        if (!weston_)
            weston_ = std::make_unique<Compositor>(Compositor::Kind::Weston);
        ASSERT_FALSE(weston_->socket().empty());
        TempFolder captures;
        std::vector<std::string> command = {QUILLORY_BINARY, "--capture", captures.path().string(),
                                            "--capture-frames", "0,3"};
        command.insert(command.end(), args.begin(), args.end());
        Child program(command, Under(*weston_));
        if (args[0] == "--interactive") {
            // Nothing to see from outside: the toplevel is given time to show.
            std::this_thread::sleep_for(std::chrono::seconds(2));
            ASSERT_FALSE(program.Wait(0).has_value()) << program.err();
        } else {
            fs::path third = captures.path() / FrameFileName(std::stoi(args[1]), 3);
            ASSERT_TRUE(WaitUntil([&] { return fs::exists(third); })) << program.err();
        }
        std::string socket = weston_->socket();
        weston_->Kill();
        EXPECT_EQ(program.Wait(1.0), 1);
        EXPECT_EQ(program.err(), "quillory: lost the connection to the Wayland compositor " +
                                     socket +
                                     "; start the program again under a running compositor, or "
                                     "with --headless\n");
        weston_.reset();
    }
}

// The compositor killed while every frame is captured and timed, a frame nearly always being
// written: the frames on disk are whole, none is left half-written, and the report holds the
// runs so far, the one cut short marked stopped and interrupted.
TEST_F(WestonTest, LosingTheCompositorDuringACaptureKeepsWholeFramesAndTheReport) {
    TempFolder captures, reportFolder;
    fs::path report = reportFolder.path() / "times.json";
    Child program({QUILLORY_BINARY, "--demo", "1", "--demo", "28", "--capture",
                   captures.path().string(), "--report", report.string()},
                  Under(*weston_));
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(captures.path() / FrameFileName(28, 5)); }))
        << program.err();
    WaitUntil([&] { return test::Writing(captures.path()); }, 10, std::chrono::microseconds(200));
    std::string socket = weston_->socket();
    weston_->Kill();
    // The frames in hand are finished first.
    EXPECT_EQ(program.Wait(10), 1);
    EXPECT_EQ(program.err(), "quillory: lost the connection to the Wayland compositor " + socket +
                                 "; start the program again under a running compositor, or "
                                 "with --headless\n");
    EXPECT_EQ(test::CutShortCaptureFaults(captures.path(), report), "");
}

// Which window system a run takes, as its report's `surface` says: Wayland before X11 when both
// are there, unless X11 is asked for; an explicit choice that cannot be had is an error, and a
// compositor named but not running leaves the automatic choice off screen, saying why.
TEST_F(WestonTest, TheWindowSystemIsChosenAsAsked) {
    if (!test::VirtualDisplay::Installed())
        GTEST_SKIP() << "Xvfb is not installed";
    test::VirtualDisplay x11;
    ASSERT_FALSE(x11.display().empty());
    std::string wayland = "WAYLAND_DISPLAY=" + weston_->socket();
    std::string display = "DISPLAY=" + x11.display();
    std::string nowhere = "WAYLAND_DISPLAY=" + weston_->socket() + "-gone";
    struct Case {
        std::vector<std::string> environment;
        std::vector<std::string> args;
        int status;
        const char* surface; // the report's, or null when there is none
        const char* err;     // a part of standard error; empty: nothing at all
    };
    const Case cases[] = {
        {{wayland, display}, {}, 0, "wayland", ""},
        {{wayland, display}, {"--window-system", "x11"}, 0, "x11", ""},
        {{wayland, display}, {"--window-system", "headless"}, 0, "offscreen", ""},
        {{wayland, "DISPLAY="}, {"--window-system", "wayland"}, 0, "wayland", ""},
        {{"WAYLAND_DISPLAY=", display}, {}, 0, "x11", ""},
        {{nowhere, display}, {}, 0, "x11", ""},
        {{nowhere, "DISPLAY="}, {}, 0, "offscreen", "rendering off screen instead"},
        {{nowhere, display},
         {"--window-system", "wayland"},
         1,
         nullptr,
         "quillory: --window-system wayland: Wayland: cannot connect to the compositor "},
        {{wayland, "DISPLAY=:4242"},
         {"--window-system", "x11"},
         1,
         nullptr,
         "quillory: --window-system x11: X11: cannot open display :4242; start the program "
         "where that window system runs, or name another\n"},
        {{wayland, display}, {"--window-system", "gdi"}, 2, nullptr, "no window system gdi"},
        {{wayland, display},
         {"--window-system", "x11", "--headless"},
         2,
         nullptr,
         "does not go with"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        fs::path report = folder.path() / "report.json";
        std::vector<std::string> args = {"--no-sleep", "--demo", "1", "--report", report.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult run = test::RunQuillory(args, c.environment);
        SCOPED_TRACE(::testing::PrintToString(c.environment) + " " +
                     ::testing::PrintToString(c.args));
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.surface) {
            EXPECT_NE(ReadText(report).find(std::string("\"surface\": \"") + c.surface + "\""),
                      std::string::npos)
                << ReadText(report);
        }
        if (*c.err == '\0')
            EXPECT_EQ(run.err, "");
        else
            EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
}

// ---- input, under sway ----------------------------------------------------------------------

class SwayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!Compositor::Installed(Compositor::Kind::Sway) || !test::InPath("swaymsg") ||
            !test::InPath("wtype"))
            GTEST_SKIP() << "sway, swaymsg or wtype is not installed";
        if (getuid() != 0)
            GTEST_SKIP() << "sway is started as another user, which needs root";
        sway_ = std::make_unique<Compositor>(Compositor::Kind::Sway);
        ASSERT_FALSE(sway_->socket().empty()) << "sway did not start:\n" << sway_->Log();
        // sway's headless seat has no pointer until a device joins it; its cursor commands then
        // press and move for the window.
        pointer_ =
            std::make_unique<Child>(std::vector<std::string>{QUILLORY_VIRTUAL_POINTER},
                                    std::vector<std::string>{"WAYLAND_DISPLAY=" + sway_->socket()});
        ASSERT_TRUE(WaitUntil([&] { return pointer_->out() == "ready\n"; }, 10)) << pointer_->err();
        // A keyboard too, held by a wtype that only waits: the window binds its keyboard at
        // start, not when the keyboard of the wtype that types a key joins the seat, which on a
        // busy machine can come after that key.
        keyboard_ =
            std::make_unique<Child>(std::vector<std::string>{"wtype", "-s", "600000"},
                                    std::vector<std::string>{"WAYLAND_DISPLAY=" + sway_->socket()});
    }
    void TearDown() override {
        keyboard_.reset();
        pointer_.reset();
        sway_.reset();
    }

    int Sway(std::vector<std::string> command) {
        command.insert(command.begin(), "swaymsg");
        return test::Run(command, {"SWAYSOCK=" + sway_->control()}, 10).status;
    }
    int ClickAt(int x, int y) {
        std::string at = std::to_string(x) + " " + std::to_string(y);
        for (const std::string& step : {"cursor set " + at, std::string("cursor press button1"),
                                        std::string("cursor release button1")})
            if (int status = Sway({"seat seat0 " + step}); status != 0)
                return status;
        return 0;
    }
    // A key typed on a keyboard of its own, which joins the seat first.
    int Type(const std::string& key) {
        return test::Run({"wtype", "-s", "300", "-k", key}, {"WAYLAND_DISPLAY=" + sway_->socket()},
                         10)
            .status;
    }
    // What the screen shows in the rectangle, through the compositor's screen copy; empty when
    // that fails.
    test::Image Grab(int x, int y, int width, int height) {
        TempFolder folder;
        fs::path file = folder.path() / "screen.png";
        std::string geometry = std::to_string(x) + "," + std::to_string(y) + " " +
                               std::to_string(width) + "x" + std::to_string(height);
        if (test::Run({"grim", "-g", geometry, file.string()},
                      {"WAYLAND_DISPLAY=" + sway_->socket()}, 10)
                .status != 0)
            return {};
        return test::ReadPng(file);
    }
    // The strip with the hint over the foot of a held frame, in the window's `height`.
    bool HintShown(int height) {
        test::Image pixel = Grab(2, height - 3, 1, 1);
        return pixel.rgb == std::vector<std::uint8_t>{0x20, 0x22, 0x28};
    }
    // The window is on the screen where the configuration puts it, at the layout's origin: only
    // then do the cursor's positions fall where the test means them.
    bool Shown() {
        RunResult tree =
            test::Run({"swaymsg", "-t", "get_tree"}, {"SWAYSOCK=" + sway_->control()}, 10);
        // The view's own rectangle comes first among its fields, before its app_id.
        std::size_t view = tree.out.find("\"app_id\": \"quillory\"");
        std::size_t rect = tree.out.rfind("\"rect\": {", view);
        if (view == std::string::npos || rect == std::string::npos)
            return false;
        std::string fields = tree.out.substr(rect, tree.out.find('}', rect) - rect);
        auto number = [&](const char* name) {
            std::size_t at = fields.find(std::string("\"") + name + "\": ");
            return at == std::string::npos ? -1
                                           : std::atoi(fields.c_str() + at + std::strlen(name) + 4);
        };
        return number("x") == 0 && number("y") == 0 && number("width") > 0;
    }

    std::unique_ptr<Compositor> sway_;
    std::unique_ptr<Child> pointer_, keyboard_;
};

// Template pixel positions: the centre of Demo03, and the dialog's empty face.
constexpr int kDemo03X = 51, kDemo03Y = 100;
constexpr int kEmptyX = 600, kEmptyY = 400;

// A click on Demo03 runs it; the launcher then comes back and takes the next click, on its face,
// which only says how to quit; Escape ends it.
TEST_F(SwayTest, AClickedDemoRunsAndTheLauncherComesBack) {
    TempFolder captures;
    Child program({QUILLORY_BINARY, "--interactive", "--enable-all", "--screen", "640x480",
                   "--no-sleep", "--capture", captures.path().string(), "--capture-frames", "last"},
                  Under(*sway_));
    ASSERT_TRUE(WaitUntil([&] { return Shown(); })) << program.err();
    ASSERT_EQ(ClickAt(kDemo03X, kDemo03Y), 0);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(captures.path() / FrameFileName(3, 0)); }, 60))
        << program.err();
    EXPECT_FALSE(program.Wait(0.5).has_value()) << "the launcher did not come back";
    ASSERT_EQ(ClickAt(kEmptyX, kEmptyY), 0);
    EXPECT_FALSE(program.Wait(1.0).has_value()) << "the click beside the buttons ended it";
    ASSERT_EQ(Type("Escape"), 0);
    EXPECT_EQ(program.Wait(30), 0);
    EXPECT_EQ(program.err(), "");
    EXPECT_EQ(Files(captures.path()), std::vector<std::string>{FrameFileName(3, 0)});
}

// The keyboard focus shows on its button and the arrows move it; the preview beside the buttons
// follows the focus and the pointer. Return runs the focused Demo01, whose frame then stays with
// the hint over its foot: a click on Demo03 answers the hint and runs nothing.
TEST_F(SwayTest, TheFocusShowsAndTheLastFrameWaitsForAnAnswer) {
    if (!test::InPath("grim"))
        GTEST_SKIP() << "grim is not installed";
    TempFolder captures;
    Child program({QUILLORY_BINARY, "--interactive", "--enable-all", "--screen", "640x480",
                   "--capture", captures.path().string(), "--capture-frames", "0"},
                  Under(*sway_));
    ASSERT_TRUE(WaitUntil([&] { return Shown(); })) << program.err();
    // Demo01 above Demo02: their faces without the captions' rows; the top of the preview.
    auto buttons = [&] { return Grab(14, 21, 72, 62); };
    auto button1 = [&] { return Grab(14, 21, 72, 8); };
    auto button2 = [&] { return Grab(14, 54, 72, 8); };
    auto preview = [&] { return Grab(500, 20, 100, 40); };
    // `count` rows of `image` from `top`: the buttons cut from one grab of both, so that all three
    // pictures are of one moment, not one before the first paint and two after it.
    auto rows = [](const test::Image& image, int top, int count) {
        test::Image part;
        const std::size_t row = static_cast<std::size_t>(image.width) * 3;
        if (image.height < top + count)
            return part;
        part.width = image.width;
        part.height = count;
        part.rgb.assign(image.rgb.begin() + static_cast<std::ptrdiff_t>(row * top),
                        image.rgb.begin() + static_cast<std::ptrdiff_t>(row * (top + count)));
        return part;
    };
    test::Image focusedFirst, firstFocused, secondPlain;
    ASSERT_TRUE(WaitUntil([&] {
        focusedFirst = buttons();
        firstFocused = rows(focusedFirst, 0, 8);
        secondPlain = rows(focusedFirst, 54 - 21, 8);
        // Inside the border, where the ring stands on Demo01 and the face shows on Demo02.
        std::size_t ring = (4u * 72u + 2u) * 3u;
        return firstFocused.rgb.size() > ring && secondPlain.rgb.size() > ring &&
               firstFocused.rgb[ring] == 0x1E && secondPlain.rgb[ring] == 0xE1;
    })) << "the focus does not show";
    // A click on the face gives the window the keyboard, whatever the compositor did at its start.
    ASSERT_EQ(ClickAt(kEmptyX, kEmptyY), 0);
    // The preview is painted apart from the buttons and may come a moment after them: Demo01's is
    // the one that stays, with the pointer off the buttons and the focus on Demo01.
    test::Image focusedPreview;
    ASSERT_TRUE(WaitUntil([&] {
        test::Image before = preview();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        focusedPreview = preview();
        return !focusedPreview.rgb.empty() && focusedPreview.rgb == before.rgb &&
               std::count(focusedPreview.rgb.begin(), focusedPreview.rgb.end(), 0xEC) !=
                   static_cast<std::ptrdiff_t>(focusedPreview.rgb.size());
    })) << "no preview picture";
    ASSERT_EQ(Type("Down"), 0);
    EXPECT_TRUE(WaitUntil([&] {
        return button2().rgb == firstFocused.rgb && button1().rgb == secondPlain.rgb;
    })) << "Down did not move the focus to Demo02";
    EXPECT_TRUE(WaitUntil([&] { return preview().rgb != focusedPreview.rgb; }))
        << "the preview did not follow the focus";
    ASSERT_EQ(Type("Up"), 0);
    EXPECT_TRUE(WaitUntil([&] { return buttons().rgb == focusedFirst.rgb; }))
        << "Up did not bring it back";
    EXPECT_TRUE(WaitUntil([&] { return preview().rgb == focusedPreview.rgb; }))
        << "the preview did not follow the focus back";
    ASSERT_EQ(Sway({"seat seat0 cursor set " + std::to_string(kDemo03X) + " " +
                    std::to_string(kDemo03Y)}),
              0);
    EXPECT_TRUE(WaitUntil([&] { return preview().rgb != focusedPreview.rgb; }))
        << "the preview did not follow the pointer";
    ASSERT_EQ(
        Sway({"seat seat0 cursor set " + std::to_string(kEmptyX) + " " + std::to_string(kEmptyY)}),
        0);
    EXPECT_TRUE(WaitUntil([&] { return preview().rgb == focusedPreview.rgb; }))
        << "the preview did not come back to the focused demo";

    ASSERT_EQ(Type("Return"), 0);
    ASSERT_TRUE(WaitUntil([&] { return HintShown(480); }, 60)) << program.err();
    EXPECT_EQ(Files(captures.path()), std::vector<std::string>{FrameFileName(1, 0)});
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // Above the hint and the pointer, the screen is the frame Demo01 drew.
    const int above = kEmptyY - 10;
    test::Image frame = test::ReadPng(captures.path() / FrameFileName(1, 0));
    ASSERT_EQ(frame.height, 480);
    frame.rgb.resize(static_cast<std::size_t>(640) * above * 3);
    EXPECT_TRUE(Grab(0, 0, 640, above).rgb == frame.rgb) << "the frame did not stay";
    EXPECT_TRUE(HintShown(480));

    ASSERT_EQ(ClickAt(kDemo03X, kDemo03Y), 0);
    EXPECT_TRUE(WaitUntil([&] { return !HintShown(480); })) << "the click did not answer";
    EXPECT_TRUE(WaitUntil([&] { return buttons().rgb == focusedFirst.rgb; }))
        << "the launcher did not come back";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(Files(captures.path()), std::vector<std::string>{FrameFileName(1, 0)})
        << "the click that answered the hint ran a demo";
    ASSERT_EQ(Type("Escape"), 0);
    EXPECT_EQ(program.Wait(30), 0);
    EXPECT_EQ(program.err(), "");
}

// Escape in the middle of a 1000-frame demo stops it within a few frames, and the launcher ends
// as it does after its start-up demo.
TEST_F(SwayTest, EscapeStopsALongDemo) {
    TempFolder captures;
    Child program({QUILLORY_BINARY, "--demo", "28", "--screen", "640x480", "--capture",
                   captures.path().string()},
                  Under(*sway_));
    ASSERT_TRUE(WaitUntil([&] { return LastCapturedFrame(captures.path()) >= 5; }, 60))
        << program.err();
    ASSERT_EQ(Type("Escape"), 0);
    int before = LastCapturedFrame(captures.path());
    EXPECT_EQ(program.Wait(20), 0);
    EXPECT_EQ(program.err(), "");
    int last = LastCapturedFrame(captures.path());
    EXPECT_LE(last - before, 4) << "frames drawn after the key";
    EXPECT_LT(last, 500);
}

// The compositor's close (what a title bar's close button sends) ends the program with status 0.
TEST_F(SwayTest, TheToplevelsCloseEndsTheProgram) {
    Child program({QUILLORY_BINARY, "--interactive", "--screen", "640x480"}, Under(*sway_));
    ASSERT_TRUE(WaitUntil([&] { return Shown(); })) << program.err();
    ASSERT_EQ(Sway({"[app_id=\"quillory\"] kill"}), 0);
    EXPECT_EQ(program.Wait(10), 0);
    EXPECT_EQ(program.err(), "");
}

// Ctrl-C while the launcher waits for a click ends it as on X11, with the report of the runs so
// far, though the signal may reach a thread other than the one waiting.
TEST_F(SwayTest, AnInterruptEndsTheWaitingLauncher) {
    TempFolder dir;
    fs::path report = dir.path() / "times.json";
    Child program(
        {QUILLORY_BINARY, "--interactive", "--screen", "640x480", "--report", report.string()},
        Under(*sway_));
    ASSERT_TRUE(WaitUntil([&] { return Shown(); })) << program.err();
    program.Signal(SIGINT);
    EXPECT_EQ(program.Wait(10), 128 + SIGINT) << program.err();
    EXPECT_TRUE(fs::is_regular_file(report));
}

// A message box appears over the dialog, and blocks until a key or a click in it closes it; with
// no dialog yet, it goes to standard error only.
TEST_F(SwayTest, MessageBoxWaitsForKeyOrClick) {
    std::optional<std::string> saved;
    if (const char* display = std::getenv("WAYLAND_DISPLAY"))
        saved = display;
    setenv("WAYLAND_DISPLAY", sway_->socket().c_str(), 1);
    std::string error;
    ASSERT_TRUE(StartWindowSystem(WindowSystemChoice::Wayland, error)) << error;
    EXPECT_EQ(MessageBoxW(nullptr, u"Can't Find Bitmap", u"Error", 0), IDOK);

    HWND__ window;
    window.dialog = &g_launcherDialog;
    window.caption = u"Quillory";
    window.width = 640;
    window.height = 480;
    window.visible = true;
    ASSERT_TRUE(CurrentBackend().createWindow(&window));
    // The box comes at the layout's origin, as every window of the program does here.
    std::string waitForBox = "until swaymsg -t get_tree | grep -q '\"name\": \"Error\"'; do "
                             "sleep 0.1; done; ";
    const std::string closers[] = {
        waitForBox + "wtype -s 300 -k Return",
        waitForBox + "swaymsg seat seat0 cursor set 10 10 && swaymsg seat seat0 cursor press "
                     "button1 && swaymsg seat seat0 cursor release button1",
    };
    for (const std::string& closer : closers) {
        Child input({"sh", "-c", closer}, {"SWAYSOCK=" + sway_->control()});
        EXPECT_EQ(MessageBoxW(nullptr, u"Can't Find Bitmap", u"Error", 0), IDOK);
        EXPECT_EQ(input.Wait(30), 0) << closer << ": " << input.err();
        RunResult tree =
            test::Run({"swaymsg", "-t", "get_tree"}, {"SWAYSOCK=" + sway_->control()}, 10);
        EXPECT_EQ(tree.out.find("\"name\": \"Error\""), std::string::npos)
            << "the box is still there";
    }
    CurrentBackend().destroyWindow(&window);
    StopWindowSystem();
    if (saved)
        setenv("WAYLAND_DISPLAY", saved->c_str(), 1);
    else
        unsetenv("WAYLAND_DISPLAY");
}

} // namespace
